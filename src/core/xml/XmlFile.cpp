/*
 * Moves XML between bytes on disk and a pugixml tree that holds UTF-8 in memory. A load reads the
 * file, decodes it, replaces characters XML forbids, parses, and then repairs what character
 * references brought in. A save serialises as UTF-8, encodes if another encoding is asked for, and
 * replaces the file atomically. The encoding name a load reports has to be passed to the save for
 * the file to keep its encoding. The small helpers at the end read and set text in such a tree.
 */
#include "core/xml/XmlFile.h"

#include <cstring>
#include <sstream>

#include "core/base/Encoding.h"
#include "core/base/FileIo.h"

bool ParseXmlBytes(const std::string& bytes, pugi::xml_document& doc, std::string& encoding, std::string& error) {
  return ParseXmlBytes(bytes, doc, encoding, error, XmlParseFlags);
}

// Every failure leaves doc empty, while encoding keeps the declared name, so a caller can still
// report it. The lossless flag starts as false and is set only on success.
bool ParseXmlBytes(const std::string& bytes, pugi::xml_document& doc, std::string& encoding, std::string& error,
                   unsigned flags, bool* lossless) {
  doc.reset();
  if (lossless) *lossless = false;
  encoding = DeclaredEncoding(bytes);
  // Without a declared encoding the bytes must be UTF-8; anything else is a file
  // in an unknown encoding.
  const bool utf8Name = IsUtf8Name(encoding);
  const bool validUtf8 = utf8Name && IsValidUtf8(bytes);  // an empty name counts as UTF-8
  if (encoding.empty() && !validUtf8) {
    error = "undeclared encoding and not UTF-8";
    return false;
  }
  // Well-formed UTF-8 is parsed from the bytes themselves (one copy less).
  size_t bom = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // Bytes that claim to be UTF-8 but are not valid go through ToUtf8 as well, which counts what it
  // had to replace.
  bool direct = utf8Name && validUtf8;
  std::string utf8;
  size_t replaced = 0;
  if (!direct && !ToUtf8(bytes, encoding, utf8, &error, &replaced)) return false;
  // The input is const, so illegal characters can only be replaced in a copy. The copy starts
  // after the byte order mark, and clearing direct makes the parser read it.
  if (direct && HasXmlIllegalChars(std::string_view(bytes).substr(bom))) {
    utf8.assign(bytes, bom);
    direct = false;
  }
  if (!direct) replaced += ReplaceXmlIllegalChars(utf8);
  // A BOM-detected UTF-16 file is re-declared as what it now is in memory.
  pugi::xml_parse_result r = direct
                                 ? doc.load_buffer(bytes.data() + bom, bytes.size() - bom, flags, pugi::encoding_utf8)
                                 : doc.load_buffer(utf8.data(), utf8.size(), flags, pugi::encoding_utf8);
  // pugixml keeps the nodes it had built before the error; the reset stops a caller from using
  // half a document.
  if (!r) {
    error = std::string(r.description()) + " at offset " + std::to_string(r.offset);
    doc.reset();
    return false;
  }
  // With parse_fragment among the caller's flags the parser accepts text without a root element,
  // so this is checked here too.
  if (!doc.document_element()) {
    error = "No document element found";
    doc.reset();
    return false;
  }
  // This has to follow the parse: "&#1;" is harmless ASCII in the source and becomes a forbidden
  // character only when the parser decodes it. The text search spares most files the walk over the
  // tree.
  if (HasCharRefs(direct ? std::string_view(bytes) : std::string_view(utf8))) replaced += ReplaceIllegalCharRefs(doc);
  if (lossless) *lossless = replaced == 0;
  return true;
}

size_t ReplaceIllegalCharRefs(pugi::xml_node root) {
  size_t count = 0;
  std::string value;
  // Values are tested where they are, so only a bad one is copied. The value string is reused as
  // the buffer, and pugixml copies from it when the value is set.
  auto fix = [&](const char* current, auto&& set) {
    if (IsXmlCharData(current)) return;
    value.assign(current);
    if (size_t n = MakeXmlCharData(value)) {
      count += n;
      set(value.c_str());
    }
  };
  // Walked without recursion: a deep document must not exhaust the stack.
  pugi::xml_node n = root;
  while (n) {
    // Elements and the document node carry no value of their own in pugixml; their text sits in
    // child nodes.
    if (n.type() != pugi::node_element && n.type() != pugi::node_document) {
      fix(n.value(), [&](const char* v) { n.set_value(v); });
    }
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      fix(a.value(), [&](const char* v) { a.set_value(v); });
    }
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && n != root && !n.next_sibling()) n = n.parent();
    // Parents come before children. For root a with children b (holding c) and d the order is a,
    // b, c, d; the climb from d then ends at a. Stopping there keeps root's own siblings out of
    // the walk.
    if (!n || n == root) break;
    n = n.next_sibling();
  }
  return count;
}

bool LoadXmlFile(const std::string& path, pugi::xml_document& doc, std::string& encoding, std::string& error) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) {
    // Clearing both outputs keeps the result of an earlier load from passing for this file's.
    doc.reset();
    encoding.clear();
    error = path + ": cannot be read";
    return false;
  }
  if (!ParseXmlBytes(bytes, doc, encoding, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

Result<> LoadXmlDocument(const std::string& path, pugi::xml_document& doc, std::string& encoding) {
  std::string error;
  if (!LoadXmlFile(path, doc, encoding, error)) return Fail(std::move(error));
  return {};
}

const char* IndentFor(const pugi::xml_node& doc) {
  // pugixml walks the tree without recursion; the walk stops at the first
  // node too deep.
  struct DepthCheck : pugi::xml_tree_walker {
    // Depth counts from 0 at the document element, so a node at depth 257 is the first to end the
    // walk, and traverse then returns false.
    bool for_each(pugi::xml_node&) override { return depth() <= 256; }
  } check;
  // traverse is not const, so it is called on a copy of the node handle; the tree itself is not
  // copied.
  return pugi::xml_node(doc).traverse(check) ? "\t" : "";
}

namespace {
// Serialised text going straight into the file being written.
struct XmlFileWriter : pugi::xml_writer {
  explicit XmlFileWriter(AtomicFileWriter& file) : file(file) {}
  // pugixml calls this once per chunk and takes no result back, so SaveXmlFile learns of a failure
  // from Commit.
  void write(const void* data, size_t size) override { file.Write(static_cast<const char*>(data), size); }
  AtomicFileWriter& file;
};
}  // namespace

bool SaveXmlFile(const pugi::xml_document& doc, const std::string& path, const std::string& encoding,
                 std::string& error, bool indent) {
  // Elements without content are written as a start and an end tag when indenting. With an empty
  // indent text the line breaks stay and only the tabs go.
  unsigned flags = indent ? (pugi::format_indent | pugi::format_no_empty_element_tags) : pugi::format_raw;
  const char* indentText = indent ? IndentFor(doc) : "";
  if (IsUtf8Name(encoding)) {
    // UTF-8 needs no conversion: the text is written as it is produced,
    // without a copy of the whole file in memory.
    AtomicFileWriter file(path);
    XmlFileWriter w(file);
    doc.save(w, indentText, flags, pugi::encoding_utf8);
    if (!file.Commit()) {
      error = file.Error();
      return false;
    }
    return true;
  }
  XmlStringWriter w;
  w.out.reserve(1 << 16);
  doc.save(w, indentText, flags, pugi::encoding_utf8);
  std::string bytes;
  // Encoding comes before any writing, so text that cannot be converted leaves the old file alone.
  if (!FromUtf8(w.out, encoding, bytes, &error)) {
    error = path + ": " + error;
    return false;
  }
  std::string werr;
  if (!WriteFileAtomic(path, bytes, &werr)) {
    error = werr;
    return false;
  }
  return true;
}

Result<> SaveXmlDocument(const pugi::xml_document& doc, const std::string& path, const std::string& encoding,
                         bool indent) {
  std::string error;
  if (!SaveXmlFile(doc, path, encoding, error, indent)) return Fail(std::move(error));
  return {};
}

// Only first children are followed: "<a>hi<b/></a>" gives "hi", but "<a><b/>x</a>" gives ""
// because the empty b comes first.
std::string NodeText(pugi::xml_node node) {
  if (!node) return {};
  pugi::xml_node first = node.first_child();
  if (!first) return node.value();
  while (first.type() == pugi::node_element && first.first_child()) first = first.first_child();
  return first.value();
}

// The result points into name and lives no longer than it does. "dc:date" gives "date".
const char* LocalName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

pugi::xml_node FirstChildByLocalName(pugi::xml_node parent, const char* name) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && std::strcmp(LocalName(c.name()), name) == 0) return c;
  }
  return {};
}

// All old children have to go, since NodeText reads the first one and would return the old text.
// Attributes stay.
void SetNodeText(pugi::xml_node node, const std::string& text) {
  while (node.first_child()) node.remove_child(node.first_child());
  node.append_child(pugi::node_pcdata).set_value(text.c_str());
}
