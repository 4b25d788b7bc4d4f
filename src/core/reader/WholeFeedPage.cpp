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

pugi::xml_node ChildNamed(pugi::xml_node parent, const char* name) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && std::strcmp(LocalName(c.name()), name) == 0) return c;
  return {};
}

std::string Trim(const std::string& text) {
  size_t a = text.find_first_not_of(" \t\r\n"), b = text.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

bool IsWebLink(const std::string& address) {
  std::string lower;
  for (char c : address.substr(0, 8)) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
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
  // The page is a local file: a relative address in a description is read
  // against the item's own link, else the channel's (whichever is a web
  // address), where the feed meant it.
  for (pugi::xml_node d : descriptions) {
    pugi::xml_node item = d.parent();
    std::string base = Trim(StringValue(ChildNamed(item, "link")));
    if (!IsWebLink(base)) base = Trim(StringValue(ChildNamed(item.parent(), "link")));
    SetNodeText(d, RemoveActiveContent(StringValue(d), IsWebLink(base) ? base : std::string()));
  }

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
