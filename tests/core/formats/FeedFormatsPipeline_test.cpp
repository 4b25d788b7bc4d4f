// Feeds of other formats go through the same stages as RSS 2.0 ones: the
// normaliser, the stored file, the item list and the per-item marks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/formats/FeedFormats.h"
#include "core/formats/FeedNormalizer.h"
#include "core/formats/Rss20parser.h"
#include "core/store/ItemSelection.h"
#include "core/store/LocalFeedFile.h"

namespace {

// One fixture with the values its channel and first item must show after the whole chain. An empty
// date skips the date check, while an empty author is still compared and means that no author is
// shown.
struct Expected {
  const char* fixture;
  const char* channelTitle;
  size_t items;
  // The first item as the list shows it (titles keep the normaliser's trailing
  // space; dates in local time, UTC here).
  const char* title;
  const char* link;
  const char* date;
  const char* author;
};

const Expected kCases[] = {
    {"atom10-xmlbase.xml", "Caf\xC3\xA9 Notes ", 3, "Release 2.0 & more ", "http://example.org/archive/posts/2 ",
     "2024-03-05 04:15", "Ann Author "},
    {"atom03-big5.xml", "旅行日記 & 照片 ", 2, "第一篇：台北 ", "http://diary.example.com.tw/2005/10/entry-one.html ",
     "2005-10-20 09:06", "小明 "},
    {"rss10-gb2312.xml", "技术博客 ", 2, "第二篇：编码 ", "http://blog.example.cn/archives/2.html ", "2006-05-02 02:20",
     "张三 "},
    {"rss090-rdf.xml", "Ticker News ", 2, "Größere Speicher für alle ", "http://ticker.example.de/news/meldung/101 ",
     "", ""},
    {"rss091-latin1.xml", "Linux-Nachrichten f\xC3\xBCr Entwickler ", 2,
     "Kernel-Ver\xC3\xB6"
     "ffentlichung ",
     "http://news.example.de/artikel/1.html ", "", ""},
    {"jsonfeed-1.1.json", "Micro & Macro ", 2, "Second post ", "https://micro.example.com/2024/03/05/second ",
     "2024-03-05 18:00", "Writer One "},
};

}  // namespace

// Each fixture is written as a fresh download, normalised in place, moved into the stored file,
// listed, and then marked read. A failure in an early stage ends the test, since the later checks
// need its file.
TEST(FeedFormatsPipeline, OtherFormatsOpenInTheListAndTakeMarks) {
  TempHome home;
  // The list shows local time, so the zone is fixed before any date is formatted: the Atom item
  // published at 23:15 -0500 on 4 March is expected as 2024-03-05 04:15.
  setenv("TZ", "UTC", 1);
  tzset();
  const std::time_t now = 1900000000;  // 2030: no fixture item lies in the future
  for (const Expected& e : kCases) {
    SCOPED_TRACE(e.fixture);
    std::string download = FeedsFolder() + "{LID}.xml_";
    std::string stored = FeedsFolder() + "{LID}.xml";
    // The cases share one pair of paths. Without this the previous fixture's stored file would
    // take part in the replacement and its counts.
    RemoveFile(stored);
    WriteAll(download, ReadAll(FixturePath(std::string("formats/") + e.fixture)));
    ASSERT_TRUE(NormalizeFeedFile(download));
    FeedReplaceResult r = ReplaceStoredFeed(stored, download);
    ASSERT_EQ(r.outcome, FeedReplaceResult::Replaced) << r.error;
    // Nothing was stored before, so every item counts as new and unread.
    EXPECT_EQ(r.allinfo, static_cast<int>(e.items));
    EXPECT_EQ(r.unreadinfo, static_cast<int>(e.items));

    XML_Info root = ReadRootInfo(stored).value();
    EXPECT_EQ(root.version, 2.0);
    EXPECT_EQ(root.type, "RSS");
    TRSS20Parser parser(stored);
    EXPECT_EQ(parser.ReadChannel().value().title, e.channelTitle);
    parser.SetViewFlags(VIEW_ALL);
    ItemListResult list = FillListView(parser, now).value();
    EXPECT_EQ(list.channel.title, e.channelTitle);
    ASSERT_EQ(list.rows.size(), e.items);
    const RSS20_ItemStruct& first = list.rows[0].item;
    EXPECT_EQ(first.title, e.title);
    EXPECT_EQ(first.link, e.link);
    if (*e.date) {
      EXPECT_EQ(first.pubDate, e.date);
    }
    EXPECT_EQ(first.author, e.author);
    // Icon 0 stands for an unread row and 1 for a read one, as the check after marking shows.
    EXPECT_EQ(list.rows[0].icon, 0);

    // Marked read through its stored title, counted and listed as read.
    ASSERT_TRUE(SetItemField(stored, first.title, "read", "Y"));
    EXPECT_EQ(GetItemField(stored, first.title, "read"), "Y");
    // With true only unread items are counted, so three items with one marked leave two.
    EXPECT_EQ(CountItems(stored, true), static_cast<int>(e.items) - 1);
    // A new parser is opened after the mark is written, so the row cannot come from what the first
    // one had read.
    TRSS20Parser again(stored);
    again.SetViewFlags(VIEW_ALL);
    EXPECT_EQ(FillListView(again, now).value().rows[0].icon, 1);
  }
}

TEST(FeedFormatsPipeline, AnUnchangedAtomFeedKeepsTheStoredFileAndItsMarks) {
  TempHome home;
  std::string download = FeedsFolder() + "{LID}.xml_";
  std::string stored = FeedsFolder() + "{LID}.xml";
  std::string atom = ReadAll(FixturePath("formats/atom10-xmlbase.xml"));
  WriteAll(download, atom);
  ASSERT_TRUE(NormalizeFeedFile(download));
  ASSERT_EQ(ReplaceStoredFeed(stored, download).outcome, FeedReplaceResult::Replaced);
  // The mark exists only in the stored file, not in the download, so a needless replacement would
  // show up in the byte comparison below. The title includes the trailing space it is stored with.
  ASSERT_TRUE(SetItemField(stored, "Release 2.0 & more ", "read", "Y"));
  std::string before = ReadAll(stored);

  // The same feed again: its converted lastBuildDate is the same text.
  WriteAll(download, atom);
  ASSERT_TRUE(NormalizeFeedFile(download));
  EXPECT_TRUE(FeedUnchanged(stored, download));
  EXPECT_EQ(ReplaceStoredFeed(stored, download).outcome, FeedReplaceResult::Unchanged);
  EXPECT_EQ(ReadAll(stored), before);
  // The download is removed even when nothing was replaced.
  EXPECT_FALSE(FileExists(download));

  // A newer feed replaces it.
  std::string newer = atom;
  // 25 is the length of the timestamp, and the new one is just as long, so the feed differs by one
  // day in this date and nowhere else.
  newer.replace(newer.find("2024-03-05T09:30:00+01:00"), 25, "2024-03-06T09:30:00+01:00");
  WriteAll(download, newer);
  ASSERT_TRUE(NormalizeFeedFile(download));
  EXPECT_FALSE(FeedUnchanged(stored, download));
}
