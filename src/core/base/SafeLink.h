// Which addresses that come from downloaded content (feed items, pages written
// from them, hand-offs from web browsers) the program is willing to open.
#pragma once

#include <string>
#include <string_view>

enum class LinkAction {
  Open,     // a web address (http: or https:): the reader may open it
  Desktop,  // a mailto: address: handed to the desktop's mail program
  Refuse,   // anything else (file:, javascript:, data:, ftp:, custom schemes, no scheme)
};

// The scheme of an address in lower case ("" when it has none): blanks and
// control characters before it are skipped, and a scheme is a letter followed
// by letters, digits, '+', '-' or '.', ended by ':'.
std::string SchemeOf(std::string_view address);

// What a link found in downloaded content may do.
LinkAction FeedLinkAction(std::string_view address);

// True for an http: or https: address that names a host.
bool IsWebAddress(std::string_view address);

// Cuts text to at most maxChars characters (UTF-8, never inside a character).
std::string CutToChars(const std::string& text, size_t maxChars);
