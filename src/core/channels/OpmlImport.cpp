/*
 * Reads outlines from an OPML document into plain records and keeps a working copy of the channel
 * list. OpmlWorkingCopy::Open loads the list and writes its bytes to the copy file, Add changes
 * only the tree in memory, Save writes that tree to the copy and Commit carries the copy over to
 * the list. Open has to succeed before the other steps, as it fills the document and the encoding
 * that Save uses.
 */
#include "core/channels/OpmlImport.h"

#include <cstring>

#include "core/base/FileIo.h"
#include "core/xml/XmlFile.h"

namespace {
// Has a root and a body, so Open can parse it and write it out just like the bytes of an existing
// list.
const char* const EmptyList =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<opml version=\"1.0\">\r\n\t<head>\r\n\t</head>\r\n\t<body>\r\n"
    "\t</body>\r\n</opml>\r\n";

// Puts a folder's name before the names inside it; channels and folders are not told apart.
void CollectNames(pugi::xml_node parent, std::vector<std::string>& out) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (!IsOutlineElement(c)) continue;
    out.push_back(ReadImportRecord(c).text);
    CollectNames(c, out);
  }
}
}  // namespace

bool IsOutlineElement(pugi::xml_node node) {
  return node.type() == pugi::node_element && std::strcmp(LocalName(node.name()), "outline") == 0;
}

bool HasChildOutlines(pugi::xml_node node) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (IsOutlineElement(c)) return true;
  return false;
}

ImportRecord ReadImportRecord(pugi::xml_node o) {
  ImportRecord r;
  r.text = o.attribute("text").value();
  r.title = o.attribute("title").value();
  // Only text falls back. An empty title stays empty, so callers can see that it was missing.
  if (r.text.empty()) r.text = r.title;
  r.type = o.attribute("type").value();
  r.xmlUrl = o.attribute("xmlUrl").value();
  r.htmlUrl = o.attribute("htmlUrl").value();
  r.description = o.attribute("description").value();
  return r;
}

bool LoadOpmlSource(const std::string& path, pugi::xml_document& doc, std::string& error) {
  std::string encoding;
  if (!LoadXmlFile(path, doc, encoding, error)) return false;
  if (!OpmlBody(doc)) {
    error = path + ": no body element";
    // Leaves the caller with an empty document rather than one it cannot import from.
    doc.reset();
    return false;
  }
  return true;
}

pugi::xml_node OpmlBody(const pugi::xml_document& doc) { return FirstChildByLocalName(doc.document_element(), "body"); }

OpmlWorkingCopy::OpmlWorkingCopy(std::string listFile, std::string copyFile)
    : listFile_(std::move(listFile)), copyFile_(std::move(copyFile)) {}

bool OpmlWorkingCopy::Open(std::string& error) {
  // Cleared first, so a failed second Open does not leave IsOpen true from the first.
  open_ = false;
  std::string bytes;
  if (!FileExists(listFile_)) {
    bytes = EmptyList;
  } else if (!ReadFileBytes(listFile_, bytes)) {
    error = listFile_ + ": cannot be read";
    return false;
  }
  // Parsed before the copy is written: a list that is not well-formed leaves an existing copy file
  // as it was.
  if (!ParseXmlBytes(bytes, doc_, encoding_, error)) {
    error = listFile_ + ": " + error;
    return false;
  }
  // Added in memory only. The copy below gets the bytes as they were read, and a new body reaches
  // it with the next Save.
  if (!OpmlBody(doc_)) doc_.document_element().append_child("body");
  std::string werr;
  if (!WriteFileAtomic(copyFile_, bytes, &werr)) {
    error = werr;
    return false;
  }
  open_ = true;
  return true;
}

pugi::xml_node OpmlWorkingCopy::Body() const { return OpmlBody(doc_); }

std::vector<std::string> OpmlWorkingCopy::Names() const {
  std::vector<std::string> out;
  CollectNames(Body(), out);
  return out;
}

pugi::xml_node OpmlWorkingCopy::Add(pugi::xml_node parent, const ImportRecord& r) {
  pugi::xml_node target = parent ? parent : Body();
  pugi::xml_node o = target.append_child("outline");
  // All six attributes are written even when empty, so outlines added here have the same shape.
  o.append_attribute("text") = r.text.c_str();
  o.append_attribute("title") = r.text.c_str();
  o.append_attribute("xmlUrl") = r.xmlUrl.c_str();
  o.append_attribute("htmlUrl") = r.htmlUrl.c_str();
  o.append_attribute("description") = r.description.c_str();
  o.append_attribute("type") = r.type.c_str();
  return o;
}

bool OpmlWorkingCopy::Save(std::string& error) { return SaveXmlFile(doc_, copyFile_, encoding_, error); }

// Saves first, so additions still in memory are included, then gives the list the very bytes of
// the copy file. The copy stays until Remove.
bool OpmlWorkingCopy::Commit(std::string& error) {
  if (!Save(error)) return false;
  std::string bytes;
  if (!ReadFileBytes(copyFile_, bytes)) {
    error = copyFile_ + ": cannot be read";
    return false;
  }
  return WriteFileAtomic(listFile_, bytes, &error);
}

void OpmlWorkingCopy::Remove() { RemoveFile(copyFile_); }
