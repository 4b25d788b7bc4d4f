/*
 * Writes the same two update attributes into the channels of an outline file. The file is loaded,
 * its body walked recursively and the document saved in the encoding it was read with.
 */
#include "ChannelUpdateAll.h"

#include "XmlFile.h"

namespace {
void SetAttr(pugi::xml_node node, const char* name, const std::string& value) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) a = node.append_attribute(name);
  a.set_value(value.c_str());
}

int Walk(pugi::xml_node parent, const std::string& autoupdate, const std::string& interval) {
  int n = 0;
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || std::string(LocalName(c.name())) != "outline") continue;
    // An outline without xmlUrl is left unchanged and uncounted, but its children are still
    // visited.
    if (c.attribute("xmlUrl")) {
      SetAttr(c, "autoupdate", autoupdate);
      SetAttr(c, "updateinterval", interval);
      ++n;
    }
    n += Walk(c, autoupdate, interval);
  }
  return n;
}
}  // namespace

bool SetUpdateOfAllChannels(const std::string& file, const std::string& autoupdate, const std::string& interval,
                            std::string& error, int* count) {
  pugi::xml_document doc;
  std::string encoding;
  if (!LoadXmlFile(file, doc, encoding, error)) return false;
  pugi::xml_node body = FirstChildByLocalName(doc.document_element(), "body");
  int n = body ? Walk(body, autoupdate, interval) : 0;
  if (count) *count = n;
  // With no channel found the file is not rewritten, and this counts as success.
  if (n == 0) return true;
  return SaveXmlFile(doc, file, encoding, error);
}
