/*
 * Answers lookups on a pugixml tree by namespace and local name instead of by written prefix, and
 * turns element content back into text or HTML. The lookups rest on NamespaceOf, which finds the
 * declaration in scope by climbing the ancestors, so nodes must still hang in their document when
 * they are passed in. Missing nodes travel as null handles, which pugixml lets callers traverse,
 * so a failed lookup ends as empty text. Nothing here changes the tree.
 */
#include "core/formats/FeedXml.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "core/base/UrlResolve.h"
#include "core/formats/HtmlText.h"
#include "core/xml/XmlFile.h"

std::string NamespaceOf(pugi::xml_node element) {
  const char* name = element.name();
  const char* colon = std::strchr(name, ':');
  std::string attr = colon ? "xmlns:" + std::string(name, colon) : std::string("xmlns");
  // The nearest declaration wins, so a child can rebind a prefix. An empty xmlns="" also ends the
  // search and yields an empty namespace. The walk stops at the document node, which is not an
  // element.
  for (pugi::xml_node n = element; n && n.type() == pugi::node_element; n = n.parent()) {
    pugi::xml_attribute a = n.attribute(attr.c_str());
    if (a) return a.value();
  }
  // The xml prefix is bound by the XML standard itself and needs no declaration.
  if (colon && std::string(name, colon) == "xml") return "http://www.w3.org/XML/1998/namespace";
  return {};
}

bool IsElement(pugi::xml_node element, const char* ns, const char* local) {
  // The local name is compared first because NamespaceOf may have to climb to the root.
  return element.type() == pugi::node_element && std::strcmp(LocalName(element.name()), local) == 0 &&
         NamespaceOf(element) == ns;
}

pugi::xml_node ChildNs(pugi::xml_node parent, const char* ns, const char* local) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (IsElement(c, ns, local)) return c;
  return {};
}

pugi::xml_node ChildAnyNs(pugi::xml_node parent, const char* local) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && std::strcmp(LocalName(c.name()), local) == 0) return c;
  return {};
}

std::string DirectText(pugi::xml_node element) {
  std::string out;
  for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
  return out;
}

namespace {

// Markup nested deeper than this is not followed (a hostile feed could
// otherwise exhaust the stack).
constexpr int kMaxDepth = 200;

void AppendDeepText(pugi::xml_node element, std::string& out, int depth) {
  if (depth > kMaxDepth) return;
  for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      out += c.value();
    } else if (c.type() == pugi::node_element) {
      AppendDeepText(c, out, depth + 1);
    }
  }
}

}  // namespace

std::string DeepText(pugi::xml_node element) {
  std::string out;
  AppendDeepText(element, out, 0);
  return out;
}

std::string ChildText(pugi::xml_node parent, const char* ns, const char* local) {
  // A null node from ChildNs has no children, so a missing child and an empty one both give "".
  return CollapseSpace(DirectText(ChildNs(parent, ns, local)));
}

std::string ChildTextLenient(pugi::xml_node parent, const char* ns, const char* local) {
  pugi::xml_node c = ChildNs(parent, ns, local);
  // The fallback depends on the child being absent, not on its text: an empty child in the right
  // namespace still wins over a filled one elsewhere.
  return CollapseSpace(DirectText(c ? c : ChildAnyNs(parent, local)));
}

std::string BaseAddressOf(pugi::xml_node element, const std::string& feedUrl) {
  std::vector<pugi::xml_node> chain;
  // Collected from element up to the root, then walked backwards below, because an inner xml:base
  // may be relative to an outer one.
  for (pugi::xml_node n = element; n && n.type() == pugi::node_element; n = n.parent()) chain.push_back(n);
  std::string base = feedUrl;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    pugi::xml_attribute a = it->attribute("xml:base");
    if (a) base = ResolveUrl(base, a.value());
  }
  return base;
}

namespace {

bool IsVoidElement(const char* name) {
  static const char* const kVoid[] = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                      "input", "link", "meta", "param", "source", "track", "wbr"};
  for (const char* v : kVoid)
    if (std::strcmp(name, v) == 0) return true;
  return false;
}

void SerializeNode(pugi::xml_node n, std::string& out, int depth) {
  if (depth > kMaxDepth) return;
  switch (n.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
      // The parser has already decoded references and unwrapped CDATA, so the value is plain text;
      // without escaping, a literal "<" would turn into markup.
      out += EscapeHtml(n.value());
      break;
    case pugi::node_element: {
      const char* name = LocalName(n.name());
      out += '<';
      out += name;
      for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        const char* an = a.name();
        if (std::strcmp(an, "xmlns") == 0 || std::strncmp(an, "xmlns:", 6) == 0) continue;
        out += ' ';
        // Prefixes go, as with element names, except on xml: attributes: xlink:href becomes href,
        // while xml:lang stays whole.
        out += std::strncmp(an, "xml:", 4) == 0 ? an : LocalName(an);
        out += "=\"";
        out += EscapeHtml(a.value(), true);
        out += '"';
      }
      // Only childless void elements get the short form. An empty div is written as <div></div>,
      // since HTML parsers ignore the slash in <div /> and would leave the element open.
      if (!n.first_child() && IsVoidElement(name)) {
        out += " />";
        break;
      }
      out += '>';
      for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) SerializeNode(c, out, depth + 1);
      out += "</";
      out += name;
      out += '>';
      break;
    }
    // Comments, processing instructions and other node types leave no output.
    default:
      break;
  }
}

}  // namespace

std::string SerializeChildren(pugi::xml_node element) {
  std::string out;
  for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling()) SerializeNode(c, out, 0);
  return out;
}
