// Dates of feed items: parsing the texts feeds write and the list's date text.
#pragma once

#include <ctime>
#include <string>

struct FeedDate {
  // The time the text itself names (no zone conversion): what the list shows.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The absolute instant (seconds since the epoch, UTC) with the text's zone
  // applied: an Internet time without a zone is GMT, the local form local time.
  std::time_t instant = 0;
};

// Parses the local form "yyyy-mm-dd hh:nn:ss" (also with '/' and without the
// time or seconds), then the Internet forms (RFC 1123/822 with a zone name, a
// numeric offset or a military letter, an optional weekday, 2-digit years, and
// ISO 8601 "yyyy-mm-ddThh:nn:ss[.fff](Z|+hh:mm)"). An Internet time without a
// zone is GMT; the local form is local time. False when none fits.
bool ParseFeedDate(const std::string& text, FeedDate& out);

// The date in local time at instant (used for "now").
FeedDate LocalFeedDate(std::time_t instant);

// "yyyy-mm-dd hh:nn:ss".
std::string FormatFeedDate(const FeedDate& date);
