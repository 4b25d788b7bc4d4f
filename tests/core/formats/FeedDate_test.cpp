#include "core/formats/FeedDate.h"

#include <gtest/gtest.h>

struct DateCase {
  const char* in;
  const char* out;
};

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

TEST(FeedDates, EpochCountsTheOffset) {
  auto a = ParseIsoDate("2024-03-05T10:00:00-08:00");
  auto b = ParseIsoDate("2024-03-05T18:00:00Z");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->epoch(), b->epoch());
  EXPECT_EQ(ParseIsoDate("1970-01-01T00:00:00Z")->epoch(), 0);
  EXPECT_EQ(ParseIsoDate("1969-12-31T23:59:59Z")->epoch(), -1);
}
