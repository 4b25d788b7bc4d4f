#include "core/reader/WholeFeedPage.h"

#include <cstring>
#include <vector>

#include "core/reader/HtmlScrub.h"
#include "core/xml/XmlFile.h"

namespace {
// The text an XSLT value-of gives for node: every text and CDATA below it, in order.
std::string StringValue(pugi::xml_node node) {
  std::string out;
  struct Collect : pugi::xml_tree_walker {
    std::string* out;
    bool for_each(pugi::xml_node& n) override {
      if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) *out += n.value();
      return true;
    }
  } walker;
  walker.out = &out;
  node.traverse(walker);
  return out;
}

bool IsDescription(pugi::xml_node n) {
  return n.type() == pugi::node_element && std::strcmp(LocalName(n.name()), "description") == 0;
}
}  // namespace

bool MakeWholeFeedCopy(const std::string& feedPath, const std::string& stylesheetUrl, std::string& bytes,
                       std::string& error) {
  pugi::xml_document doc;
  std::string encoding;
  if (!LoadXmlFile(feedPath, doc, encoding, error)) return false;
  // Every description below an item, wherever the item stands: what the
  // stylesheet writes out unescaped.
  std::vector<pugi::xml_node> descriptions;
  struct Find : pugi::xml_tree_walker {
    std::vector<pugi::xml_node>* found;
    bool for_each(pugi::xml_node& n) override {
      if (IsDescription(n) && std::strcmp(LocalName(n.parent().name()), "item") == 0) found->push_back(n);
      return true;
    }
  } find;
  find.found = &descriptions;
  doc.traverse(find);
  for (pugi::xml_node d : descriptions) SetNodeText(d, RemoveActiveContent(StringValue(d)));

  // The stylesheets the file names give way to the one given.
  for (pugi::xml_node n = doc.first_child(); n;) {
    pugi::xml_node next = n.next_sibling();
    if (n.type() == pugi::node_pi || n.type() == pugi::node_declaration) doc.remove_child(n);
    n = next;
  }
  pugi::xml_node root = doc.document_element();
  if (!root) {
    error = feedPath + ": no root element";
    return false;
  }
  pugi::xml_node pi = doc.insert_child_before(pugi::node_pi, root);
  pi.set_name("xml-stylesheet");
  std::string href;
  for (char c : stylesheetUrl) href += c == '"' ? std::string("%22") : std::string(1, c);
  pi.set_value(("type=\"text/xsl\" href=\"" + href + "\"").c_str());
  pugi::xml_node decl = doc.prepend_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "utf-8";
  bytes.clear();
  XmlStringWriter writer(bytes);
  doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
  return true;
}
