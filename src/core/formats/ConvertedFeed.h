// A feed of another format read into the fields that the stored RSS 2.0 file
// keeps. Plain UTF-8 strings; empty means absent.
#pragma once

#include <string>
#include <vector>

struct ConvertedItem {
  std::string title;        // plain text
  std::string link;         // absolute where the feed allowed
  std::string description;  // HTML
  std::string author;
  std::string pubDate;    // RFC 822 where the feed's date was readable
  long long pubTime = 0;  // the same as seconds since 1970 (UTC); 0 when unreadable
  std::string guid;
  std::string category;
  std::string enclosureUrl, enclosureLength, enclosureType;
};

struct ConvertedFeed {
  std::string title, link, description, language, copyright, generator;
  std::string lastBuildDate;  // RFC 822 where readable
  std::vector<ConvertedItem> items;
};

// Writes feed as an RSS 2.0 document encoded in encoding and declaring it
// (characters it cannot hold become character references). An empty, unknown
// or ASCII-incompatible encoding (UTF-16, UTF-32) writes UTF-8 and declares that.
// Texts that the stored layout keeps in CDATA sections are written as CDATA.
std::string WriteRss20(const ConvertedFeed& feed, const std::string& encoding);

// Sets the item's date from a feed's date text (ISO forms become RFC 822).
void SetItemDate(ConvertedItem& item, const std::string& text);

// The latest of the items' dates, standing in for the channel's date of a feed
// that names none; "" when no item date is readable.
std::string LatestItemDate(const ConvertedFeed& feed);
