// Dates of the feed formats that are stored as RSS dates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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
