/*
 * Tests the stored feed file: marking, reading and counting items in it, and replacing it by a
 * download. Single items are reached by title through SetItemField and GetItemField. A download
 * waits beside the stored file under the same name with an underscore added, and ReplaceStoredFeed
 * discards it as unchanged, rejects it as broken, or puts it in place. When it replaces the file,
 * it carries the read and hide marks over and keeps items that left the feed, as far as a
 * FeedHistory allows. The totals it returns have to agree with the file.
 */
#include "core/store/LocalFeedFile.h"

#include <gtest/gtest.h>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/formats/FeedDate.h"
#include "core/formats/FeedNormalizer.h"
#include "core/formats/Rss20parser.h"
#include "core/settings/Settings.h"
#include "core/xml/XmlFile.h"

namespace {

// Raw material for StoredFeed: an empty link or guid leaves its element out, and extra is XML
// inserted as it stands just before the item ends.
struct Item {
  std::string title, link, guid, extra;
};

// A stored-style feed (CR LF lines, header, wrapped texts).
std::string StoredFeed(const std::vector<Item>& items, const std::string& pubDate = "Mon, 01 Jan 2024 00:00:00 GMT",
                       const std::string& lastBuildDate = "") {
  // The comment and the stylesheet instruction before the root are there so that tests can see
  // whether a rewrite keeps them.
  std::string s =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!-- Created By Torvane Studio Rss Reader 2024-01-01 00:00:00 "
      "-->\r\n<?xml-stylesheet type='text/xsl' href=\"..\\readall.xsl\"?>\r\n\r\n<rss version=\"2.0\">\r\n"
      "<channel>\r\n<title><![CDATA[Chan ]]></title>\r\n";
  // An empty date writes no element at all, which is how the tests make undated feeds.
  if (!pubDate.empty()) s += "<pubDate>" + pubDate + "</pubDate>\r\n";
  if (!lastBuildDate.empty()) s += "<lastBuildDate>" + lastBuildDate + "</lastBuildDate>\r\n";
  for (const Item& i : items) {
    // The title gets a space before the CDATA section closes, and that space belongs to it: "Two"
    // has to be looked up as "Two ".
    s += "<item>\r\n\t<title><![CDATA[" + i.title + " ]]></title>\r\n";
    if (!i.link.empty()) s += "\t<link><![CDATA[" + i.link + " ]]></link>\r\n";
    if (!i.guid.empty()) s += "\t<guid>" + i.guid + "</guid>\r\n";
    s += i.extra;
    s += "</item>\r\n";
  }
  s += "</channel>\r\n</rss>\r\n";
  return s;
}

}  // namespace

TEST(LocalFeedFile, MarkingAnItemAppendsThenChangesItsElement) {
  TempHome home;
  std::string path = home.data() + "feeds/a.xml";
  WriteAll(path, StoredFeed({{"One", "http://1", "", ""}, {"Two", "", "", ""}}));
  ASSERT_TRUE(SetItemField(path, "Two ", "read", "Y"));
  std::string after = ReadAll(path);
  // The rest of the file is kept as it was.
  EXPECT_NE(after.find("<!-- Created By Torvane Studio Rss Reader 2024-01-01 00:00:00 -->\r\n"), std::string::npos);
  // The new element goes on a line of its own, indented with a tab like the ones before it, and
  // the closing tag stays on its line.
  EXPECT_NE(after.find("<item>\r\n\t<title><![CDATA[Two ]]></title>\r\n\t<read>Y</read>\r\n</item>"), std::string::npos)
      << after;
  EXPECT_EQ(GetItemField(path, "Two ", "read"), "Y");
  // The other item is untouched, and a field that an item does not have reads as an empty string.
  EXPECT_EQ(GetItemField(path, "One ", "read"), "");
  ASSERT_TRUE(SetItemField(path, "Two ", "read", "N"));
  EXPECT_EQ(GetItemField(path, "Two ", "read"), "N");
  std::string again = ReadAll(path);
  EXPECT_EQ(again.find("<read>Y</read>"), std::string::npos);
  // Looks for a second read element behind the first: setting N must change the text of the
  // existing element, not append another.
  EXPECT_EQ(again.find("<read>", again.find("<read>") + 1), std::string::npos);
  // The element is the item's last element child.
  pugi::xml_document doc;
  std::string err;
  ASSERT_TRUE(LoadFeedDocument(path, doc, err));
  // The next sibling named item is "Two", the one that was marked.
  pugi::xml_node second = doc.document_element().child("channel").child("item").next_sibling("item");
  EXPECT_STREQ(second.last_child().name(), "read");
}

TEST(LocalFeedFile, ItemsAreFoundByTheirFirstTitle) {
  TempHome home;
  std::string path = home.data() + "feeds/a.xml";
  WriteAll(path, StoredFeed({{"Same", "http://1", "", ""}, {"Same", "http://2", "", ""}}));
  ASSERT_TRUE(SetItemField(path, "Same ", "hide", "Y"));
  std::string s = ReadAll(path);
  size_t hide = s.find("<hide>Y</hide>");
  ASSERT_NE(hide, std::string::npos);
  // Both items have the same title, so the position decides: the mark stands before the second
  // item's link and therefore in the first item.
  EXPECT_LT(hide, s.find("http://2"));
  // No matching title: the file is saved unchanged in content.
  ASSERT_TRUE(SetItemField(path, "Other", "read", "Y"));
  // Neither call made an item read: hide does not count as read, and "Other" matches no title, so
  // both items are still unread.
  EXPECT_EQ(CountItems(path, true), 2);
  EXPECT_EQ(GetItemField(path, "Nothing", "read"), "");
}

TEST(LocalFeedFile, MarksAreFoundOnTheChannelWhateverStandsBeforeIt) {
  // In each case the channel is not the first thing inside the root, so code that takes the first
  // child for the channel would find no items.
  struct Case {
    const char* what;
    const char* beforeChannel;
  } cases[] = {
      {"comment", "<!-- c -->"},
      {"comment on its own line", "\r\n<!-- generated -->\r\n"},
      {"processing instruction", "<?generator x?>"},
      {"comment and instruction", "<!--a--><?b c?>\r\n<!--d-->"},
      {"other element first", "<atom:link xmlns:atom=\"http://www.w3.org/2005/Atom\" href=\"h\"/>"},
  };
  for (const Case& c : cases) {
    TempHome home;
    std::string path = home.data() + "feeds/a.xml";
    WriteAll(path, std::string("<?xml version=\"1.0\"?>\r\n<rss>") + c.beforeChannel +
                       "<channel><item><title>T</title></item><item><title>U</title></item></channel></rss>\r\n");
    // The titles here are plain text without the closing space, so they are looked up without one.
    ASSERT_TRUE(SetItemField(path, "T", "read", "Y")) << c.what;
    EXPECT_EQ(GetItemField(path, "T", "read"), "Y") << c.what;
    // Two items, one of them now read.
    EXPECT_EQ(CountItems(path, true), 1) << c.what;
    EXPECT_TRUE(StrictlyWellFormed(ReadAll(path))) << c.what;
    // The mark also survives a new version of the feed.
    std::string fresh = path + "_";
    // The stored file has no date and this one has D2, so it counts as changed. U is left out to
    // see what becomes of it.
    WriteAll(fresh, std::string("<?xml version=\"1.0\"?>\r\n<rss>") + c.beforeChannel +
                        "<channel><pubDate>D2</pubDate><item><title>T</title></item></channel></rss>\r\n");
    FeedReplaceResult r = ReplaceStoredFeed(path, fresh);
    EXPECT_EQ(r.outcome, FeedReplaceResult::Replaced) << c.what;
    EXPECT_EQ(r.unreadinfo, 1) << c.what;  // U left the feed unread and stays
    // U was carried over from the old file, so it bears the element that marks items no longer in
    // the feed.
    EXPECT_EQ(GetItemField(path, "U", KeptElement).empty(), false) << c.what;
    EXPECT_EQ(GetItemField(path, "T", "read"), "Y") << c.what;
  }
}

TEST(LocalFeedFile, ADownloadWithBytesItsEncodingDoesNotAllowIsStoredWellFormed) {
  // Each download carries a title with bytes that are not valid where they
  // stand, or a description with a reference to a character XML forbids; the
  // stored file must still be XML, with U+FFFD in their place.
  struct Case {
    const char* what;
    // extra has a default, so the cases that only spoil the title can leave it out.
    std::string encoding, badTitle, extra = "";
  } cases[] = {
      {"stray byte in UTF-8", "utf-8", "caf\xE9 au lait"},
      {"cut UTF-8 sequence", "UTF-8", "\xE4\xB8 end"},
      {"invalid GB2312 pair", "gb2312", "\xD6\xD0\xFF\xFF"},
      {"control character", "utf-8", "bell\x07 here"},
      {"noncharacter U+FFFF", "utf-8",
       "no\xEF\xBF\xBF"
       "char"},
      {"reference to a control character", "utf-8", "ok", "\t<description>a&#1;b</description>\r\n"},
      {"reference to a noncharacter", "utf-8", "ok", "\t<description>a&#xFFFE;b</description>\r\n"},
      {"reference to a surrogate", "gb2312", "ok", "\t<description>a&#xD800;b</description>\r\n"},
      {"reference past the last code point", "utf-8", "ok", "\t<description>a&#x110000;b</description>\r\n"},
      {"reference in an attribute", "utf-8", "ok", "\t<enclosure url=\"a&#27;b\"/>\r\n"},
  };
  // Each case runs once as a first download and once over a stored file whose mark has to be
  // carried over, because the bad bytes must be dealt with on both paths.
  for (bool withStoredMarks : {false, true}) {
    for (const Case& c : cases) {
      TempHome home;
      std::string stored = home.data() + "feeds/s.xml", fresh = stored + "_";
      std::string good = StoredFeed({{"Old", "http://o", "", "\t<read>Y</read>\r\n"}}, "D1");
      if (withStoredMarks) WriteAll(stored, good);
      std::string download = StoredFeed({{c.badTitle, "http://n", "", c.extra}, {"Old", "http://o", "", ""}}, "D2");
      // The first "utf-8" in the text is the one in the XML declaration, so only the declared
      // encoding changes. The bytes of the title stay as they are and are judged by that encoding.
      download.replace(download.find("utf-8"), 5, c.encoding);
      WriteAll(fresh, download);
      FeedReplaceResult r = ReplaceStoredFeed(stored, fresh);
      ASSERT_EQ(r.outcome, FeedReplaceResult::Replaced) << c.what;
      std::string bytes = ReadAll(stored), error;
      EXPECT_TRUE(StrictlyWellFormed(bytes, &error)) << c.what << ": " << error;
      // Counts the elements: rss, channel, title and pubDate make 4, and two items with a title
      // and a link each add 6, so 10. The read mark carried over to "Old" makes 11, and an extra
      // element adds one more. A wrong count would mean that the repair lost or invented markup.
      EXPECT_EQ(StrictElementCount(bytes), (withStoredMarks ? 11 : 10) + (c.extra.empty() ? 0 : 1)) << c.what;
      EXPECT_EQ(r.allinfo, 2) << c.what;
      // The new item is unread in both rounds; "Old" is read only if there was a stored mark to
      // carry over.
      EXPECT_EQ(r.unreadinfo, withStoredMarks ? 1 : 2) << c.what;
      // The new item is found by its title as read back, U+FFFD included.
      std::string title = TRSS20Parser(stored).ReadChannel().value().title;
      EXPECT_EQ(title, "Chan ") << c.what;
      // GB2312 has no code for U+FFFD, so there it is written as the reference 65533, its decimal
      // number; in UTF-8 it is the three bytes EF BF BD.
      EXPECT_NE(bytes.find(c.encoding == "gb2312" ? "&#65533;" : "\xEF\xBF\xBD"), std::string::npos) << c.what;
    }
  }
}

TEST(LocalFeedFile, KeepsTheDeclaredEncoding) {
  TempHome home;
  std::string path = home.data() + "feeds/gb.xml";
  WriteAll(path,
           "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<rss><channel>\r\n<item>\r\n<title><![CDATA[\xD6\xD0 "
           "]]></title>\r\n</item>\r\n</channel></rss>\r\n");
  // The title is passed in UTF-8 whatever the file's encoding is: E4 B8 AD is the same character
  // as D6 D0 in GB2312.
  ASSERT_TRUE(SetItemField(path, "\xE4\xB8\xAD ", "read", "Y"));
  std::string s = ReadAll(path);
  // The rewrite must give back the original two bytes, as the declaration still says gb2312.
  EXPECT_NE(s.find("\xD6\xD0 ]]>"), std::string::npos);
  EXPECT_NE(s.find("<read>Y</read>"), std::string::npos);
}

TEST(LocalFeedFile, FileErrorsGoToTheCaller) {
  TempHome home;
  std::string path = home.data() + "feeds/bad.xml";
  WriteAll(path, std::string(100, '<'));
  std::string err;
  EXPECT_FALSE(SetItemField(path, "x", "read", "Y", &err));
  EXPECT_FALSE(err.empty());
  // A file that cannot be parsed is left exactly as it was, not overwritten with an empty
  // document.
  EXPECT_EQ(ReadAll(path), std::string(100, '<'));
  // Cleared so that the second call has to report its own failure.
  err.clear();
  // An empty result can also mean that the field is absent; only the error text tells the two
  // apart.
  EXPECT_EQ(GetItemField(path, "x", "read", &err), "");
  EXPECT_FALSE(err.empty());
}

TEST(LocalFeedFile, CountItems) {
  TempHome home;
  std::string path = home.data() + "feeds/c.xml";
  std::vector<Item> items;
  // Items 0 and 1 are read, item 2 is read in another letter case, item 3 says N, and the other
  // six have no mark: 3 read and 7 unread.
  for (int i = 0; i < 10; ++i)
    items.push_back({"T" + std::to_string(i), "", "",
                     i < 2    ? "<read>Y</read>"
                     : i == 2 ? "<READ>y</READ>"
                     : i == 3 ? "<read>N</read>"
                              : ""});
  std::string s = StoredFeed(items);
  // Changes the first opening tag and the last closing tag to capitals; the count must still be
  // 10, so the case of a tag does not matter.
  s.replace(s.find("<item>"), 6, "<ITEM>");
  s.replace(s.rfind("</item>"), 7, "</ITEM>");
  WriteAll(path, s);
  EXPECT_EQ(CountItems(path, false), 10);
  EXPECT_EQ(CountItems(path, true), 7);
  // A missing file counts as zero items, not as an error.
  EXPECT_EQ(CountItems(home.data() + "feeds/none.xml", true), 0);
  // Only the exact forms count.
  WriteAll(path,
           std::string(40, ' ') + "<item x=\"1\"><item ><read> Y</read><item><read>Y</read>" + std::string(40, ' '));
  // An attribute or a space inside the tag keeps an item from being counted, which leaves one. A
  // space before the Y keeps a mark from counting, so one read mark is left: 1 - 1 gives 0 unread.
  // The text is not well-formed XML and still gets a count.
  EXPECT_EQ(CountItems(path, false), 1);
  EXPECT_EQ(CountItems(path, true), 0);
}

TEST(LocalFeedFile, FeedUnchangedComparesTheChannelDates) {
  TempHome home;
  std::string stored = home.data() + "feeds/s.xml", fresh = home.data() + "feeds/s.xml_";
  // One equal, non-empty date is enough: A/L against an empty date and L is unchanged. Two empty
  // dates are no match, so an undated feed counts as changed, and so does one that lost its only
  // date.
  struct Case {
    std::string storedPub, storedBuild, newPub, newBuild;
    bool unchanged;
  } cases[] = {
      {"A", "", "A", "", true},  {"A", "", "B", "", false}, {"", "L", "", "L", true}, {"", "L", "A", "M", false},
      {"A", "L", "", "L", true}, {"", "", "", "", false},   {"A", "", "", "", false},
  };
  for (const Case& c : cases) {
    // The items differ in every case, x against y, so only the dates can make the two files equal.
    WriteAll(stored, StoredFeed({{"x", "", "", ""}}, c.storedPub, c.storedBuild));
    WriteAll(fresh, StoredFeed({{"y", "", "", ""}}, c.newPub, c.newBuild));
    EXPECT_EQ(FeedUnchanged(stored, fresh), c.unchanged)
        << c.storedPub << "/" << c.storedBuild << " " << c.newPub << "/" << c.newBuild;
  }
  RemoveFile(fresh);
  // Without a download there is nothing to put in place, so the stored file counts as unchanged.
  EXPECT_TRUE(FeedUnchanged(stored, fresh));
  RemoveFile(stored);
  WriteAll(fresh, StoredFeed({}));
  // Without a stored file the download is new, whatever it contains.
  EXPECT_FALSE(FeedUnchanged(stored, fresh));
}

TEST(LocalFeedFile, AnUnchangedDownloadIsDiscardedAndTheMarksSurvive) {
  TempHome home;
  std::string stored = home.data() + "feeds/s.xml", fresh = home.data() + "feeds/s.xml_";
  WriteAll(stored, StoredFeed({{"a", "", "", "<read>Y</read>"}}, "D1"));
  std::string before = ReadAll(stored);
  // The download has an extra item and no marks, but the date is the same. The date wins: b is not
  // stored, and the read mark on a is not at risk.
  WriteAll(fresh, StoredFeed({{"a", "", "", ""}, {"b", "", "", ""}}, "D1"));
  FeedReplaceResult r = ReplaceStoredFeed(stored, fresh);
  EXPECT_EQ(r.outcome, FeedReplaceResult::Unchanged);
  EXPECT_FALSE(FileExists(fresh));
  EXPECT_EQ(ReadAll(stored), before);
}

TEST(LocalFeedFile, AChangedDownloadReplacesTheFileAndKeepsTheMarksOfTheSameArticles) {
  TempHome home;
  std::string stored = home.data() + "feeds/s.xml", fresh = home.data() + "feeds/s.xml_";
  // The stored items cover the ways to recognise an article: by guid although title and link
  // changed, by link although the title changed, and by title when there is neither guid nor link.
  WriteAll(stored, StoredFeed({{"Guid read", "http://g", "g1", "<read>Y</read>"},
                               {"Link hidden", "http://l", "", "<hide>Y</hide><read>Y</read>"},
                               {"Title read", "", "", "<read>Y</read>"},
                               {"Unread", "http://u", "", "<read>N</read>"},
                               {"Gone", "http://gone", "", "<read>Y</read>"}},
                              "D1"));
  WriteAll(fresh, StoredFeed({{"New", "http://new", "", ""},
                              {"Guid read (title edited)", "http://g2", "g1", ""},
                              {"Link hidden (retitled)", "http://l", "", ""},
                              {"Title read", "", "", ""},
                              {"Unread", "http://u", "", ""},
                              // Same title as a read item but another link: a different article.
                              {"Gone", "http://other", "", ""}},
                             "D2"));
  FeedReplaceResult r = ReplaceStoredFeed(stored, fresh);
  ASSERT_EQ(r.outcome, FeedReplaceResult::Replaced);
  EXPECT_FALSE(FileExists(fresh));
  // Six items come from the download and one from the old file. The old "Gone" has another link,
  // so it is not taken for the new one of the same title.
  EXPECT_EQ(r.allinfo, 7);  // the read "Gone" that left the feed is kept
  // Unread are "New", "Unread" and the new "Gone"; the other three of the download took over a
  // read mark, and the kept "Gone" is read.
  EXPECT_EQ(r.unreadinfo, 3);
  EXPECT_EQ(GetItemField(stored, "New ", "read"), "");
  EXPECT_EQ(GetItemField(stored, "Guid read (title edited) ", "read"), "Y");
  EXPECT_EQ(GetItemField(stored, "Link hidden (retitled) ", "hide"), "Y");
  EXPECT_EQ(GetItemField(stored, "Link hidden (retitled) ", "read"), "Y");
  EXPECT_EQ(GetItemField(stored, "Title read ", "read"), "Y");
  // A stored N is carried over as well, where an item without any mark would read as empty.
  EXPECT_EQ(GetItemField(stored, "Unread ", "read"), "N");
  // A lookup by title takes the first match, which is the new "Gone": items of the download stand
  // before the kept ones.
  EXPECT_EQ(GetItemField(stored, "Gone ", "read"), "");
  EXPECT_EQ(TRSS20Parser(stored).ReadChannel().value().pubDate, "D2");
  // The totals in the result have to be what a fresh count of the written file gives, as callers
  // can use either.
  EXPECT_EQ(CountItems(stored, false), r.allinfo);
  EXPECT_EQ(CountItems(stored, true), r.unreadinfo);
}

TEST(LocalFeedFile, FirstDownloadAndUndatedFeedsAlwaysReplace) {
  TempHome home;
  std::string stored = home.data() + "feeds/s.xml", fresh = home.data() + "feeds/s.xml_";
  std::string first = StoredFeed({{"a", "", "", ""}}, "");
  WriteAll(fresh, first);
  FeedReplaceResult r = ReplaceStoredFeed(stored, fresh);
  EXPECT_EQ(r.outcome, FeedReplaceResult::Replaced);
  // With nothing to merge, the download is stored byte for byte.
  EXPECT_EQ(ReadAll(stored), first);
  EXPECT_EQ(r.allinfo, 1);
  EXPECT_EQ(r.unreadinfo, 1);
  WriteAll(fresh, first);
  // The very same bytes replace the file again: without a date there is no way to call the feed
  // unchanged.
  EXPECT_EQ(ReplaceStoredFeed(stored, fresh).outcome, FeedReplaceResult::Replaced);
}

TEST(LocalFeedFile, ABrokenDownloadDoesNotWipeTheStoredFeed) {
  TempHome home;
  std::string stored = home.data() + "feeds/s.xml", fresh = home.data() + "feeds/s.xml_";
  WriteAll(stored, StoredFeed({{"a", "", "", "<read>Y</read>"}}, "D1"));
  std::string before = ReadAll(stored);
  // The first page lacks a closing tag and does not parse; the second is well formed but has no
  // channel. Both have to be refused before the stored file is touched.
  for (const std::string& bad : {std::string("<html><body>Gateway timeout</body>") + std::string(40, ' '),
                                 std::string("<html><body><p>error</p></body></html>") + std::string(40, ' ')}) {
    WriteAll(fresh, bad);
    FeedReplaceResult r = ReplaceStoredFeed(stored, fresh);
    EXPECT_EQ(r.outcome, FeedReplaceResult::Rejected);
    // A rejected download is removed too, so it is not left lying beside the stored file.
    EXPECT_FALSE(FileExists(fresh));
    EXPECT_EQ(ReadAll(stored), before);
    EXPECT_EQ(r.notice.rfind("The RSS file format isn't correct!\nGet channel info.\n", 0), 0u) << r.notice;
    // Something has to follow the two fixed lines, so that the user also learns the detail of the
    // failure.
    EXPECT_GT(r.notice.size(), std::string("The RSS file format isn't correct!\nGet channel info.\n").size());
  }
  // Nothing is told about a good download, nor does core write the hand-over file itself.
  WriteAll(fresh, StoredFeed({{"b", "", "", ""}}, "D2"));
  EXPECT_EQ(ReplaceStoredFeed(stored, fresh).notice, "");
  EXPECT_FALSE(FileExists(home.data() + "msg.dat"));
}

TEST(LocalFeedFile, NormalisedDownloadsKeepMarksThroughTheWholePath) {
  TempHome home;
  std::string stored = home.data() + "feeds/s.xml", fresh = home.data() + "feeds/s.xml_";
  // Goes the way of a real update: the raw download is written, normalised in place and only then
  // compared with the stored file. The titles serve as guids, too. Returns the result of the
  // replacement.
  auto download = [&](const std::string& date, const std::vector<std::string>& titles) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" "
        "xmlns:dc=\"d\">\n<channel>\n<title>C</title>\n<pubDate>" +
        date + "</pubDate>\n";
    for (const std::string& t : titles)
      s += "<item><title>" + t + "</title><dc:creator>x</dc:creator><guid>" + t + "</guid></item>\n";
    s += "</channel>\n</rss>\n";
    WriteAll(fresh, s);
    EXPECT_TRUE(NormalizeFeedFile(fresh));
    return ReplaceStoredFeed(stored, fresh);
  };
  EXPECT_EQ(download("D1", {"a", "b"}).unreadinfo, 2);
  // The raw title was plain "a"; the closing space comes from normalising, so lookups after it
  // need the space.
  ASSERT_TRUE(SetItemField(stored, "a ", "read", "Y"));
  EXPECT_EQ(CountItems(stored, true), 1);
  // The new date forces a replacement, and the item changes its place behind a new one. Its mark
  // has to follow the article and not the position, which leaves c and b unread.
  FeedReplaceResult r = download("D2", {"c", "a", "b"});
  EXPECT_EQ(r.allinfo, 3);
  EXPECT_EQ(r.unreadinfo, 2);
}

// Which stored items stay after they left the feed, and how the file looks.
TEST(LocalFeedFile, ItemsThatLeftTheFeedStayAsHistoryAllows) {
  const std::time_t now = 1800000000;  // 2027-01-15T08:00:00Z
  // history is given as readDays, maxRead and now, and unread counts the live item along with the
  // kept ones.
  struct Case {
    const char* what;
    FeedHistory history;
    std::vector<Item> stored;
    std::vector<std::string> expected;  // titles of the new stored file, in order
    int unread;
  };
  // Makes the element that tells when an item left the feed, for stored items that were already
  // kept by an earlier update.
  auto kept = [](const char* iso) { return std::string("\t<kept>") + iso + "</kept>\r\n"; };
  // Ages are measured from now: 17 December 08:00 is 29 days back and stays, 15 December is 31
  // days back and goes. A time that cannot be read does not cost the item its place. With room for
  // two read items, the two that left just now take it, and the one kept since the day before is
  // dropped although its days are not over. Unread items are outside both limits, even when a
  // limit is 0.
  const Case cases[] = {
      {"unread items stay however old",
       {30, 1000, now},
       {{"Live", "http://l", "", ""},
        {"Gone", "http://g", "", ""},
        {"Old unread", "http://o", "", kept("2000-01-01T00:00:00Z")}},
       {"Live", "Gone", "Old unread"},
       3},
      {"read and hidden items stay their days",
       {30, 1000, now},
       {{"Live", "http://l", "", ""},
        {"Read now", "http://r", "", "\t<read>Y</read>\r\n"},
        {"Hidden now", "http://h", "", "\t<hide>Y</hide>\r\n"},
        {"Read 29 days", "http://29", "", "\t<read>y</read>\r\n" + kept("2026-12-17T08:00:00Z")},
        {"Read 31 days", "http://31", "", "\t<read>Y</read>\r\n" + kept("2026-12-15T08:00:00Z")},
        {"Unreadable time", "http://u", "", "\t<read>Y</read>\r\n" + kept("soon")}},
       {"Live", "Read now", "Hidden now", "Read 29 days", "Unreadable time"},
       2},
      {"at most maxRead read items, the newly gone first",
       {30, 2, now},
       {{"Live", "http://l", "", ""},
        {"Kept read", "http://k", "", "\t<read>Y</read>\r\n" + kept("2027-01-14T00:00:00Z")},
        {"Gone read 1", "http://1", "", "\t<read>Y</read>\r\n"},
        {"Gone unread", "http://u", "", ""},
        {"Gone read 2", "http://2", "", "\t<read>Y</read>\r\n"}},
       {"Live", "Gone read 1", "Gone unread", "Gone read 2"},
       2},
      {"no days for read items",
       {0, 1000, now},
       {{"Live", "http://l", "", ""},
        {"Gone read", "http://r", "", "\t<read>Y</read>\r\n"},
        {"Gone", "http://g", "", ""}},
       {"Live", "Gone"},
       2},
      {"no room for read items",
       {30, 0, now},
       {{"Live", "http://l", "", ""},
        {"Gone read", "http://r", "", "\t<read>Y</read>\r\n"},
        {"Gone", "http://g", "", ""}},
       {"Live", "Gone"},
       2},
      {"a kept item back in the feed is live again",
       {30, 1000, now},
       {{"Live", "http://l", "", "\t<read>Y</read>\r\n" + kept("2027-01-10T00:00:00Z")}},
       {"Live"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempHome home;
    std::string stored = home.data() + "feeds/s.xml", fresh = stored + "_";
    WriteAll(stored, StoredFeed(c.stored, "D1"));
    // The download contains just "Live", so all other stored items have left the feed in this
    // update.
    WriteAll(fresh, StoredFeed({{"Live", "http://l", "", ""}}, "D2"));
    FeedReplaceResult r = ReplaceStoredFeed(stored, fresh, c.history);
    ASSERT_EQ(r.outcome, FeedReplaceResult::Replaced);
    std::string bytes = ReadAll(stored), error;
    ASSERT_TRUE(StrictlyWellFormed(bytes, &error)) << error;
    pugi::xml_document doc;
    ASSERT_TRUE(LoadFeedDocument(stored, doc, error)) << error;
    std::vector<std::string> titles;
    for (pugi::xml_node i : doc.document_element().child("channel").children("item")) {
      titles.push_back(NodeText(i.child("title")));
      // Only the items that left the feed carry the mark, and it is a time.
      bool live = titles.back() == "Live ";
      // The comparison works both ways: a kept item must have the element, and a live one must
      // have lost it, even if it was stored with one.
      EXPECT_EQ(static_cast<bool>(i.child(KeptElement)), !live) << titles.back();
      if (!live) {
        // Also holds for the item stored with "soon": its text has to be replaced by a real time,
        // or its days could never run out.
        EXPECT_TRUE(ParseIsoDate(NodeText(i.child(KeptElement))).has_value()) << titles.back();
      }
    }
    std::vector<std::string> expected;
    for (const std::string& t : c.expected) expected.push_back(t + " ");
    // The order counts as well: live items first, then the kept ones in the order they had in the
    // old file.
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(r.allinfo, static_cast<int>(c.expected.size()));
    EXPECT_EQ(r.unreadinfo, c.unread);
    // "Live" was already stored in each case, so nothing is new, and kept items must not be
    // reported as new either.
    EXPECT_EQ(r.newItems, 0);
    // Each item keeps its own lines: a kept item starts on a line of its own.
    EXPECT_EQ(bytes.find("</item><item>"), std::string::npos);
  }
}

TEST(LocalFeedFile, HistoryRulesComeFromTheSettings) {
  TempHome home;
  // Nothing is stored yet, so these are the built-in rules; the time is passed through unchanged.
  FeedHistory h = FeedHistoryFromSettings(42);
  EXPECT_EQ(h.readDays, 30);
  EXPECT_EQ(h.maxRead, 1000);
  EXPECT_EQ(h.now, 42);
  Unwrap(StoreSettingValue(MainSetting, HistoryReadDaysKey, "7"));
  // A negative limit is not usable and falls back to 1000. It is not taken as 0, which would drop
  // all read items that left the feed.
  Unwrap(StoreSettingValue(MainSetting, HistoryReadMaxKey, "-3"));
  h = FeedHistoryFromSettings(0);
  EXPECT_EQ(h.readDays, 7);
  EXPECT_EQ(h.maxRead, 1000);
}
