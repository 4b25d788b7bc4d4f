/*
 * Runs keyword watches from feed to stored result: feeds are written to a temporary feeds folder
 * and searched, then matched items are read back from the watch's .wah file and the counts from
 * the extended file. SearchFileForWatch takes one watch and one feed, SearchWatch takes one watch
 * over the feeds folder, and SearchWatchesInFile takes one feed and the watches listed in the
 * extended file. FindWatchMatches and StoreWatchFinds do that last search in two steps. Counts can
 * be read back from the extended file only for a watch that WriteExtended has put there.
 */
#include "core/extended/Watch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/Encoding.h"
#include "core/base/FileIo.h"
#include "core/base/Log.h"
#include "core/base/Paths.h"
#include "core/channels/OpmlFile.h"
#include "core/xml/BrokenFile.h"
#include "core/xml/XmlFile.h"

namespace {
// Builds the record in memory only; the extended file knows nothing of it until WriteExtended
// lists a watch of the same name. The name serves as text and path alike, so the items land in
// name + ".wah". With the default location "11" a keyword may stand in the title or in the
// description.
EXTENDED_TREE_INFO_STRUCT MakeWatch(const std::string& name, const std::string& keywords,
                                    const std::string& location = "11", const std::string& options = "100") {
  EXTENDED_TREE_INFO_STRUCT w;
  w.text = name;
  w.path = name;
  w.extendedtype = WatchType;
  w.keywords = keywords;
  w.location = location;
  w.options = options;
  return w;
}

// Title and description get a space before the CDATA section closes, and that space survives
// collecting. This is why expected titles below read "Linux a " with a blank at the end.
std::string Item(const std::string& title, const std::string& link, const std::string& description) {
  return "<item><title><![CDATA[" + title + " ]]></title><link>" + link + "</link><description><![CDATA[" +
         description + " ]]></description></item>\n";
}

// The encoding is only written into the declaration; the text itself stays UTF-8. A caller naming
// another encoding has to convert the result with FromUtf8, or the bytes contradict the
// declaration.
std::string Feed(const std::string& items, const std::string& encoding = "UTF-8") {
  return "<?xml version=\"1.0\" encoding=\"" + encoding +
         "\"?>\n<rss version=\"2.0\">\n<channel>\n<title>Feed</title>\n" + items + "</channel>\n</rss>\n";
}

// A file that does not load fails the expectation but the function goes on: pugixml's missing
// nodes are empty, so the list comes back empty. A check for no titles therefore still fails on a
// missing or broken file.
std::vector<std::string> Titles(const std::string& wah) {
  pugi::xml_document doc;
  std::string enc, error;
  EXPECT_TRUE(LoadXmlFile(wah, doc, enc, error)) << error;
  std::vector<std::string> titles;
  for (pugi::xml_node i : doc.child("rss").child("channel").children("item"))
    titles.push_back(NodeText(i.child("title")));
  return titles;
}

// Replaces the whole extended file, so watches from an earlier call are gone unless passed again.
// The outlines go under the second root; the first holds a bin, which a search over the watches
// has to pass by.
void WriteExtended(const std::string& outlines) {
  WriteAll(ExtendedFilePath(),
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Extended version=\"1.0\"><body>"
           "<outline text=\"剪报室\" ExtendedType=\"Stuff\"><outline text=\"Bin\" path=\"Bin\" extendedtype=\"Stuff\"/>"
           "</outline><outline text=\"监视室\" ExtendedType=\"Watch\">" +
               outlines + "</outline></body></Extended>\r\n");
}
}  // namespace

TEST(Watch, CollectsMatchingItemsIntoANewFile) {
  TempHome home;
  std::string feed = FeedsFolder() + "a.xml";
  WriteAll(feed, Feed(Item("Linux 6.0 released", "l1", "kernel news") + Item("Linuxes", "l2", "nothing") +
                      "<item><title>Linux without description</title><link>l3</link></item>\n" +
                      Item("Other", "l4", "about linux today")));
  EXTENDED_TREE_INFO_STRUCT w = MakeWatch("Tux & Co", "Linux");
  // Path and text differ on purpose: the path names the file, Tux.wah, while the text becomes the
  // channel title, with & escaped.
  w.path = "Tux";
  // Two of four items count. "Linuxes" is not the whole word, and the third item has the word in
  // its title but no description element, so it is not collected. "Other" matches through its
  // description, where the lower-case "linux" shows that case is ignored.
  EXPECT_EQ(SearchFileForWatch(feed, w), 2);
  std::string text = ReadAll(ExtendedFolder() + "Tux.wah");
  EXPECT_NE(text.find("\r\n      <title>Tux &amp; Co</title>\r\n"), std::string::npos);
  EXPECT_EQ(Titles(ExtendedFolder() + "Tux.wah"), (std::vector<std::string>{"Linux 6.0 released ", "Other "}));
}

TEST(Watch, NoMatchLeavesTheNewFileEmptyAndMissingFeedsAreSkipped) {
  TempHome home;
  std::string feed = FeedsFolder() + "a.xml";
  WriteAll(feed, Feed(Item("Nothing", "l1", "here")));
  EXTENDED_TREE_INFO_STRUCT w = MakeWatch("W", "absent");
  // The watch file is created even when nothing matches. A missing feed also gives 0 and leaves
  // that file's bytes as they were.
  EXPECT_EQ(SearchFileForWatch(feed, w), 0);
  std::string created = ReadAll(ExtendedFolder() + "W.wah");
  EXPECT_TRUE(Titles(ExtendedFolder() + "W.wah").empty());
  EXPECT_EQ(SearchFileForWatch(FeedsFolder() + "missing.xml", w), 0);
  EXPECT_EQ(ReadAll(ExtendedFolder() + "W.wah"), created);
}

// Feeds stored on one or two lines are searched like longer ones, in their
// declared encoding.
TEST(Watch, FeedsOnOneOrTwoLinesAreSearched) {
  struct Case {
    const char* name;
    std::string utf8;  // the feed text
    const char* encoding;
    const char* keyword;
    std::string title;  // the title collected
  };
  const std::string oneLine =
      "<?xml version=\"1.0\" encoding=\"gb2312\"?><rss version=\"2.0\"><channel><title>频道</title>"
      "<item><title>今日要闻</title><link>g1</link><description>北京消息</description></item>"
      "<item><title>天气</title><link>g2</link><description>晴</description></item></channel></rss>";
  const std::vector<Case> cases = {
      {"gb2312 one line", oneLine, "gb2312", "要闻", "今日要闻"},
      {"gb2312 one line, keyword in description", oneLine, "gb2312", "北京", "今日要闻"},
      {"utf-8 one line without declaration",
       "<rss><channel><item><title>absent</title><description>x</description></item></channel></rss>", "utf-8",
       "absent", "absent"},
      {"two lines",
       "<?xml version=\"1.0\"?>\n<rss><channel><item><title>Two</title><description>d</description>"
       "</item></channel></rss>",
       "utf-8", "two", "Two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    std::string bytes;
    ASSERT_TRUE(FromUtf8(c.utf8, c.encoding, bytes));
    // Guards the premise of the case: the conversion must not move or add a line break. For the
    // one-line feeds both searches give npos.
    ASSERT_EQ(bytes.find('\n'), c.utf8.find('\n'));  // still one (or two) lines
    WriteAll(FeedsFolder() + "short.xml", bytes);
    EXTENDED_TREE_INFO_STRUCT w = MakeWatch("W", c.keyword);
    EXPECT_EQ(SearchFileForWatch(FeedsFolder() + "short.xml", w), 1);
    EXPECT_EQ(Titles(ExtendedFolder() + "W.wah"), (std::vector<std::string>{c.title}));
    // The full search over the feeds folder finds it as well.
    WriteExtended("<outline text=\"V\" path=\"V\" extendedtype=\"Watch\" keywords=\"" + std::string(c.keyword) +
                  "\" location=\"11\" options=\"100\"/>");
    // A second watch name is needed because W.wah already holds the item. V starts without a file,
    // so its count of 1 can only come from this search.
    EXTENDED_TREE_INFO_STRUCT v = MakeWatch("V", c.keyword);
    EXPECT_TRUE(SearchWatch(v));
    EXPECT_EQ(v.allinfo, "1");
  }
}

TEST(Watch, MatchesDecodedTextOfNonUtf8Feeds) {
  TempHome home;
  std::string feed = FeedsFolder() + "gb.xml";
  WriteAll(feed, ReadAll(FixturePath("extended/gb2312-feed.xml")));
  EXTENDED_TREE_INFO_STRUCT w = MakeWatch("中文", "新闻");
  // The keyword is UTF-8 and the feed's bytes are GB2312, so a match is possible only after the
  // feed is decoded. The watch's Chinese name also has to work as a file name.
  EXPECT_EQ(SearchFileForWatch(feed, w), 1);
  EXPECT_EQ(Titles(ExtendedFolder() + "中文.wah"), (std::vector<std::string>{"今日新闻 "}));
  // Big5 as well.
  std::string big5;
  // The declaration says big5, and FromUtf8 then makes the bytes agree with it.
  ASSERT_TRUE(FromUtf8(Feed(Item("臺灣新聞", "b1", "內容"), "big5"), "big5", big5));
  WriteAll(FeedsFolder() + "b5.xml", big5);
  EXTENDED_TREE_INFO_STRUCT t = MakeWatch("台", "新聞");
  EXPECT_EQ(SearchFileForWatch(FeedsFolder() + "b5.xml", t), 1);
}

TEST(Watch, AnItemAlreadyCollectedIsNotAddedAgain) {
  TempHome home;
  std::string feed = FeedsFolder() + "a.xml";
  WriteAll(feed, Feed(Item("Linux one", "l1", "x") + Item("Linux one", "l1", "x")));
  EXTENDED_TREE_INFO_STRUCT w = MakeWatch("W", "linux");
  // The feed holds the same title and link twice, and only one is added. The next search gives 0
  // because the item is already in W.wah, so duplicates are looked for within the feed and in the
  // stored file.
  EXPECT_EQ(SearchFileForWatch(feed, w), 1);
  EXPECT_EQ(SearchFileForWatch(feed, w), 0);
  // Same title, other link: a different item.
  WriteAll(feed, Feed(Item("Linux one", "l2", "x")));
  EXPECT_EQ(SearchFileForWatch(feed, w), 1);
  EXPECT_EQ(Titles(ExtendedFolder() + "W.wah").size(), 2u);
}

TEST(Watch, UnsafePathFromTheFileWritesNothing) {
  TempHome home;
  std::string feed = FeedsFolder() + "a.xml";
  WriteAll(feed, Feed(Item("Linux", "l1", "x")));
  EXTENDED_TREE_INFO_STRUCT w = MakeWatch("W", "linux");
  w.path = "../../escape";
  // -1 means the search was refused because of the path, distinct from 0 for a search that added
  // nothing.
  EXPECT_EQ(SearchFileForWatch(feed, w), -1);
  EXPECT_FALSE(FileExists(ExtendedFolder() + "../../escape.wah"));
}

TEST(Watch, SearchWatchRunsOverTheFeedsFolderAndStoresCounts) {
  TempHome home;
  WriteExtended(
      "<outline text=\"W\" path=\"W\" extendedtype=\"Watch\" keywords=\"linux\" location=\"11\" options=\"100\"/>");
  WriteAll(FeedsFolder() + "a.xml", Feed(Item("Linux a", "a", "x")));
  WriteAll(FeedsFolder() + "b.xml", Feed(Item("Linux b", "b", "x") + Item("Other", "o", "x")));
  WriteAll(FeedsFolder() + "c.xml", "<rss>linux</rss>");  // under 50 bytes
  // The name ends in .xml_ and not .xml, so the folder search passes it by although its item would
  // match.
  WriteAll(FeedsFolder() + "d.xml_", Feed(Item("Linux d", "d", "x")));
  EXTENDED_TREE_INFO_STRUCT w = MakeWatch("W", "linux");
  std::vector<std::string> seen;
  // The callback gets the bare file name without its folder, and its result decides whether the
  // search goes on. Files that are passed over are not reported, so c.xml and d.xml_ do not appear
  // in `seen`.
  EXPECT_TRUE(SearchWatch(w, [&](const std::string& name) {
    seen.push_back(name);
    return true;
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"a.xml", "b.xml"}));
  EXPECT_EQ(w.allinfo, "2");
  EXPECT_EQ(w.unreadinfo, "2");
  // The counts must reach two places: the record passed in, checked above, and the outline in the
  // extended file.
  EXPECT_EQ(Unwrap(GetOutlineAttr(ExtendedFilePath(), WatchOutlinePath("W"), "allinfo")), "2");
  EXPECT_EQ(Unwrap(GetOutlineAttr(ExtendedFilePath(), WatchOutlinePath("W"), "unreadinfo")), "2");
  // Stopping after the first file.
  std::remove((ExtendedFolder() + "W.wah").c_str());
  // A callback returning false ends the search and makes the result false, but the counts of what
  // was collected by then are still set. The watch file had to be removed first: with its two old
  // items the count would stay at 2.
  EXPECT_FALSE(SearchWatch(w, [](const std::string&) { return false; }));
  EXPECT_EQ(w.allinfo, "1");
}

TEST(Watch, CountsTheExtendedFileCannotTakeAreLoggedAndReturned) {
  TempHome home;
  WriteExtended(
      "<outline text=\"A\" path=\"A\" extendedtype=\"Watch\" keywords=\"alpha\" location=\"11\" options=\"100\"/>");
  std::string feed = FeedsFolder() + "f.xml";
  WriteAll(feed, Feed(Item("alpha", "1", "x")));
  const std::string before = ReadAll(ExtendedFilePath());
  // The temporary file every save writes first cannot be made.
  ASSERT_TRUE(MakeFolders(ExtendedFilePath() + TempFileSuffix()));
  std::vector<std::string> warnings;
  // The sink holds a reference to the local `warnings`, so it must not outlive this test.
  SetLogSink([&](LogLevel level, const std::string& area, const std::string& message) {
    if (level == LogLevel::Warning && area == "files") warnings.push_back(message);
  });
  std::vector<EXTENDED_TREE_INFO_STRUCT> done = SearchWatchesInFile(feed);
  // The sink is taken off before the first ASSERT that follows, since a failing ASSERT returns at
  // once and would leave it pointing at a destroyed vector.
  SetLogSink({});
  // The record returned carries the new counts although saving them failed; only the file keeps
  // the old ones.
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].allinfo, "1");
  EXPECT_EQ(done[0].unreadinfo, "1");
  EXPECT_EQ(ReadAll(ExtendedFilePath()), before);
  ASSERT_EQ(warnings.size(), 1u);
  // rfind with position 0 is a prefix test: the message has to begin with the path of the file
  // that could not be written.
  EXPECT_EQ(warnings[0].rfind(ExtendedFilePath(), 0), 0u) << warnings[0];
}

TEST(Watch, SearchWatchesInFileRunsEveryWatch) {
  TempHome home;
  WriteExtended(
      "<outline text=\"A\" path=\"A\" extendedtype=\"Watch\" keywords=\"alpha\" location=\"11\" options=\"100\"/>"
      "<outline text=\"B\" path=\"B\" extendedtype=\"Watch\" keywords=\"beta,gamma\" location=\"01\" options=\"001\"/>"
      "<outline text=\"NoPath\" extendedtype=\"Watch\" keywords=\"alpha\" location=\"11\"/>");
  std::string feed = FeedsFolder() + "f.xml";
  WriteAll(feed, Feed(Item("alpha", "1", "beta gamma") + Item("beta", "2", "gamma")));
  std::vector<EXTENDED_TREE_INFO_STRUCT> done = SearchWatchesInFile(feed);
  // Three watches are listed but two come back, since the one without a path has no file to
  // collect into.
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].text, "A");
  EXPECT_EQ(done[0].allinfo, "1");
  // B looks only in the description and needs both words. The first item has "beta gamma" there;
  // the second has "beta" in its title and only "gamma" in its description, so it does not count.
  EXPECT_EQ(done[1].text, "B");
  EXPECT_EQ(done[1].allinfo, "1");  // all words in the description: only the first item
  EXPECT_EQ(Unwrap(GetOutlineAttr(ExtendedFilePath(), WatchOutlinePath("B"), "allinfo")), "1");
  // A second changed download with the same items adds nothing.
  done = SearchWatchesInFile(feed);
  // allinfo is the total held in the watch file, not the number just added, so it stays 1 and does
  // not drop to 0.
  EXPECT_EQ(done[0].allinfo, "1");
  // A malformed extended file: set aside for the built-in one, which has no
  // watches; nothing is thrown.
  WriteAll(ExtendedFilePath(), "<Extended>");
  EXPECT_TRUE(SearchWatchesInFile(feed).empty());
  EXPECT_EQ(KeptCopies(ExtendedFilePath()).size(), 1u);
  EXPECT_EQ(ReadAll(ExtendedFilePath()), ExtendedTemplate);
}

// The search of every watch over a changed feed in its two halves: the
// matching writes nothing, and what it found is stored as the whole search
// would store it, by the watches as they are when it is stored.
TEST(Watch, FoundMatchesAreStoredByTheWatchesOfThatTime) {
  // The watches as they are when matching runs. A finds both "alpha" items in every case; what is
  // stored afterwards depends on the watches then in the file.
  const std::string watches =
      "<outline text=\"A\" path=\"A\" extendedtype=\"Watch\" keywords=\"alpha\" location=\"11\" options=\"100\"/>"
      "<outline text=\"B\" path=\"B\" extendedtype=\"Watch\" keywords=\"beta\" location=\"11\" options=\"100\"/>";
  struct Case {
    const char* what;
    std::string between;            // the watches written between matching and storing; "" leaves them
    std::vector<std::string> a, b;  // the titles in each watch file afterwards
  } cases[] = {
      {"unchanged", "", {"alpha one ", "alpha two "}, {"beta one "}},
      {"keywords changed",
       "<outline text=\"A\" path=\"A\" extendedtype=\"Watch\" keywords=\"two\" location=\"11\" options=\"100\"/>"
       "<outline text=\"B\" path=\"B\" extendedtype=\"Watch\" keywords=\"beta\" location=\"11\" options=\"100\"/>",
       {"alpha two "},
       {"beta one "}},
      {"watch deleted",
       "<outline text=\"B\" path=\"B\" extendedtype=\"Watch\" keywords=\"beta\" location=\"11\" options=\"100\"/>",
       {},
       {"beta one "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    WriteExtended(watches);
    const std::string feed = FeedsFolder() + "f.xml";
    // The last item repeats the title and link of the first with another description. Title and
    // link decide what is the same item, so A ends with two titles and not three.
    WriteAll(feed, Feed(Item("alpha one", "1", "x") + Item("beta one", "2", "x") + Item("alpha two", "3", "x") +
                        Item("alpha one", "1", "again")));
    const std::string extendedBefore = ReadAll(ExtendedFilePath());
    WatchFinds finds = FindWatchMatches(feed);
    EXPECT_FALSE(FileExists(ExtendedFolder() + "A.wah"));
    EXPECT_EQ(ReadAll(ExtendedFilePath()), extendedBefore);
    if (!c.between.empty()) WriteExtended(c.between);
    // The watches are read again here. Once A's keyword is "two", the find "alpha one" no longer
    // fits and only "alpha two" is stored; if A is gone, its finds are dropped and no A.wah
    // appears.
    std::vector<EXTENDED_TREE_INFO_STRUCT> done = StoreWatchFinds(finds);
    if (c.a.empty()) {
      EXPECT_FALSE(FileExists(ExtendedFolder() + "A.wah"));
    } else {
      EXPECT_EQ(Titles(ExtendedFolder() + "A.wah"), c.a);
      EXPECT_EQ(Unwrap(GetOutlineAttr(ExtendedFilePath(), WatchOutlinePath("A"), "allinfo")),
                std::to_string(c.a.size()));
    }
    EXPECT_EQ(Titles(ExtendedFolder() + "B.wah"), c.b);
    EXPECT_EQ(Unwrap(GetOutlineAttr(ExtendedFilePath(), WatchOutlinePath("B"), "allinfo")), std::to_string(c.b.size()));
    ASSERT_EQ(done.size(), c.a.empty() ? 1u : 2u);
    // B is listed last in every case, so back() is B whether one or two records come back, and it
    // holds one item.
    EXPECT_EQ(done.back().allinfo, "1");
    // Stored again (a later download of the same items): nothing is added.
    StoreWatchFinds(FindWatchMatches(feed));
    EXPECT_EQ(Titles(ExtendedFolder() + "B.wah"), c.b);
  }
}

// A changed feed that adds nothing to any watch leaves the extended file as it
// is, not written again with the same counts.
TEST(Watch, AFeedThatAddsNothingLeavesTheExtendedFileAlone) {
  TempHome home;
  WriteExtended(
      "<outline text=\"A\" path=\"A\" extendedtype=\"Watch\" keywords=\"alpha\" location=\"11\" options=\"100\"/>");
  const std::string feed = FeedsFolder() + "f.xml";
  WriteAll(feed, Feed(Item("alpha one", "1", "x")));
  SearchWatchesInFile(feed);
  ASSERT_EQ(Unwrap(GetOutlineAttr(ExtendedFilePath(), WatchOutlinePath("A"), "allinfo")), "1");
  struct stat before {};
  ASSERT_EQ(::stat(ExtendedFilePath().c_str(), &before), 0);
  WriteAll(feed, Feed(Item("alpha one", "1", "x") + Item("other", "2", "x")));
  SearchWatchesInFile(feed);
  StoreWatchFinds(FindWatchMatches(feed));
  struct stat after {};
  ASSERT_EQ(::stat(ExtendedFilePath().c_str(), &after), 0);
  // A save writes a temporary file that then takes the old one's place, which shows as a new
  // inode. Comparing contents would not notice a rewrite with the same counts, and a time stamp
  // could be too coarse to show it.
  EXPECT_EQ(after.st_ino, before.st_ino) << "the extended file was replaced";
  // A new match changes the counts, which are written.
  WriteAll(feed, Feed(Item("alpha two", "3", "x")));
  StoreWatchFinds(FindWatchMatches(feed));
  // One item from the first download and one new one make 2, even though "alpha one" is no longer
  // in the feed: collected items stay in the watch file.
  EXPECT_EQ(Unwrap(GetOutlineAttr(ExtendedFilePath(), WatchOutlinePath("A"), "allinfo")), "2");
}

TEST(Watch, SearchWatchCollectsAnItemOnceOverFeedsAndEarlierSearches) {
  TempHome home;
  WriteExtended(
      "<outline text=\"W\" path=\"W\" extendedtype=\"Watch\" keywords=\"linux\" location=\"11\" options=\"100\"/>");
  EXTENDED_TREE_INFO_STRUCT w = MakeWatch("W", "linux");
  WriteAll(FeedsFolder() + "a.xml", Feed(Item("Linux shared", "s", "x") + Item("Linux a", "a", "x")));
  ASSERT_TRUE(SearchWatch(w));
  EXPECT_EQ(w.allinfo, "2");
  // The same item reaches a second feed; a new one comes with it.
  WriteAll(FeedsFolder() + "b.xml", Feed(Item("Linux shared", "s", "x") + Item("Linux b", "b", "x")));
  ASSERT_TRUE(SearchWatch(w));
  // The second search reads a.xml again as well as b.xml. The three items already known or shared
  // are skipped, those collected earlier keep their order, and only "Linux b" is added at the end,
  // giving 3.
  EXPECT_EQ(Titles(ExtendedFolder() + "W.wah"), (std::vector<std::string>{"Linux shared ", "Linux a ", "Linux b "}));
  EXPECT_EQ(w.allinfo, "3");
}

TEST(Watch, AWatchFileFoundBrokenIsSetAsideAndANewOneTakesTheItems) {
  struct Case {
    const char* what;
    // Lets one body run the three ways of searching. The last ignores `w` and takes the watch from
    // the extended file, which is why that file has to list W with the same keyword.
    std::function<void(const std::string& feed, EXTENDED_TREE_INFO_STRUCT& w)> search;
  } cases[] = {
      {"one feed", [](const std::string& feed, EXTENDED_TREE_INFO_STRUCT& w) { SearchFileForWatch(feed, w); }},
      {"every feed", [](const std::string&, EXTENDED_TREE_INFO_STRUCT& w) { SearchWatch(w); }},
      {"every watch", [](const std::string& feed, EXTENDED_TREE_INFO_STRUCT&) { SearchWatchesInFile(feed); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    // Notices are shared between the rounds of this loop and with other tests, so they are emptied
    // before the one expected here is counted.
    TakeBrokenFileNotices();
    WriteExtended(
        "<outline text=\"W\" path=\"W\" extendedtype=\"Watch\" keywords=\"linux\" location=\"11\" "
        "options=\"100\"/>");
    std::string feed = FeedsFolder() + "a.xml";
    WriteAll(feed, Feed(Item("Linux a", "a", "x")));
    const std::string wah = ExtendedFolder() + "W.wah";
    const std::string junk = "not xml at all\r\nsecond line\r\nthird line\r\nfourth line\r\n";
    WriteAll(wah, junk);
    EXTENDED_TREE_INFO_STRUCT w = MakeWatch("W", "linux");
    c.search(feed, w);
    std::vector<std::string> kept = KeptCopies(wah);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadAll(kept[0]), junk);
    std::vector<BrokenFileNotice> notices = TakeBrokenFileNotices();
    // Exactly one notice, whichever way the watch file was reached: setting it aside leaves a
    // readable file, so later reads in the same search have nothing more to report.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].path, wah);
    // The matching item must not be lost with the broken file; the same search that set it aside
    // stores the item in the new one.
    EXPECT_EQ(Titles(wah), (std::vector<std::string>{"Linux a "}));
  }
}
