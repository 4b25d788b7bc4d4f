#include <libxml/parser.h>

#include "TestSupport.h"

bool StrictlyWellFormed(const std::string& bytes, std::string* error) {
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) return false;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), "feed.xml", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  bool ok = doc != nullptr && ctxt->wellFormed;
  if (!ok && error) {
    const xmlError* e = xmlCtxtGetLastError(ctxt);
    *error = e && e->message ? std::string(e->message) + " at line " + std::to_string(e->line) : "not well-formed";
  }
  if (doc) xmlFreeDoc(doc);
  xmlFreeParserCtxt(ctxt);
  return ok;
}

namespace {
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
