/*
 * Checks how a stored feed file becomes the rows of the item list. A test writes a feed built by
 * Feed and Item, opens it with TRSS20Parser, sets the view flags and passes the parser to
 * FillListView, or to FillListViewFiltered for a title search. Where dates matter, a Zone fixes
 * the local time zone and a fixed now is handed in, so results do not depend on the machine. Date
 * parsing is also tested alone, and titles of real feeds go through normalising and listing up to
 * the text shown.
 */
#include "core/store/ItemSelection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/formats/FeedDate.h"
#include "core/formats/FeedNormalizer.h"
#include "core/formats/HtmlText.h"
#include "core/settings/Settings.h"

namespace {

// Runs with the local zone set to tz (restored afterwards).
struct Zone {
  std::string old;
  // Tells an unset TZ from an empty one: old is empty in both cases, but the first has to be
  // removed again and the second set back.
  bool had;
  explicit Zone(const char* tz) {
    const char* o = std::getenv("TZ");
    had = o != nullptr;
    // Copied before setenv, which may invalidate the text that o points to.
    if (had) old = o;
    setenv("TZ", tz, 1);
    // setenv changes only the environment; tzset makes the C library take the zone over, which
    // localtime_r, for one, need not do by itself.
    tzset();
  }
  ~Zone() {
    if (had)
      setenv("TZ", old.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
};

// Builds an absolute time from UTC fields. timegm ignores the local zone, so the result is the
// same under any Zone, where mktime would shift it. tm counts years from 1900 and months from 0:
// May 2024 becomes 124 and 4.
std::time_t Utc(int y, int mo, int d, int h, int mi, int s) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return timegm(&t);
}

// Makes an item in the stored style, where wrapped texts end in a space: the title "t" is read
// back as "t ". extra is raw XML placed after the author, so a test can add marks, dates or links.
std::string Item(const std::string& title, const std::string& extra) {
  return "<item>\r\n<title><![CDATA[" + title + " ]]></title>\r\n<description><![CDATA[desc of " + title +
         " ]]></description>\r\n<author><![CDATA[au ]]></author>" + extra + "\r\n</item>\r\n";
}

std::string Feed(const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<rss version=\"2.0\">\r\n<channel>\r\n<title><![CDATA[Chan "
         "]]></title>\r\n" +
         items + "</channel>\r\n</rss>\r\n";
}

// Joins title and icon into one text per row. The space between them is the stored title's own:
// "unread " with icon 0 gives "unread 0".
std::vector<std::string> Titles(const std::vector<ItemListRow>& rows) {
  std::vector<std::string> t;
  for (const ItemListRow& r : rows) t.push_back(r.item.title + std::to_string(r.icon));
  return t;
}

}  // namespace

TEST(ItemSelection, ViewsSelectByReadAndHidden) {
  TempHome home;
  Zone zone("UTC");
  // The item called future is dated exactly 24 hours after this moment.
  std::time_t now = Utc(2024, 5, 1, 12, 0, 0);
  std::string path = home.data() + "feeds/v.xml";
  WriteAll(path, Feed(Item("unread", "") + Item("read", "<read>Y</read>") + Item("hidden", "<hide>y</hide>") +
                      Item("hiddenRead", "<hide>Y</hide><read>y</read>") + Item("odd", "<read>maybe</read>") +
                      Item("oddHidden", "<read>maybe</read><hide>Y</hide>") + Item("empty", "<read></read>") +
                      Item("future", "<pubDate>Thu, 02 May 2024 12:00:00 GMT</pubDate><hide>N</hide>")));
  // The rows come in file order. An item whose read value is "maybe" is in no view, not even
  // VIEW_ALL, unless it is hidden, and then it has icon 1. An empty read element counts as unread.
  // The future item says hide N but is listed with the hidden ones, because its date decides.
  struct Case {
    int flags;
    std::vector<std::string> titles;
  } cases[] = {
      {VIEW_DEFAULT, {"unread 0", "read 1", "empty 0"}},
      {VIEW_DEFAULT | VIEW_HIDDEN,
       {"unread 0", "read 1", "hidden 0", "hiddenRead 1", "oddHidden 1", "empty 0", "future 0"}},
      {VIEW_UNREAD, {"unread 0", "empty 0"}},
      {VIEW_READ, {"read 1"}},
      {VIEW_HIDDEN, {"hidden 0", "hiddenRead 1", "oddHidden 1", "future 0"}},
      {VIEW_ALL, {"unread 0", "read 1", "hidden 0", "hiddenRead 1", "oddHidden 1", "empty 0", "future 0"}},
  };
  for (const Case& c : cases) {
    // A new parser for each case, so no flags or loaded content carry over from the one before.
    TRSS20Parser p(path);
    p.SetViewFlags(c.flags);
    ItemListResult r = FillListView(p, now).value();
    EXPECT_EQ(r.channel.title, "Chan ");
    EXPECT_EQ(Titles(r.rows), c.titles) << std::hex << c.flags;
    for (const ItemListRow& row : r.rows) {
      // The list leaves the description out although the file has one; the author is still filled
      // in.
      EXPECT_EQ(row.item.description, "");
      EXPECT_EQ(row.item.author, "au ");
    }
  }
}

TEST(ItemSelection, DefaultViewFollowsTheSetting) {
  EXPECT_EQ(DefaultViewFlags("N"), VIEW_DEFAULT);
  EXPECT_EQ(DefaultViewFlags("n"), VIEW_DEFAULT);
  // Hidden items are left out for N in either case; an unset value shows them, as Y does.
  EXPECT_EQ(DefaultViewFlags(""), VIEW_DEFAULT | VIEW_HIDDEN);
  EXPECT_EQ(DefaultViewFlags("Y"), VIEW_DEFAULT | VIEW_HIDDEN);
}

TEST(ItemSelection, RecordFields) {
  TempHome home;
  std::string path = home.data() + "feeds/f.xml";
  WriteAll(path, Feed(Item("t",
                           "<link><![CDATA[http://l ]]></link><comments><![CDATA[c ]]></comments>"
                           "<enclosure url=\"e.mp3\" length=\"12\" type=\"audio/mpeg\"/>"
                           "<guid isPermaLink=\"false\">g1</guid><category domain=\"d\"><![CDATA[cat ]]></category>"
                           "<source url=\"http://s\">src</source>")));
  TRSS20Parser p(path);
  p.SetViewFlags(VIEW_ALL);
  ItemListResult r = FillListView(p).value();
  ASSERT_EQ(r.rows.size(), 1u);
  const RSS20_ItemStruct& i = r.rows[0].item;
  // The space before the end of a CDATA section is part of the value and is not trimmed; texts
  // written without it, such as the guid, come back bare.
  EXPECT_EQ(i.link, "http://l ");
  EXPECT_EQ(i.comments, "c ");
  EXPECT_EQ(i.enclosure.url, "e.mp3");
  EXPECT_EQ(i.enclosure.length, "12");
  EXPECT_EQ(i.enclosure.type, "audio/mpeg");
  EXPECT_EQ(i.guid.value, "g1");
  EXPECT_EQ(i.guid.isPermaLink, "false");
  EXPECT_EQ(i.category.value, "cat ");
  EXPECT_EQ(i.category.domain, "d");
  EXPECT_EQ(i.source.value, "src");
  EXPECT_EQ(i.source.url, "http://s");
  // The item has neither a read nor a hide element: both are reported as N, while the missing date
  // stays empty.
  EXPECT_EQ(i.read, "N");
  EXPECT_EQ(i.hide, "N");
  EXPECT_EQ(i.pubDate, "");
}

TEST(ItemSelection, DatesShowInLocalTimeAndTheFutureIsDecidedOnTheAbsoluteTime) {
  TempHome home;
  Zone zone("Asia/Shanghai");  // UTC+8 all year
  // 05:00 UTC (13:00 here): an item stamped 12:00 +0800 (04:00 UTC) is an hour old.
  std::time_t now = Utc(2003, 6, 10, 5, 0, 0);
  // Worked example: 01:30 EDT is 05:30 UTC, shown as 13:30 here and half an hour ahead of now, so
  // hidden. A date without a zone is local time, which makes 13:00:01 one second too late. Seconds
  // are cut from the display, not rounded: 12:59:59 shows as 12:59. Text that is no date is shown
  // as now and is not hidden.
  struct Case {
    std::string pubDate, shown;
    bool hidden;
  } cases[] = {
      {"Tue, 10 Jun 2003 04:00:00 GMT", "2003-06-10 12:00", false},
      {"Tue, 10 Jun 2003 12:00:00 +0800", "2003-06-10 12:00", false},
      {"Tue, 10 Jun 2003 01:30:00 EDT", "2003-06-10 13:30", true},
      {"10 Jun 2003 04:00 GMT", "2003-06-10 12:00", false},
      {"2003-06-10 12:59:59", "2003-06-10 12:59", false},
      {"2003/06/10 13:00:01", "2003-06-10 13:00", true},
      {"2003-06-10T13:30:00+08:00", "2003-06-10 13:30", true},
      {"2003-06-10T03:00:00Z", "2003-06-10 11:00", false},
      {"Wed, 11 Jun 2003 00:00:00 GMT", "2003-06-11 08:00", true},
      {"not a date", "2003-06-10 13:00", false},
      {"2003/6/9", "2003-06-09 00:00", false},
      {"2003/6/9 8:05", "2003-06-09 08:05", false},
      {"2003\xE5\xB9\xB4"
       "6\xE6\x9C\x88"
       "9\xE6\x97\xA5 08:05",
       "2003-06-09 08:05", false},
      {"2003-06-10 04:00:00 +0000", "2003-06-10 12:00", false},
      {"2003-06-10 04:00:00 GMT", "2003-06-10 12:00", false},
  };
  for (const Case& c : cases) {
    std::string path = home.data() + "feeds/d.xml";
    WriteAll(path, Feed(Item("t", "<pubDate>" + c.pubDate + "</pubDate>")));
    TRSS20Parser p(path);
    p.SetViewFlags(VIEW_ALL);
    ItemListResult r = FillListView(p, now).value();
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].item.pubDate, c.shown) << c.pubDate;
    // The file has no hide element, so a Y here comes from the date alone.
    EXPECT_EQ(r.rows[0].item.hide, c.hidden ? "Y" : "N") << c.pubDate;
  }
}

TEST(ItemSelection, RowsCarryTheAbsoluteTimeAndTheDateFormatOfTheSettings) {
  TempHome home;
  Zone zone("Europe/Berlin");
  std::string path = home.data() + "feeds/z.xml";
  // In the feed's own clock texts the order is 12:00, 03:30, 23:45; in absolute
  // time it is 04:00, 03:30, 03:45 UTC.
  WriteAll(path, Feed(Item("east", "<pubDate>Tue, 10 Jun 2003 12:00:00 +0800</pubDate>") +
                      Item("utc", "<pubDate>Tue, 10 Jun 2003 03:30:00 GMT</pubDate>") +
                      Item("west", "<pubDate>Mon, 09 Jun 2003 23:45:00 EDT</pubDate>") + Item("undated", "")));
  TRSS20Parser p(path);
  p.SetViewFlags(VIEW_ALL);
  // Later than all the dates in the feed, so none of them counts as the future.
  std::time_t now = Utc(2003, 6, 11, 0, 0, 0);
  ItemListResult r = FillListView(p, now).value();
  ASSERT_EQ(r.rows.size(), 4u);
  EXPECT_EQ(r.rows[0].instant, Utc(2003, 6, 10, 4, 0, 0));
  EXPECT_EQ(r.rows[1].instant, Utc(2003, 6, 10, 3, 30, 0));
  EXPECT_EQ(r.rows[2].instant, Utc(2003, 6, 10, 3, 45, 0));
  // A row without a date has the instant 0, which keeps it apart from the dated ones.
  EXPECT_EQ(r.rows[3].instant, 0);
  // Berlin is at UTC+2 in June.
  EXPECT_EQ(r.rows[2].item.pubDate, "2003-06-10 05:45");
  // Text in single quotes is copied literally. The same parser is used again, so the format must
  // be looked up on each fill: 04:00 UTC becomes 06:00:00 in Berlin.
  Unwrap(StoreSettingValue(MainSetting, DateFormatKey, "dd.MM.yyyy 'um' HH:mm:ss"));
  r = FillListView(p, now).value();
  EXPECT_EQ(r.rows[0].item.pubDate, "10.06.2003 um 06:00:00");
  EXPECT_EQ(r.rows[3].item.pubDate, "");
}

TEST(ItemSelection, EastOfUsIsNotTheFuture) {
  TempHome home;
  Zone zone("America/New_York");
  // 2024-05-01 08:00 in New York is 12:00 UTC; Beijing is at 20:00.
  std::time_t now = Utc(2024, 5, 1, 12, 0, 0);
  std::string path = home.data() + "feeds/e.xml";
  // 19:55 at +0800 is 11:55 UTC, five minutes before now. Compared as bare clock text with New
  // York's 08:00 it would look almost twelve hours ahead, and the default view would drop it.
  WriteAll(path, Feed(Item("fresh", "<pubDate>Wed, 01 May 2024 19:55:00 +0800</pubDate>")));
  TRSS20Parser p(path);
  p.SetViewFlags(VIEW_DEFAULT);
  ItemListResult r = FillListView(p, now).value();
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0].item.pubDate, "2024-05-01 07:55");  // New York's clock
  // A local-form date is local time: 08:30 New York is after 08:00.
  WriteAll(path, Feed(Item("later", "<pubDate>2024-05-01 08:30:00</pubDate>")));
  // 08:30 in New York is 12:30 UTC, half an hour after now. The row is missing because the default
  // view leaves hidden items out.
  EXPECT_TRUE(FillListView(p, now).value().rows.empty());
}

TEST(ItemSelection, SmallAndBadFiles) {
  TempHome home;
  std::string path = home.data() + "feeds/b.xml";
  TRSS20Parser p(path);
  p.SetViewFlags(VIEW_ALL);
  // Missing and tiny files: no rows, nothing to tell.
  for (bool written : {false, true}) {
    // The first round runs without a file, the second with 49 bytes, the largest size that is
    // still passed over in silence.
    if (written) WriteAll(path, std::string(49, 'x'));
    Result<ItemListResult> r = FillListView(p);
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_TRUE(r.value().rows.empty());
  }
  // One byte more and the content is parsed, so the same junk is now reported as an error.
  WriteAll(path, std::string(50, 'x'));
  Result<ItemListResult> bad = FillListView(p);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.reason().rfind("The RSS file format isn't correct!", 0), 0u) << bad.reason();
  // The sentence is 34 characters long, so this looks at what follows it. Here that is no line
  // break, whereas FillListViewFiltered goes on with a new line and "Get Items.".
  EXPECT_NE(bad.reason().substr(34, 1), "\n");
  Result<std::vector<ItemListRow>> filtered = FillListViewFiltered(p, "");
  ASSERT_FALSE(filtered.ok());
  EXPECT_EQ(filtered.reason().rfind("The RSS file format isn't correct!\nGet Items.", 0), 0u) << filtered.reason();
  // No channel: the list stays as it was, and there is nothing to tell.
  WriteAll(path, "<?xml version=\"1.0\"?>\r\n<rss><Channel><item><title>t</title></item></Channel></rss>\r\n");
  filtered = FillListViewFiltered(p, "");
  ASSERT_FALSE(filtered.ok());
  // A failure with an empty reason means that the caller keeps its rows and shows no message;
  // FillListView gives a success without rows for the same file.
  EXPECT_EQ(filtered.reason(), "");
  Result<ItemListResult> none = FillListView(p);
  ASSERT_TRUE(none.ok()) << none.reason();
  EXPECT_TRUE(none.value().rows.empty());
  EXPECT_FALSE(FileExists(home.data() + "msg.dat"));
}

TEST(ItemSelection, FilterIsACaseSensitiveTitleSearch) {
  TempHome home;
  std::string path = home.data() + "feeds/f.xml";
  WriteAll(path, Feed(Item("Linux news", "") + Item("linux tips", "<read>Y</read>") + Item("Other", "")));
  TRSS20Parser p(path);
  p.SetViewFlags(VIEW_DEFAULT);
  auto rows = FillListViewFiltered(p, "linux");
  ASSERT_TRUE(rows.ok()) << rows.reason();
  // "Linux news" differs only in the case of its first letter and must not match.
  EXPECT_EQ(Titles(rows.value()), std::vector<std::string>{"linux tips 1"});
  // Unlike FillListView, the filtered list carries the descriptions.
  EXPECT_EQ(rows.value()[0].item.description, "desc of linux tips ");
  rows = FillListViewFiltered(p, "LINUX");
  ASSERT_TRUE(rows.ok()) << rows.reason();
  // A search that matches nothing is a success with no rows, not a failure.
  EXPECT_TRUE(rows.value().empty());
  rows = FillListViewFiltered(p, "");
  ASSERT_TRUE(rows.ok()) << rows.reason();
  EXPECT_EQ(rows.value().size(), 3u);
}

TEST(FeedDate, RejectsWhatIsNotADate) {
  FeedDate d;
  // The samples fail on different parts: no date at all, a month of 13, 30 February, day 32, an
  // unknown month name, hour 25 and a zone of two digits.
  for (const char* bad : {"", "yesterday", "2024-13-01", "2024-02-30 10:00:00", "Mon, 32 Jan 2024 10:00:00 GMT",
                          "Mon, 01 Foo 2024 10:00:00 GMT", "2024-01-01 25:00:00", "Mon, 01 Jan 2024 10:00:00 +99"})
    EXPECT_FALSE(ParseFeedDate(bad, d)) << bad;
  // The year 95 is read as 1995. FormatFeedDate gives the feed's own clock, 10:00, while instant
  // is absolute: at -0130 that is 11:30 UTC.
  ASSERT_TRUE(ParseFeedDate("Sun, 1 Jan 95 10:00 -0130", d));
  EXPECT_EQ(FormatFeedDate(d), "1995-01-01 10:00:00");
  EXPECT_EQ(d.instant, Utc(1995, 1, 1, 11, 30, 0));
}

// Titles of real feeds, stored as the update stores them and listed: what every
// place that shows a title gets from ItemTitleText is what the reader shows.
TEST(ItemSelection, CorpusTitlesWithReferencesReadClean) {
  std::string folder = CorpusFolder();
  if (folder.empty()) GTEST_SKIP() << "corpus absent";
  struct Case {
    const char* file;
    const char* contains;  // picks the row
    const char* shown;
  } cases[] = {
      {"feeds/Ranchero-Software+NetNewsWire/macworld.rss", "tvOS 11",
       "Apple TV 4K and tvOS 11: Everything you need to know about Apple's digital media streamer"},
      {"feeds/Ranchero-Software+NetNewsWire/macworld.rss", "Security firm",
       "Face ID on the iPhone X: Security firm fools Face ID with mask, but it's not as easy as it sounds"},
      {"feeds/rbren+rss-parser/giantbomb-podcast.rss", "Bombcast 595",
       "Giant Bombcast 595: It's Always the Cute Monks"},
      {"feeds/KDE+syndication/rss2/linux_org_ru.xml", "EASY-DEBIAN",
       "Maemo - \"EASY-DEBIAN\" \xD1\x82\xD0\xB5\xD0\xBF\xD0\xB5\xD1\x80\xD1\x8C \xD0\xB4\xD0\xBE\xD1\x81\xD1\x82"
       "\xD1\x83\xD0\xBF\xD0\xB5\xD0\xBD \xD0\xB8\xD0\xB7 Extras Repository"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempHome home;
    std::string path = home.data() + "feeds/c.xml";
    WriteAll(path, ReadAll(folder + c.file));
    // Has to run before the parser reads the file, so that the titles are in the form an update
    // stores.
    ASSERT_TRUE(NormalizeFeedFile(path));
    TRSS20Parser parser(path);
    parser.SetViewFlags(VIEW_ALL);
    std::vector<std::string> shown;
    const ItemListResult list = FillListView(parser).value();
    for (const ItemListRow& r : list.rows) {
      // The search runs on the stored title, references included, so the sample words have to be
      // free of characters that may be written as references.
      if (r.item.title.find(c.contains) == std::string::npos) continue;
      shown.push_back(ItemTitleText(r.item.title));
      // The stored title keeps its references: it is the item's identity.
      EXPECT_NE(r.item.title.find('&'), std::string::npos) << r.item.title;
    }
    // Comparing the whole list also demands that exactly one row matched.
    EXPECT_EQ(shown, std::vector<std::string>{c.shown});
  }
}
