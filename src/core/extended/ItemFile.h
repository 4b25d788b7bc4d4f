// The item files of news bins (.bin) and watches (.wah): RSS files that grow by
// whole item texts inserted before their closing lines, and the reading of feed
// files as decoded text from which items are copied.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The file a new bin or watch starts from (lines end CR LF); line 4 is replaced
// by the title line of the bin or watch.
extern const char* const ItemFileSkeleton;

// Creates path from the skeleton with line 4 = indent + "<title>" + name +
// "</title>" (name escaped for XML) when it does not exist. New files declare
// UTF-8. True when the file exists afterwards.
bool CreateItemFile(const std::string& path, const std::string& indent, const std::string& name,
                    std::string* error = nullptr);

// A feed file read as text: its bytes decoded from the encoding it declares into
// UTF-8, and every line break made CR LF (no break after the last line).
struct FeedText {
  std::string text;
  size_t lines = 0;
};
// False when the file cannot be read or declares an encoding that is unknown.
bool ReadFeedText(const std::string& path, FeedText& out);
// The same for bytes already read.
bool DecodeFeedText(const std::string& bytes, FeedText& out);

// The item texts of text: the successive matches of <item([^>]?)>(.*?)</item>
// (case-sensitive tags, the body across line breaks, shortest match).
std::vector<std::string_view> ItemTexts(std::string_view text);

// Inserts the items (UTF-8 texts) into the bin or watch file at path, each as
// one entry before its closing lines, converted into the encoding the file
// declares (characters it cannot hold become character references). The entry
// goes after the last item, before the blank line and the channel's closing tag
// (or, without a closing tag, before the last three lines).
// A file that is there but is not XML is set aside (BrokenFile.h) and false
// returned: the items are not written.
bool InsertItemTexts(const std::string& path, const std::vector<std::string>& utf8Items, std::string* error = nullptr);

// CreateItemFile, then InsertItemTexts; when the file was found broken and set
// aside, a new one is created and the items go there.
bool AddItemTexts(const std::string& path, const std::string& indent, const std::string& name,
                  const std::vector<std::string>& utf8Items, std::string* error = nullptr);

// The title and link of an item text, read as the RSS parser reads elements
// (first child's text). ok is false when the text is not well-formed.
struct ItemIdentity {
  bool ok = false;
  std::string title;
  std::string link;
};
ItemIdentity ReadItemIdentity(std::string_view itemText);
// As above but joining every text and CDATA child, so that a title split by a
// character reference (written where an encoding lacks a character) reads whole.
ItemIdentity ReadItemKey(std::string_view itemText);

// Escapes &, < and > for element text.
std::string EscapeXmlText(const std::string& text);
