// Dates of feed items: parsing the texts feeds write, the list's date text, and
// the dates of other feed formats turned into RSS dates.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

struct FeedDate {
  // The time the text itself names (no zone conversion): what the list shows.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The absolute instant (seconds since the epoch, UTC) with the text's zone
  // applied: an Internet time without a zone is GMT, the local form local time.
  std::time_t instant = 0;
};

// Parses the local form "yyyy-mm-dd hh:nn:ss" (also with '/' or '.', one-digit
// months and days, the Chinese "2020年1月10日", without the time or seconds, and
// with a zone after the time), then the Internet forms (RFC 1123/822 with a zone name, a
// numeric offset or a military letter, an optional weekday, 2-digit years, and
// ISO 8601 "yyyy-mm-ddThh:nn:ss[.fff](Z|+hh:mm)"). An Internet time without a
// zone is GMT; the local form is local time. False when none fits.
bool ParseFeedDate(const std::string& text, FeedDate& out);

// The date in local time at instant (used for "now").
FeedDate LocalFeedDate(std::time_t instant);

// "yyyy-mm-dd hh:nn:ss".
std::string FormatFeedDate(const FeedDate& date);

// instant in local time after pattern: yyyy, yy, M, MM, d, dd, H, HH (24 h),
// h, hh (12 h when the pattern has AP or ap, else 24 h), m, mm, s, ss, AP/ap;
// text in single quotes as written ('' is a quote); any other character as is.
std::string FormatLocalDate(std::time_t instant, const std::string& pattern);

// A point in time as a feed wrote it: the wall-clock fields and the offset from
// UTC it named (0 when it named none).
struct FeedTime {
  int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int offsetMinutes = 0;
  bool zoneGiven = false;
  // Seconds since 1970-01-01 00:00:00 UTC.
  int64_t epoch() const;
};

// Reads an ISO 8601 / RFC 3339 / W3C date ("2003-12-13T18:30:02Z",
// "2003-12-13T18:30:02.25+01:00", "2003-12-13", "2003-12", "2003-12-13 18:30").
// Lower-case "t"/"z", a space instead of "T", offsets without a colon and missing
// seconds are accepted. Empty when text is not such a date.
std::optional<FeedTime> ParseIsoDate(const std::string& text);

// RFC 822 form with the feed's own wall-clock time and offset:
// "Sat, 13 Dec 2003 18:30:02 +0100"; "GMT" for UTC or no zone.
std::string FormatRfc822(const FeedTime& t);

// A feed date as an RSS date: ISO forms become RFC 822, anything else (already
// RFC 822, or unreadable) is returned trimmed and unchanged.
std::string ToRssDate(const std::string& text);
