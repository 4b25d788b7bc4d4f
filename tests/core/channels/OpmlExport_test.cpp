/*
 * Compares exported OPML with literal text, first for a flat channel list and then for a tree of
 * folders, and checks the date writer against three time zones. Line ends, tabs and attribute
 * order are part of the expected strings, so a change in layout fails here even if the XML stays
 * equivalent.
 */
#include "core/channels/OpmlExport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

TEST(OpmlExport, ExactLinesOfAnEmptyExport) {
  OpmlExportHead head{"T", "2026-12-14 10:00:00", "A", "a@b", "D", "https://site/"};
  EXPECT_EQ(OpmlExportText(head, {}),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<opml version=\"1.0\">\r\n<head>\r\n"
            "\t<title>T</title>\r\n\t<dateCreated>2026-12-14 10:00:00</dateCreated>\r\n"
            "\t<ownerName>A</ownerName>\r\n\t<ownerEmail>a@b</ownerEmail>\r\n\t<description>D</description>\r\n"
            "\t<createdBy>Torvane studio software</createdBy>\r\n\t<link>https://site/</link>\r\n</head>\r\n"
            "<body>\r\n</body>\r\n</opml>\r\n");
}

TEST(OpmlExport, ChannelLinesEscapeEveryValueOnce) {
  OpmlExportHead head{"A & B", "d", "<me>", "\"q\"", "line1\nline2", "l"};
  // A blank title or description falls back to the name, while a blank htmlUrl is written as an
  // empty attribute. Values count as raw text: the "&amp;amp;" expected below comes from an
  // address that already holds "&amp;amp;".
  std::string out = OpmlExportText(head, {{"Tom & Jerry", "", "http://x/?a=1&amp;b=2", "", "say \"hi\""},
                                          {"新闻", "标题", "http://y/", "http://y/", ""},
                                          {"bad\x01name", "", "u", "", ""}});
  EXPECT_NE(out.find("\t<title>A &amp; B</title>\r\n"), std::string::npos);
  EXPECT_NE(out.find("\t<ownerName>&lt;me&gt;</ownerName>"), std::string::npos);
  EXPECT_NE(out.find("\t<description>line1\r\nline2</description>"), std::string::npos);
  EXPECT_NE(out.find("\t<outline text=\"Tom &amp; Jerry\" title=\"Tom &amp; Jerry\" type=\"rss\" "
                     "xmlUrl=\"http://x/?a=1&amp;amp;b=2\" htmlUrl=\"\" description=\"say &quot;hi&quot;\"/>\r\n"),
            std::string::npos);
  EXPECT_NE(out.find("\t<outline text=\"新闻\" title=\"标题\" type=\"rss\" xmlUrl=\"http://y/\" htmlUrl=\"http://y/\" "
                     "description=\"新闻\"/>\r\n"),
            std::string::npos);
  // XML 1.0 has no way to hold the control byte \x01, so it is dropped and the rest of the name is
  // kept.
  EXPECT_NE(out.find("text=\"badname\""), std::string::npos);
  EXPECT_NE(out.rfind("</body>\r\n</opml>\r\n"), std::string::npos);
  EXPECT_NE(out.substr(0, 3), "\xEF\xBB\xBF");
}

TEST(OpmlExport, DatesAsRfc822WithTheLocalOffset) {
  struct Case {
    const char* tz;
    std::time_t when;
    const char* text;
  };
  const char* old = std::getenv("TZ");
  // Copied at once, because setenv may invalidate the pointer getenv returned.
  std::string saved = old ? old : "";
  // POSIX TZ offsets count westwards, so "CST-8" lies east of UTC and prints as +0800.
  for (const Case& c : {Case{"UTC0", 0, "Thu, 01 Jan 1970 00:00:00 +0000"},
                        Case{"CST-8", 1781481600, "Mon, 15 Jun 2026 08:00:00 +0800"},
                        Case{"NST+3:30", 1781481600, "Sun, 14 Jun 2026 20:30:00 -0330"}}) {
    setenv("TZ", c.tz, 1);
    tzset();
    EXPECT_EQ(Rfc822Date(c.when), c.text) << c.tz;
  }
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(OpmlExport, FoldersNestAndEmptyOnesAreLeftOut) {
  OpmlExportHead head{"T", "d", "", "", "D", "L"};
  // "Only empty" holds just "Deeper", which has no address, so both vanish, as does "Empty" beside
  // the channel "c".
  std::vector<OpmlExportNode> top = {
      {{"A & B", "", "", "", ""}, {{{"c", "", "http://c/", "", ""}, {}}, {{"Empty", "", "", "", ""}, {}}}},
      {{"Only empty", "", "", "", ""}, {{{"Deeper", "", "", "", ""}, {}}}},
  };
  std::string out = OpmlExportTreeText(head, top);
  EXPECT_NE(
      out.find("<body>\r\n\t<outline text=\"A &amp; B\" title=\"A &amp; B\">\r\n\t\t<outline text=\"c\" title=\"c\" "
               "type=\"rss\" xmlUrl=\"http://c/\" htmlUrl=\"\" description=\"c\"/>\r\n\t</outline>\r\n</body>"),
      std::string::npos)
      << out;
  EXPECT_EQ(out.find("owner"), std::string::npos);
}
