#include "core/desktop/HandoffFile.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/base/Paths.h"

TEST(HandoffFile, WritesThreeCrLfLinesAndReadsThemBack) {
  TempHome home;
  ASSERT_TRUE(WriteHandoffFile({"新闻 & more", "http://example.com/rss?a=1&b=2", HandoffKindLink}));
  EXPECT_EQ(ReadAll(HandoffFilePath()), "新闻 & more\r\nhttp://example.com/rss?a=1&b=2\r\n1\r\n");
  HandoffRecord r;
  ASSERT_TRUE(ReadHandoffFile(r));
  EXPECT_EQ(r.title, "新闻 & more");
  EXPECT_EQ(r.url, "http://example.com/rss?a=1&b=2");
  EXPECT_EQ(r.kind, 1);
}

TEST(HandoffFile, LineBreaksInTheTitleCannotMoveTheAddress) {
  TempHome home;
  ASSERT_TRUE(WriteHandoffFile({"two\r\nlines\nhere", "http://a/\n", HandoffKindPage}));
  HandoffRecord r;
  ASSERT_TRUE(ReadHandoffFile(r));
  EXPECT_EQ(r.title, "two  lines here");
  EXPECT_EQ(r.url, "http://a/ ");
  EXPECT_EQ(r.kind, 0);
}

TEST(HandoffFile, MissingShortOrOddFiles) {
  TempHome home;
  HandoffRecord r;
  EXPECT_FALSE(ReadHandoffFile(r));
  WriteAll(HandoffFilePath(), "only a title\r\n");
  EXPECT_FALSE(ReadHandoffFile(r));
  WriteAll(HandoffFilePath(), "t\nhttp://x/\nabc");  // LF only, kind not a number
  ASSERT_TRUE(ReadHandoffFile(r));
  EXPECT_EQ(r.url, "http://x/");
  EXPECT_EQ(r.kind, 0);
  WriteAll(HandoffFilePath(), "t\r\nhttp://y/");
  ASSERT_TRUE(ReadHandoffFile(r));
  EXPECT_EQ(r.url, "http://y/");
}

TEST(HandoffFile, FeedLinksBecomeWebAddresses) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"feed://example.com/rss.xml", "http://example.com/rss.xml"},
      {"FEED://example.com/rss.xml", "http://example.com/rss.xml"},
      {"feeds://example.com/a?b=c", "https://example.com/a?b=c"},
      {"feed:https://example.com/atom", "https://example.com/atom"},
      {"feed:http://example.com/atom", "http://example.com/atom"},
      {"feeds:https://example.com/x", "https://example.com/x"},
      {"feed:example.com/rss", "http://example.com/rss"},
      {"feeds:example.com/rss", "https://example.com/rss"},
      {"http://example.com/feed", "http://example.com/feed"},
      {"https://feedburner.com/x", "https://feedburner.com/x"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FeedLinkToHttp(c.in), c.out) << c.in;
}

TEST(HandoffFile, LongTitlesAreCutToAThousandCharacters) {
  TempHome home;
  // Ten megabytes of title, in characters of one and of three bytes.
  for (const std::string& unit : {std::string("a"), std::string("新")}) {
    std::string title;
    for (size_t i = 0; i < 10 * 1000 * 1000 / unit.size(); ++i) title += unit;
    ASSERT_TRUE(WriteHandoffFile({title, "http://example.com/rss", HandoffKindLink}));
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += unit;
    EXPECT_EQ(ReadAll(HandoffFilePath()), expected + "\r\nhttp://example.com/rss\r\n1\r\n");
    // A file written by someone else is cut when read.
    WriteAll(HandoffFilePath(), title + "\r\nhttp://example.com/rss\r\n1\r\n");
    HandoffRecord r;
    ASSERT_TRUE(ReadHandoffFile(r));
    EXPECT_EQ(r.title, expected);
  }
}

TEST(HandoffFile, OnlyWebAddressesMayBeHandedOver) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"http://example.com/rss.xml", true},
      {"HTTPS://example.com/atom", true},
      {"feed://example.com/rss.xml", true},
      {"feeds:https://example.com/x", true},
      {"feed:example.com/rss", true},
      {"feed:example.com:8080/rss", true},
      {"feed://example.com:8080/rss", true},
      {"file:///etc/passwd", false},
      {"feed:file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {" javascript:alert(1)", false},
      {"data:text/html,<script>alert(1)</script>", false},
      {"ftp://example.com/rss.xml", false},
      {"pelinor-custom:thing", false},
      {"/home/user/feed.rss", false},
      {"example.com/rss", false},
      {"http:/etc/passwd", false},
      {"http:///etc/passwd", false},
      {"https://", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(HandoffAddressAllowed(c.url), c.allowed) << c.url;
}
