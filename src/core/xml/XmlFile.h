// Loading and saving the program's XML files: feeds, settings, channel list,
// language files, news bins and watches.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "core/base/Result.h"

// A pugixml writer that appends to a string: its own (out) or one it is given.
struct XmlStringWriter : pugi::xml_writer {
  XmlStringWriter() : out(own_) {}
  explicit XmlStringWriter(std::string& target) : out(target) {}
  XmlStringWriter(const XmlStringWriter&) = delete;
  XmlStringWriter& operator=(const XmlStringWriter&) = delete;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }

 private:
  std::string own_;

 public:
  std::string& out;
};

// Parser flags every reader uses: declaration kept (so a save keeps the
// encoding), CDATA and escapes, whitespace-only text dropped.
inline constexpr unsigned XmlParseFlags = pugi::parse_default | pugi::parse_declaration;

// Parses bytes, decoding them from the encoding their declaration names.
// encoding receives the declared name ("" when none). On failure error holds the
// reason (unknown encoding, or the parser's message with its offset).
bool ParseXmlBytes(const std::string& bytes, pugi::xml_document& doc, std::string& encoding, std::string& error);
// The same with the given pugixml parse flags. Bytes invalid in the declared
// encoding and characters XML does not allow are read as U+FFFD; lossless (when
// given) tells whether the bytes were read as they stand, so that a file that
// was not is rewritten from the document rather than kept byte for byte.
bool ParseXmlBytes(const std::string& bytes, pugi::xml_document& doc, std::string& encoding, std::string& error,
                   unsigned flags, bool* lossless = nullptr);

// A character reference may name a character XML does not allow (&#1;,
// &#xFFFE;, a surrogate); the parser decodes it into the text as it stands, and
// a save would write it back as a reference no reader accepts. This puts U+FFFD
// in place of every such character in the values of the nodes below root and
// of their attributes, and returns how many were replaced. Only a source with
// "&#" in it can need it (HasCharRefs).
size_t ReplaceIllegalCharRefs(pugi::xml_node root);
inline bool HasCharRefs(std::string_view text) { return text.find("&#") != std::string_view::npos; }

// Loads path as above; error is "path: reason".
bool LoadXmlFile(const std::string& path, pugi::xml_document& doc, std::string& encoding, std::string& error);

// As LoadXmlFile, with the error as the reason of the result.
Result<> LoadXmlDocument(const std::string& path, pugi::xml_document& doc, std::string& encoding);

// The indent for saving doc: a tab a level, or none when the document nests
// deeper than any file this program writes (each line would carry its depth in
// tabs, and the saved size would grow with the square of the depth).
const char* IndentFor(const pugi::xml_node& doc);

// Serialises doc (indented with tabs unless indent is false), encodes it in
// encoding (characters it cannot hold as character references) and writes it
// atomically. False with error on failure; the old file is then untouched.
bool SaveXmlFile(const pugi::xml_document& doc, const std::string& path, const std::string& encoding,
                 std::string& error, bool indent = true);
// As SaveXmlFile, with the error (which names the file) as the reason.
Result<> SaveXmlDocument(const pugi::xml_document& doc, const std::string& path, const std::string& encoding,
                         bool indent = true);

// Element text rule: the value of the element's first child node (text or
// CDATA) when it has children, otherwise its own value (empty for an element).
// A first child that is itself an element stands for its own text, so
// <skipHours><hour>1</hour><hour>2</hour></skipHours> gives "1". A missing
// element gives "".
std::string NodeText(pugi::xml_node node);

// Name without a namespace prefix.
const char* LocalName(const char* name);
// First child element whose local name is name (exact, case-sensitive).
pugi::xml_node FirstChildByLocalName(pugi::xml_node parent, const char* name);

// Replaces every child of node by one text child.
void SetNodeText(pugi::xml_node node, const std::string& text);
