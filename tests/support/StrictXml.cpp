/*
 * Parses bytes with libxml2 and reports on the result: whether they are well-formed, how many
 * elements they hold, and which feeds an OPML list names under which folders. Each of the three
 * entry points builds its own tree, reads what it needs and frees it before returning, so calls
 * share no state here. Recovery mode is not asked for, so a fatal error gives no tree rather than
 * a partial one.
 */
#include <libxml/parser.h>

#include "TestSupport.h"

bool StrictlyWellFormed(const std::string& bytes, std::string* error) {
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) return false;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), "feed.xml", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  bool ok = doc != nullptr && ctxt->wellFormed;
  if (!ok && error) {
    // The error belongs to the context, so its text is copied out before the context is freed
    // below.
    const xmlError* e = xmlCtxtGetLastError(ctxt);
    *error = e && e->message ? std::string(e->message) + " at line " + std::to_string(e->line) : "not well-formed";
  }
  if (doc) xmlFreeDoc(doc);
  xmlFreeParserCtxt(ctxt);
  return ok;
}

namespace {
// Goes down to the first child, else to the next sibling, else climbs until an ancestor has one.
// For <a><b/><c/></a> it counts a, b and c, then climbs from c past the document node to null,
// which ends the walk.
int CountElements(xmlNodePtr n) {
  int count = 0;
  // Iterative walk: documents may nest deeply.
  while (n) {
    if (n->type == XML_ELEMENT_NODE) ++count;
    if (n->children) {
      n = n->children;
      continue;
    }
    while (n && !n->next) n = n->parent;
    if (n) n = n->next;
  }
  return count;
}
}  // namespace

int StrictElementCount(const std::string& bytes) {
  xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "feed.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  if (!doc) return -1;
  int n = CountElements(xmlDocGetRootElement(doc));
  xmlFreeDoc(doc);
  return n;
}

namespace {
// xmlGetProp hands over a copy that must be freed with xmlFree. A missing attribute and an empty
// one both come back as "".
std::string Prop(xmlNodePtr n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (!v) return {};
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}
bool IsOutline(xmlNodePtr n) {
  return n->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char*>(n->name)) == "outline";
}
}  // namespace

bool StrictOpmlOutlines(const std::string& bytes, std::vector<StrictOutline>& out) {
  out.clear();
  xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "list.opml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  if (!doc) return false;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  xmlNodePtr body = nullptr;
  for (xmlNodePtr c = root ? root->children : nullptr; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char*>(c->name)) == "body") {
      body = c;
      break;
    }
  }
  struct Step {
    xmlNodePtr node;
    std::vector<std::string> folders;
  };
  std::vector<Step> stack;
  // Pushed last to first, so that the stack gives the outlines back in document order.
  for (xmlNodePtr c = body ? body->last : nullptr; c; c = c->prev) {
    if (IsOutline(c)) stack.push_back({c, {}});
  }
  while (!stack.empty()) {
    Step s = stack.back();
    stack.pop_back();
    std::string url = Prop(s.node, "xmlUrl");
    std::vector<std::string> inner = s.folders;
    // An outline with an xmlUrl adds no folder level: outlines nested in it inherit the folders it
    // has itself. For a feed "u" inside a plain outline "News", the entry is "u" with the folders
    // {"News"}.
    if (!url.empty()) {
      out.push_back({url, s.folders});
    } else {
      std::string name = Prop(s.node, "text");
      inner.push_back(name.empty() ? Prop(s.node, "title") : name);
    }
    for (xmlNodePtr c = s.node->last; c; c = c->prev) {
      if (IsOutline(c)) stack.push_back({c, inner});
    }
  }
  xmlFreeDoc(doc);
  return true;
}
