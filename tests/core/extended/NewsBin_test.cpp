/*
 * Copies single items from feed files into bin files under a temporary home, then checks the bin
 * both as raw text and as parsed XML. A test sets up TempHome before it asks for any path, puts a
 * feed in the feeds folder, calls CopyItemToBin with an item's title and reads the bin back
 * through ReadAll or LoadBin. Two further tests cover how items are cut out of raw text and how
 * line ends are unified.
 */
#include "core/extended/NewsBin.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/base/Encoding.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/extended/ItemFile.h"
#include "core/xml/BrokenFile.h"
#include "core/xml/XmlFile.h"

namespace {
// The nodes in items point into doc, so they are valid only while this struct lives. A pugi
// document cannot be copied, which is why LoadBin fills a Bin passed by reference instead of
// returning one.
struct Bin {
  pugi::xml_document doc;
  std::string encoding;
  std::vector<pugi::xml_node> items;
};

// Loads a bin file as XML (it must stay well-formed) and lists its items.
void LoadBin(const std::string& path, Bin& bin) {
  std::string error;
  // ASSERT_TRUE leaves only this function, not the calling test. After a failed load the caller
  // goes on with an empty list, so callers assert the size before they index into items.
  ASSERT_TRUE(LoadXmlFile(path, bin.doc, bin.encoding, error)) << error;
  for (pugi::xml_node i : bin.doc.child("rss").child("channel").children("item")) bin.items.push_back(i);
}

std::string CopyFixture(const std::string& name) {
  std::string to = FeedsFolder() + name;
  WriteAll(to, ReadAll(FixturePath("extended/" + name)));
  return to;
}
}  // namespace

TEST(NewsBin, FirstCopyCreatesUtf8FileWithTitleAndOneItem) {
  TempHome home;
  std::string feed = CopyFixture("quoted-title.xml");
  std::string bin = ExtendedFolder() + "Keep & Read.bin";
  ASSERT_EQ(CopyItemToBin(feed, "Earlier story ", bin, "Keep & Read"), BinCopyResult::Copied);
  std::string text = ReadAll(bin);
  // The declaration is 38 characters long and CR LF makes 40, so the comparison also pins the line
  // end.
  EXPECT_EQ(text.substr(0, 40), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  EXPECT_NE(text.find("\r\n\t\t\t<title>Keep &amp; Read</title>\r\n"), std::string::npos);
  // The item sits before the blank line and the closing lines.
  EXPECT_NE(text.find("</item>\r\n\r\n\t</channel>\r\n</rss>\r\n"), std::string::npos);
  Bin b;
  LoadBin(bin, b);
  EXPECT_EQ(NodeText(b.doc.child("rss").child("channel").child("title")), "Keep & Read");
  ASSERT_EQ(b.items.size(), 1u);
  EXPECT_EQ(NodeText(b.items[0].child("title")), "Earlier story ");
}

TEST(NewsBin, CopiesTheItemWithThatTitleNotOneQuotingIt) {
  TempHome home;
  std::string feed = CopyFixture("quoted-title.xml");
  std::string bin = ExtendedFolder() + "b.bin";
  ASSERT_EQ(CopyItemToBin(feed, "Tom & Jerry é ", bin, "b"), BinCopyResult::Copied);
  ASSERT_EQ(CopyItemToBin(feed, "Plain & escaped", bin, "b"), BinCopyResult::Copied);
  Bin b;
  LoadBin(bin, b);
  ASSERT_EQ(b.items.size(), 2u);
  EXPECT_EQ(NodeText(b.items[0].child("link")), "http://example.org/2 ");
  EXPECT_EQ(NodeText(b.items[0].child("read")), "Y");  // the stored text travels with its marks
  EXPECT_EQ(NodeText(b.items[1].child("title")), "Plain & escaped");
  // Copied as it stands: the escaped form is kept.
  EXPECT_NE(ReadAll(bin).find("<title>Plain &amp; escaped</title>"), std::string::npos);
}

TEST(NewsBin, UnknownTitleCopiesNothingButMakesTheFile) {
  TempHome home;
  std::string feed = CopyFixture("quoted-title.xml");
  std::string bin = ExtendedFolder() + "b.bin";
  EXPECT_EQ(CopyItemToBin(feed, "Tom & Jerry é", bin, "b"), BinCopyResult::NoItem);  // no trailing blank
  EXPECT_EQ(CopyItemToBin(FeedsFolder() + "missing.xml", "x", bin, "b"), BinCopyResult::FeedUnreadable);
  Bin b;
  LoadBin(bin, b);
  EXPECT_TRUE(b.items.empty());
}

TEST(NewsBin, Gb2312FeedIsTranscodedIntoUtf8Bin) {
  TempHome home;
  std::string feed = CopyFixture("gb2312-feed.xml");
  std::string bin = ExtendedFolder() + "中文.bin";
  ASSERT_EQ(CopyItemToBin(feed, "今日新闻 ", bin, "中文"), BinCopyResult::Copied);
  std::string text = ReadAll(bin);
  // The literal is UTF-8, so it is found only if the text was converted from GB2312. It also shows
  // that the CDATA marks are kept.
  EXPECT_NE(text.find("<![CDATA[关于科技的新闻报道 ]]>"), std::string::npos);
  Bin b;
  LoadBin(bin, b);
  ASSERT_EQ(b.items.size(), 1u);
  EXPECT_EQ(NodeText(b.items[0].child("title")), "今日新闻 ");
}

TEST(NewsBin, OldGb2312BinKeepsItsEncodingWithReferencesForTheRest) {
  TempHome home;
  std::string feed = FeedsFolder() + "u.xml";
  WriteAll(feed,
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n<channel>\n<title>t</title>\n"
           "<item><title><![CDATA[Café 新闻 😀 ]]></title><link>l</link><description>d</description></item>\n"
           "</channel>\n</rss>\n");
  std::string bin = ExtendedFolder() + "old.bin";
  std::string old = std::string(ItemFileSkeleton);
  // The declared encoding and the bytes have to agree, so the skeleton first gets the new name in
  // its declaration and is then converted before it is written.
  old = SetDeclaredEncoding(old, "gb2312");
  std::string gb;
  ASSERT_TRUE(FromUtf8(old, "gb2312", gb));
  WriteAll(bin, gb);
  ASSERT_EQ(CopyItemToBin(feed, "Café 新闻 😀 ", bin, "old"), BinCopyResult::Copied);
  std::string bytes = ReadAll(bin);
  EXPECT_EQ(DeclaredEncoding(bytes), "gb2312");
  // GB2312 has no code for the emoji U+1F600, 128512 in decimal, so it goes in as a character
  // reference. That is plain ASCII and can be searched for in the undecoded bytes.
  EXPECT_NE(bytes.find("&#128512;"), std::string::npos);
  std::string utf8;
  ASSERT_TRUE(ToUtf8(bytes, "gb2312", utf8));
  EXPECT_NE(utf8.find("新闻"), std::string::npos);
  Bin b;
  LoadBin(bin, b);
  ASSERT_EQ(b.items.size(), 1u);
  // The slice runs from the opening item tag through the closing one, whose 7 characters are
  // added. ReadItemKey has to give back the emoji itself although the file holds only its
  // reference.
  ItemIdentity key =
      ReadItemKey(std::string(utf8, utf8.find("<item>"), utf8.find("</item>") + 7 - utf8.find("<item>")));
  EXPECT_EQ(key.title, "Café 新闻 😀 ");
}

TEST(NewsBin, ItemsFollowTheLastItemAfterTheFileWasSavedAgain) {
  TempHome home;
  std::string feed = CopyFixture("quoted-title.xml");
  std::string bin = ExtendedFolder() + "b.bin";
  ASSERT_EQ(CopyItemToBin(feed, "Earlier story ", bin, "b"), BinCopyResult::Copied);
  {
    // Marking an item read saves the whole file again: the blank lines go.
    pugi::xml_document doc;
    std::string enc, error;
    ASSERT_TRUE(LoadXmlFile(bin, doc, enc, error));
    doc.child("rss").child("channel").child("item").append_child("read").text().set("Y");
    ASSERT_TRUE(SaveXmlFile(doc, bin, enc, error));
  }
  ASSERT_EQ(CopyItemToBin(feed, "Plain & escaped", bin, "b"), BinCopyResult::Copied);
  Bin b;
  LoadBin(bin, b);
  ASSERT_EQ(b.items.size(), 2u);
  EXPECT_EQ(NodeText(b.items[1].child("title")), "Plain & escaped");
  // An item put in before the wrong closing tag would end up inside the first one, so the first
  // must have no item child.
  EXPECT_FALSE(b.items[0].child("item"));
}

// At most one character may stand between the word item and the closing bracket: items passes with
// its s, a plain item with none.
TEST(ItemFile, ItemTextsFollowTheItemPattern) {
  std::string text = "<items>x</item><item>a</item> <item id>b</item><itemx y>c</item><item>open";
  auto items = ItemTexts(text);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], "<items>x</item>");
  EXPECT_EQ(items[1], "<item>a</item>");
  // "<item id>" has two characters before '>' and is no item start; "<itemx y>" neither,
  // and the last item has no closing tag.
}

// LF, CR LF and a lone CR each end a line, and the line end after d opens no fifth line: four
// lines are joined by three CR LF pairs.
TEST(ItemFile, FeedTextJoinsLinesWithCrLf) {
  FeedText t;
  ASSERT_TRUE(DecodeFeedText("a\nb\r\nc\rd\n", t));
  EXPECT_EQ(t.text, "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(t.lines, 4u);
}

TEST(NewsBin, ABinFileFoundBrokenIsSetAsideAndANewOneTakesTheItem) {
  for (std::string junk : {std::string("this is no bin\r\nline two\r\nline three\r\nline four\r\n"), std::string(),
                           std::string(ItemFileSkeleton).substr(0, 60)}) {
    TempHome home;
    // Taking the notices also empties the list, so leftovers from an earlier round cannot spoil
    // the count of one below.
    TakeBrokenFileNotices();
    std::string feed = CopyFixture("quoted-title.xml");
    std::string bin = ExtendedFolder() + "Junk.bin";
    WriteAll(bin, junk);
    std::string error;
    ASSERT_EQ(CopyItemToBin(feed, "Earlier story ", bin, "Junk", &error), BinCopyResult::Copied) << error;
    // The broken file is kept beside, byte for byte, and the user is told once.
    std::vector<std::string> kept = KeptCopies(bin);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadAll(kept[0]), junk);
    std::vector<BrokenFileNotice> notices = TakeBrokenFileNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].path, bin);
    EXPECT_EQ(notices[0].keptAs, kept[0]);
    Bin b;
    LoadBin(bin, b);
    ASSERT_EQ(b.items.size(), 1u);
    EXPECT_EQ(NodeText(b.doc.child("rss").child("channel").child("title")), "Junk");
    // The next copy goes into the new file with no further word.
    ASSERT_EQ(CopyItemToBin(feed, "Earlier story ", bin, "Junk", &error), BinCopyResult::Copied) << error;
    EXPECT_TRUE(TakeBrokenFileNotices().empty());
    EXPECT_EQ(KeptCopies(bin).size(), 1u);
  }
}
