/*
 * Loads the channel list file into a document of its own, stamps both update attributes on each
 * outline that has an xmlUrl, and saves once, or not at all when no outline matched.
 */
#include "core/channels/ChannelUpdateAll.h"

#include "core/channels/OpmlImport.h"
#include "core/xml/XmlFile.h"

namespace {
void SetAttr(pugi::xml_node node, const char* name, const std::string& value) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) a = node.append_attribute(name);
  a.set_value(value.c_str());
}

// Every outline below top in document order, without recursion: a file may
// nest outlines deeper than the stack could follow.
int Walk(pugi::xml_node top, const std::string& autoupdate, const std::string& interval) {
  int n = 0;
  pugi::xml_node c = top.first_child();
  while (c) {
    const bool outline = IsOutlineElement(c);
    if (outline && c.attribute("xmlUrl")) {
      SetAttr(c, "autoupdate", autoupdate);
      SetAttr(c, "updateinterval", interval);
      ++n;
    }
    // Only outlines are entered, so any other element is passed over with all it contains. A
    // channel that has children is both counted and entered.
    if (outline && c.first_child()) {
      c = c.first_child();
      continue;
    }
    while (c != top && !c.next_sibling()) c = c.parent();
    // The climb stops at top before its siblings are looked at, so the walk never leaves body; the
    // null node then ends the loop.
    c = c == top ? pugi::xml_node() : c.next_sibling();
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
  if (n == 0) return true;
  return SaveXmlFile(doc, file, encoding, error);
}
