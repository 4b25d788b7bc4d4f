// The rewrite rules of the feed normaliser applied to one piece of markup at a
// time: the prefix loops' patterns on a tag, the list of wrapped elements, the
// declaration match of the first line, and the replacements on a comment.
#pragma once

#include <string>
#include <string_view>

namespace feed_markup {

inline constexpr size_t npos = std::string::npos;

inline bool IsWs(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// what (lower case) at pos, letters compared without case.
bool StartsNoCase(std::string_view s, size_t pos, std::string_view what);
bool StartsWith(std::string_view s, size_t pos, std::string_view what);
size_t FindNoCase(std::string_view s, size_t from, std::string_view what);
size_t Find(std::string_view s, size_t from, std::string_view what);

// The elements whose text is wrapped in CDATA, in the case they are written.
inline constexpr std::string_view kListed[] = {
    "title",  "link",  "description", "language", "copyright", "managingEditor", "webMaster", "generator",  "docs",
    "rating", "cloud", "ttl",         "name",     "author",    "comments",       "comment",   "commentrss", "category"};

// Index into kListed of a name compared without case, or -1.
int ListedIndex(std::string_view name);

// Start of the declaration match "<?xml [^>]*?>" in line, or npos.
size_t DeclarationStart(std::string_view line);

// End of the element name in tag t, starting at index from.
size_t NameEnd(std::string_view t, size_t from);

// Whether cur ("<" or "</" as lead, then the rest) matches "<[^!/][^ >]*:[^ />]+>"
// (lead 1) or "</[^ >]*:[^ />]+>" (lead 2), looking only up to its first '>'.
bool MatchesPrefixPattern(std::string_view cur, size_t lead);

// Number of name bytes the prefix loops remove from an opening tag t (starting
// with '<') or a closing tag (starting with "</"). A prefix is only removed while
// the colon lies in the name.
size_t OpeningStrip(std::string_view t);
size_t ClosingStrip(std::string_view t);

// Cheap test before the exact ones: a name without ':' keeps its name.
inline bool MayHavePrefix(std::string_view t, size_t nameBegin, size_t gt) {
  return t.substr(nameBegin, gt - nameBegin).find(':') != npos;
}

// The replacements applied, as they stand, to a comment: markup in a comment is
// not text, so the document stays the same whatever they do there.
std::string LiteralRegion(std::string_view r);

}  // namespace feed_markup
