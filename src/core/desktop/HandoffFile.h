// The hand-off file data/~tmp.tmp through which a page or link reaches the
// running program from outside (web browsers, the desktop's feed: handler).
#pragma once

#include <string>

// Kinds of a hand-off: the current page, or a link.
inline constexpr int HandoffKindPage = 0;
inline constexpr int HandoffKindLink = 1;

// Titles are cut to this many characters when written and when read.
inline constexpr size_t HandoffTitleMaxChars = 1000;

struct HandoffRecord {
  std::string title;
  std::string url;
  int kind = HandoffKindPage;
};

// Writes the three lines (title, address, kind in decimal), each ended by CR LF,
// replacing the file atomically. Line breaks inside the title or the address
// become spaces, so the address always stays on line 2; the title is cut to
// HandoffTitleMaxChars characters. False with error on
// failure (the old file is then untouched).
bool WriteHandoffFile(const HandoffRecord& record, std::string* error = nullptr);

// Reads the file. False when it is missing or holds fewer than two lines. A
// third line that is not a number reads as kind 0. The title is cut as above.
bool ReadHandoffFile(HandoffRecord& record);

// Turns the addresses of the desktop's feed links into web addresses:
// "feed://h/p" -> "http://h/p", "feeds://h/p" -> "https://h/p",
// "feed:https://h/p" -> "https://h/p", "feed:h/p" -> "http://h/p". The scheme is
// matched without regard to case; anything else is returned unchanged.
std::string FeedLinkToHttp(const std::string& link);

// Whether an address may be handed over: a web address (http: or https: with a
// host) once FeedLinkToHttp has turned feed:/feeds: links into web addresses.
bool HandoffAddressAllowed(const std::string& link);
