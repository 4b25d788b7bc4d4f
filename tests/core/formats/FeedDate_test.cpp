/*
 * Checks feed dates in three ways: ISO text rewritten as RFC 822, the instant behind an ISO date,
 * and dates formatted and read in local time. The local-time test switches the process to the
 * Asia/Shanghai zone first, since both its formatting and its zone-less inputs depend on TZ.
 */
#include "core/formats/FeedDate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "core/settings/SettingsKeys.h"

struct DateCase {
  const char* in;
  const char* out;
};

// Clock and offset are carried over, not turned into UTC: 23:15 at -05:00 stays Monday 4 March,
// though in UTC it is already Tuesday 04:15.
TEST(FeedDates, IsoDatesBecomeRfc822WithTheirOwnClockAndOffset) {
  const DateCase cases[] = {
      {"2003-12-13T18:30:02Z", "Sat, 13 Dec 2003 18:30:02 GMT"},
      {"2003-12-13T18:30:02.25+01:00", "Sat, 13 Dec 2003 18:30:02 +0100"},
      {"2024-03-04T23:15:00-05:00", "Mon, 04 Mar 2024 23:15:00 -0500"},
      {"2024-02-29", "Thu, 29 Feb 2024 00:00:00 GMT"},
      {"2006-05", "Mon, 01 May 2006 00:00:00 GMT"},
      {"2006", "Sun, 01 Jan 2006 00:00:00 GMT"},
      {" 2005-10-20t17:06z ", "Thu, 20 Oct 2005 17:06:00 GMT"},
      {"2005-10-20 17:06:00 +0530", "Thu, 20 Oct 2005 17:06:00 +0530"},
      {"1999-12-31T23:59:59-00:30", "Fri, 31 Dec 1999 23:59:59 -0030"},
      // Not ISO: kept as written (RFC 822 already, or unreadable).
      {"Tue, 10 Jun 2003 04:00:00 GMT", "Tue, 10 Jun 2003 04:00:00 GMT"},
      {"2023-02-30", "2023-02-30"},
      {"2023-13-01", "2023-13-01"},
      {"2023-01-01T25:00:00Z", "2023-01-01T25:00:00Z"},
      {"2023-01-01T10:00:00+01:00junk", "2023-01-01T10:00:00+01:00junk"},
      {"yesterday", "yesterday"},
      {"", ""},
  };
  for (const DateCase& c : cases) EXPECT_EQ(ToRssDate(c.in), c.out) << c.in;
}

// 10:00 at -08:00 and 18:00 UTC are one instant. The second before 1970 gives -1, so -1 is a real
// time and cannot signal failure.
TEST(FeedDates, EpochCountsTheOffset) {
  auto a = ParseIsoDate("2024-03-05T10:00:00-08:00");
  auto b = ParseIsoDate("2024-03-05T18:00:00Z");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->epoch(), b->epoch());
  EXPECT_EQ(ParseIsoDate("1970-01-01T00:00:00Z")->epoch(), 0);
  EXPECT_EQ(ParseIsoDate("1969-12-31T23:59:59Z")->epoch(), -1);
}

TEST(FeedDates, LocalDatesFollowThePattern) {
  const char* old = std::getenv("TZ");
  // Copied before setenv, which may invalidate the text getenv returned; later the old pointer
  // serves only as a null test.
  std::string saved = old ? old : "";
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  const std::time_t t = 1578621900;  // 2020-01-10 02:05:00 UTC, 10:05 in Shanghai
  const std::pair<const char*, const char*> cases[] = {
      {Key::DateFormat.fallback, "2020-01-10 10:05"},
      {"yyyy/M/d H:mm:ss", "2020/1/10 10:05:00"},
      {"dd.MM.yy", "10.01.20"},
      {"h:mm AP", "10:05 AM"},
      {"hh 'o''clock' ap", "10 o'clock am"},
      {"yyyy'\xE5\xB9\xB4'M'\xE6\x9C\x88'd'\xE6\x97\xA5'",
       "2020\xE5\xB9\xB4"
       "1\xE6\x9C\x88"
       "10\xE6\x97\xA5"},
      {"HH:mm", "10:05"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatLocalDate(t, c.first), c.second) << c.first;
  // 12-hour clock after noon.
  EXPECT_EQ(FormatLocalDate(t + 6 * 3600, "h:mm ap"), "4:05 pm");
  // The Chinese forms and zones after a local-form time read as the same instant.
  for (const char* text : {"2020/1/10 10:05", "2020-01-10 10:05:00", "2020.1.10 10:05",
                           "2020\xE5\xB9\xB4"
                           "1\xE6\x9C\x88"
                           "10\xE6\x97\xA5 10:05",
                           "2020-01-10 02:05:00 +0000", "2020-01-10 10:05 +08:00", "2020-01-10 02:05:00Z",
                           "Fri, 10 Jan 2020 02:05:00 GMT", "2020-01-10T10:05:00+08:00"}) {
    // Texts without a zone are read as Shanghai time, so 10:05 means 02:05 UTC; a zone in the text
    // takes precedence.
    FeedDate d;
    ASSERT_TRUE(ParseFeedDate(text, d)) << text;
    EXPECT_EQ(d.instant, t) << text;
  }
  // Month 13, a trailing word that is no zone, and a date cut off after the month's digit are all
  // refused.
  for (const char* bad : {"2020/13/10", "2020-01-10 10:05 nowhere",
                          "2020\xE5\xB9\xB4"
                          "1"}) {
    FeedDate d;
    EXPECT_FALSE(ParseFeedDate(bad, d)) << bad;
  }
  // A variable that was unset is removed again, as an empty TZ is not the same as none.
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}
