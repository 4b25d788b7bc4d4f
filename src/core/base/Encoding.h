// Conversions between the encodings feeds and data files declare and the UTF-8
// the program works in (iconv underneath).
#pragma once

#include <string>
#include <string_view>

// The encoding named by the XML declaration at the start of bytes (after an
// optional BOM and leading white space), e.g. "gb2312"; a UTF-16/UTF-8 BOM wins
// over the declaration. Empty when nothing is declared.
std::string DeclaredEncoding(const std::string& bytes);

// True for names that mean UTF-8 (or nothing declared).
bool IsUtf8Name(const std::string& encoding);

// Whether bytes are well-formed UTF-8 (a leading BOM allowed).
bool IsValidUtf8(const std::string& bytes);

// Decodes bytes in encoding into UTF-8. Bytes invalid in that encoding become
// U+FFFD; replaced (when given) receives how many. False (with error) only for
// an encoding that is not known.
bool ToUtf8(const std::string& bytes, const std::string& encoding, std::string& out, std::string* error = nullptr,
            size_t* replaced = nullptr);

// Whether UTF-8 text holds characters XML 1.0 does not allow: C0 controls other
// than tab, line feed and carriage return, and U+FFFE, U+FFFF.
bool HasXmlIllegalChars(std::string_view utf8);
// Replaces those characters by U+FFFD; returns how many.
size_t ReplaceXmlIllegalChars(std::string& utf8);
// Makes text XML character data: every ill-formed UTF-8 sequence (surrogates and
// values past U+10FFFF included) and every character HasXmlIllegalChars names
// becomes U+FFFD. Returns how many were replaced (0: text is unchanged).
size_t MakeXmlCharData(std::string& text);
// Whether MakeXmlCharData would leave text as it is.
bool IsXmlCharData(std::string_view text);

// Encodes UTF-8 text into encoding. Characters the encoding cannot hold become
// XML character references (&#N;); inside a CDATA section the section is closed
// around the reference. False (with error) only for an unknown encoding.
bool FromUtf8(const std::string& utf8, const std::string& encoding, std::string& out, std::string* error = nullptr);

// Plain conversion without character references: unencodable characters become
// '?'. Used for non-XML text (search terms in a legacy code page).
bool FromUtf8Plain(const std::string& utf8, const std::string& encoding, std::string& out);

// Replaces the encoding named in the XML declaration at the start of text (or
// inserts one into a declaration that has none). Text without a declaration is
// returned unchanged.
std::string SetDeclaredEncoding(const std::string& text, const std::string& encoding);

// Appends code point cp as UTF-8; NUL, surrogates and values past U+10FFFF
// (which XML cannot hold) become U+FFFD.
void AppendUtf8(std::string& out, unsigned long cp);
