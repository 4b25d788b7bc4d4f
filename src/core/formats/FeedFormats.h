// Feed formats other than RSS 2.0, stored as RSS 2.0 so that every reader of
// feed files sees one layout.
#pragma once

#include <string>

enum class FeedKind { Unknown, Rss20, Rss09, Rss10, Atom10, Atom03, JsonFeed };

// "RSS 2.0", "Atom 1.0", ... ("unknown" for Unknown).
const char* FeedKindName(FeedKind kind);

// The format of downloaded bytes. Unknown for anything that is not a feed
// (an HTML page, malformed XML, other JSON).
FeedKind DetectFeedKind(const std::string& bytes);

struct FeedConversion {
  FeedKind kind = FeedKind::Unknown;
  bool converted = false;  // bytes holds the RSS 2.0 form
  std::string bytes;
  int items = 0;
};

// Turns an Atom 1.0/0.3, RSS 1.0, RSS 0.9x or JSON Feed document into RSS 2.0:
// rss version 2.0, one channel (title, alternate link, description, RFC 822
// lastBuildDate) and one item per entry (title as text, link resolved against
// xml:base and feedUrl, description as HTML, author, RFC 822 pubDate, guid,
// category, enclosure). The result declares and is encoded in the encoding the
// feed declared (UTF-8 for JSON Feed and UTF-16 feeds). RSS 2.0 and anything
// unknown come back with converted false.
FeedConversion ConvertFeedToRss20(const std::string& bytes, const std::string& feedUrl = "");

// ConvertFeedToRss20 on a file, rewritten in place (atomically) when converted.
// Returns the kind found; a file that cannot be read is Unknown and untouched.
FeedKind ConvertFeedFileToRss20(const std::string& path, const std::string& feedUrl = "");
