// Marking a whole stored feed read at once, and taking it back.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/store/LocalFeedFile.h"

namespace {

// Builds small RSS feeds in a temporary home, marks their unread items read with MarkAllItemsRead,
// and hands the titles it reports to MarkItemsUnread as the undo. Those titles are all that links
// the two calls, so the list from the first has to be kept for the second. Results are checked
// through item counts, single fields and the raw bytes on disk, for UTF-8 and GB2312 feeds and for
// a cut-off file that both calls must refuse with a reason.
struct Mark {
  std::string title;
  std::string read;  // "" when the item has no read element
};

std::string Feed(const std::vector<Mark>& items, const std::string& encoding = "utf-8") {
  std::string s = "<?xml version=\"1.0\" encoding=\"" + encoding +
                  "\"?>\r\n<!-- kept -->\r\n<rss version=\"2.0\">\r\n<channel>\r\n<title>C</title>\r\n";
  for (const Mark& m : items) {
    // The space before the closing CDATA bracket belongs to the title, so an item made from "A" is
    // reported and looked up as "A ".
    s += "<item>\r\n\t<title><![CDATA[" + m.title + " ]]></title>\r\n";
    if (!m.read.empty()) s += "\t<read>" + m.read + "</read>\r\n";
    s += "</item>\r\n";
  }
  return s + "</channel>\r\n</rss>\r\n";
}

}  // namespace

TEST(ReadMarks, MarkAllReadChangesOnlyUnreadItemsAndUndoRestoresThem) {
  const struct {
    const char* name;
    std::vector<Mark> items;
    std::vector<std::string> newlyRead;
  } cases[] = {
      {"no read element counts as unread", {{"A", ""}, {"B", "Y"}, {"C", "N"}}, {"A ", "C "}},
      {"everything read already", {{"A", "Y"}, {"B", "Y"}}, {}},
      {"an empty feed", {}, {}},
      {"two items with one title", {{"Same", "N"}, {"Same", "N"}, {"Other", "Y"}}, {"Same ", "Same "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    std::string path = home.data() + "feeds/a.xml";
    WriteAll(path, Feed(c.items));
    const std::string before = ReadAll(path);
    std::vector<std::string> changed;
    ASSERT_TRUE(MarkAllItemsRead(path, &changed));
    EXPECT_EQ(changed, c.newlyRead);
    EXPECT_EQ(CountItems(path, true), 0);
    EXPECT_NE(ReadAll(path).find("<!-- kept -->"), std::string::npos);
    if (c.newlyRead.empty()) {
      EXPECT_EQ(ReadAll(path), before);  // nothing to write
    }

    ASSERT_TRUE(MarkItemsUnread(path, changed));
    int unreadBefore = 0;
    // Adds one for a missing mark as well as for "N": the first case has "", "Y" and "N" and gives
    // 2.
    for (const Mark& m : c.items) unreadBefore += m.read != "Y";
    EXPECT_EQ(CountItems(path, true), unreadBefore);
    // Items that were read before the mark-all stay read after the undo.
    for (const Mark& m : c.items) {
      // A lookup by title cannot tell two items of one title apart, so "Same" is left out.
      if (m.read == "Y" && m.title != "Same") {
        EXPECT_EQ(GetItemField(path, m.title + " ", "read"), "Y");
      }
    }
  }
}

TEST(ReadMarks, KeepsTheEncodingAndReportsBrokenFiles) {
  TempHome home;
  std::string path = home.data() + "feeds/gb.xml";
  // "新闻" in GB2312.
  WriteAll(path, Feed({{"\xd0\xc2\xce\xc5", "N"}}, "gb2312"));
  std::vector<std::string> changed;
  ASSERT_TRUE(MarkAllItemsRead(path, &changed));
  ASSERT_EQ(changed.size(), 1u);
  // The title is reported in UTF-8, while the file keeps its GB2312 bytes, as checked below.
  EXPECT_EQ(changed[0], "\xe6\x96\xb0\xe9\x97\xbb ");
  std::string bytes = ReadAll(path);
  EXPECT_NE(bytes.find("encoding=\"gb2312\""), std::string::npos);
  EXPECT_NE(bytes.find("\xd0\xc2\xce\xc5"), std::string::npos);
  ASSERT_TRUE(MarkItemsUnread(path, changed));
  EXPECT_EQ(CountItems(path, true), 1);

  std::string bad = home.data() + "feeds/bad.xml";
  WriteAll(bad, "<rss><channel><item>");
  std::string err;
  EXPECT_FALSE(MarkAllItemsRead(bad, nullptr, &err));
  EXPECT_FALSE(err.empty());
  // A refused file must keep its bytes.
  EXPECT_EQ(ReadAll(bad), "<rss><channel><item>");
  err.clear();
  EXPECT_FALSE(MarkItemsUnread(bad, {"x"}, &err));
  EXPECT_FALSE(err.empty());
}
