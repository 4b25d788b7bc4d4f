// Small shared helpers: GUIDs, file sizes, picture kinds, URL encoding, text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/Result.h"

// A new GUID in registry form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case, 38 characters.
std::string NewGuidString();

// Size of an existing file in bytes (low 32 bits), 0 when it does not exist.
int FileSizeOf(const std::string& path);

// 1 bitmap, 2 JPEG, 3 PNG, 4 icon, -1 not a picture (first byte '<').
// Fails when the file cannot be read.
Result<int> SniffImageKind(const std::string& path);
int SniffImageKindOfBytes(const std::string& first15);

// Query-string encoding of the bytes: >= 128, < 32 and '+' as %XX, space as '+'.
std::string UrlEncodeBytes(const std::string& text);
// UrlEncodeBytes(AnsiToUtf8(text)).
std::string UrlEncodeUtf8(const std::string& text);

// Replaces every occurrence of from by to, case-sensitively.
std::string ReplaceAllText(const std::string& text, const std::string& from, const std::string& to);

// The program's narrow strings are UTF-8: these are the named conversion points
// between "narrow" and UTF-8 text, and both are the identity here.
std::string Utf8ToAnsi(const std::string& text);
std::string AnsiToUtf8(const std::string& text);

// The lines of a text split at LF, a CR before the LF removed; a final LF ends the
// last line rather than starting an empty one.
std::vector<std::string> SplitLines(const std::string& text);

// The text without the ASCII white space (space, tab, CR, LF, VT, FF) at its ends.
std::string TrimSpace(std::string_view text);

// ASCII letters folded to lower case; other bytes unchanged.
std::string AsciiLower(std::string_view text);

// The text with every CR and LF replaced by a space, so it stays on one line.
std::string OneLine(const std::string& text);

// Current local time as "yyyy-mm-dd hh:nn:ss".
std::string NowText();
