/*
 * Exercises the extended outline file from creation through loading to editing in place. The tests
 * that touch the disk start with a TempHome, put a file at ExtendedFilePath(), load it into a tree
 * of nodes and compare captions, records and the bytes left on disk. Edits take an outline's
 * place, text and outline path from a loaded record, so a record has to match the file as it
 * stands when the edit runs. Notices of broken files collect in state shared beyond one test, and
 * TakeBrokenFileNotices both returns and empties them.
 */
#include "core/extended/ExtendedFile.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/OpmlFile.h"
#include "core/xml/BrokenFile.h"

TEST(ExtendedFile, MissingFileIsCreatedWithTwoPlainRoots) {
  TempHome home;
  std::string path = ExtendedFilePath();
  ASSERT_FALSE(FileExists(path));
  ASSERT_TRUE(EnsureExtendedFile(path));
  std::string text = ReadAll(path);
  EXPECT_EQ(text, ExtendedTemplate);
  // The declaration is 38 characters and its CRLF makes 40; the closing tag below is 11 plus CRLF,
  // 13. Comparing with ExtendedTemplate alone would not pin these line ends, since a changed
  // template still equals itself.
  EXPECT_EQ(text.substr(0, 40), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  EXPECT_EQ(text.substr(text.size() - 13), "</Extended>\r\n");
  std::vector<ExtendedNode> nodes;
  std::string error;
  ASSERT_TRUE(LoadExtendedNodes(path, nodes, error)) << error;
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].caption, "剪报室");
  EXPECT_EQ(nodes[1].caption, "监视室");
  // The built-in roots spell the type attribute differently, so they are untyped.
  EXPECT_EQ(nodes[0].image, 0);
  EXPECT_EQ(nodes[0].record.extendedtype, "");
  EXPECT_TRUE(nodes[0].children.empty());
}

TEST(ExtendedFile, ExistingFileIsNeverReplacedButABrokenOneIsSetAsideWhenRead) {
  TempHome home;
  // Drops notices left by earlier tests in the same process, so the count of one below covers this
  // file alone.
  TakeBrokenFileNotices();
  std::string path = ExtendedFilePath();
  WriteAll(path, "<Extended><body><outline text=");
  // True here says only that a file is present: the text breaks off inside an attribute and is
  // still left byte for byte.
  ASSERT_TRUE(EnsureExtendedFile(path));
  EXPECT_EQ(ReadAll(path), "<Extended><body><outline text=");
  // Read while the program runs: kept beside, told once, the built-in file
  // read in its place.
  std::vector<ExtendedNode> nodes;
  std::string error;
  ASSERT_TRUE(LoadExtendedNodes(path, nodes, error)) << error;
  EXPECT_EQ(nodes.size(), 2u);
  EXPECT_EQ(ReadAll(path), ExtendedTemplate);
  std::vector<std::string> kept = KeptCopies(path);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadAll(kept[0]), "<Extended><body><outline text=");
  std::vector<BrokenFileNotice> notices = TakeBrokenFileNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].path, path);
  // The second load meets the built-in file written by the first, so it adds no further notice.
  ASSERT_TRUE(LoadExtendedNodes(path, nodes, error)) << error;
  EXPECT_TRUE(TakeBrokenFileNotices().empty());
  // A file that cannot be read at all is not known to be broken: it stays.
  std::remove(path.c_str());
  // Loading does not create a missing file; that is left to EnsureExtendedFile.
  EXPECT_FALSE(LoadExtendedNodes(path, nodes, error));
  EXPECT_FALSE(FileExists(path));
}

TEST(ExtendedFile, CaptionsIconsAndLevels) {
  TempHome home;
  std::string path = ExtendedFilePath();
  WriteAll(path,
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Extended><body>"
           "<outline text=\"剪报室\" extendedtype=\"Stuff\" nodetype=\"ROOT\">"
           "<outline text=\"Keep\" extendedtype=\"Stuff\" path=\"Keep\" unreadinfo=\"1\" allinfo=\"3\">"
           "<outline text=\"Deep\"/></outline>"
           "<outline text=\"Half\" extendedtype=\"Stuff\" unreadinfo=\"1\"/></outline>"
           "<outline text=\"监视室\" extendedtype=\"Watch\" nodetype=\"ROOT\">"
           "<outline text=\"Top (US)\" extendedtype=\"Watch\" path=\"Top (US)\" keywords=\"a,b\" location=\"10\""
           " options=\"001\"/></outline>"
           "<other text=\"x\"/></body></Extended>");
  std::vector<ExtendedNode> nodes;
  std::string error;
  ASSERT_TRUE(LoadExtendedNodes(path, nodes, error)) << error;
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].caption, "剪报室");
  EXPECT_EQ(nodes[0].image, 8);
  EXPECT_EQ(nodes[1].caption, "监视");  // the language default of a typed watch root
  EXPECT_EQ(nodes[1].image, 9);
  ASSERT_EQ(nodes[0].children.size(), 2u);
  // The counts are shown as unread/all, here unreadinfo 1 and allinfo 3. "Half" has no allinfo and
  // keeps its bare name.
  EXPECT_EQ(nodes[0].children[0].caption, "Keep(1/3)");
  EXPECT_TRUE(nodes[0].children[0].children.empty());  // a third level is not shown
  EXPECT_EQ(nodes[0].children[1].caption, "Half");
  const EXTENDED_TREE_INFO_STRUCT& w = nodes[1].children[0].record;
  EXPECT_EQ(w.keywords, "a,b");
  EXPECT_EQ(w.location, "10");
  EXPECT_EQ(w.options, "001");
  // The file name comes from the path attribute and the ending from the type: .wah for Watch, .bin
  // for Stuff. An outline without a path has no item file and gives an empty string.
  EXPECT_EQ(ItemFileOf(w), ExtendedFolder() + "Top (US).wah");
  EXPECT_EQ(ItemFileOf(nodes[0].children[0].record), ExtendedFolder() + "Keep.bin");
  EXPECT_EQ(ItemFileOf(nodes[0].children[1].record), "");
  // The root is named by its text in the file, 监视室, although the node's caption was replaced by
  // 监视. Building the path from captions would miss the outline.
  EXPECT_EQ(OutlinePathOf(w), "监视室,\"Top (US)\"");

  // The result points into `nodes` itself, so it holds only while that vector is not reloaded or
  // resized. The whole name must match: "Top " finds nothing although "Top (US)" begins with it.
  EXPECT_EQ(FindExtendedNode(nodes, "Keep"), &nodes[0].children[0]);
  EXPECT_EQ(FindExtendedNode(nodes, "Top (US)"), &nodes[1].children[0]);
  EXPECT_EQ(FindExtendedNode(nodes, "Top "), nullptr);
}

// The limit counts bytes, not characters: 名 takes three bytes in UTF-8, so with 98 letters it is
// 99 characters but 101 bytes and is refused. Spaces, parentheses and Chinese text pass.
TEST(ExtendedFile, UnsafeNames) {
  struct Case {
    std::string name;
    ExtendedNameFault fault;
  } cases[] = {
      {"", ExtendedNameFault::Empty},
      {"Good name (1)", ExtendedNameFault::None},
      {"中文名称", ExtendedNameFault::None},
      {"a/b", ExtendedNameFault::Unsafe},
      {".hidden", ExtendedNameFault::Unsafe},
      {"..", ExtendedNameFault::Unsafe},
      {"tab\there", ExtendedNameFault::Unsafe},
      {"del\x7F", ExtendedNameFault::Unsafe},
      {std::string(100, 'a'), ExtendedNameFault::None},
      {std::string(101, 'a'), ExtendedNameFault::Unsafe},
      {"名" + std::string(98, 'a'), ExtendedNameFault::Unsafe},  // 101 bytes
  };
  for (const Case& c : cases) EXPECT_EQ(CheckExtendedName(c.name), c.fault) << c.name;
}

// A file edited by hand may hold two bins of one name: each node still writes
// its own outline, also after an earlier sibling was removed.
TEST(ExtendedFile, SameNamedBinsWriteTheirOwnOutlines) {
  TempHome home;
  std::string path = ExtendedFilePath();
  WriteAll(path,
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Extended version=\"1.0\"><body>"
           "<outline text=\"剪报室\" extendedtype=\"Stuff\" nodetype=\"ROOT\">"
           "<outline text=\"Dup\" path=\"Dup\" extendedtype=\"Stuff\" description=\"first\"/>"
           "<outline text=\"Dup\" path=\"Dup\" extendedtype=\"Stuff\" description=\"second\"/>"
           "<outline text=\"Dup\" path=\"Dup\" extendedtype=\"Stuff\" description=\"third\"/>"
           "</outline></body></Extended>\n");
  std::vector<ExtendedNode> nodes;
  std::string error;
  ASSERT_TRUE(LoadExtendedNodes(path, nodes, error)) << error;
  // Reads the file afresh into its own vector, so `nodes` keeps the places from the first load.
  // EXPECT_TRUE is used because ASSERT_TRUE returns without a value, which a lambda returning a
  // vector cannot do.
  auto descriptions = [&] {
    std::vector<ExtendedNode> now;
    std::string e;
    EXPECT_TRUE(LoadExtendedNodes(path, now, e));
    std::vector<std::string> out;
    for (const ExtendedNode& n : now[0].children) out.push_back(n.record.description + "=" + n.record.unreadinfo);
    return out;
  };
  EXTENDED_TREE_INFO_STRUCT second = nodes[0].children[1].record;
  // Text and outline path are the same for all three bins, so only the place tells the second from
  // the others.
  ASSERT_TRUE(Unwrap(SetOutlineAttrsAt(path, second.place, second.text, OutlinePathOf(second), {{"unreadinfo", "2"}})));
  EXPECT_EQ(descriptions(), (std::vector<std::string>{"first=", "second=2", "third="}));
  EXTENDED_TREE_INFO_STRUCT first = nodes[0].children[0].record;
  ASSERT_TRUE(Unwrap(DeleteOutlineAt(path, first.place, first.text, OutlinePathOf(first))));
  EXPECT_EQ(descriptions(), (std::vector<std::string>{"second=2", "third="}));
  // The tree moves the later siblings' places up after a removal.
  EXTENDED_TREE_INFO_STRUCT third = nodes[0].children[2].record;
  // `nodes` was loaded before the removal, so this record still holds the third position while
  // only two bins are left. The last element of the place is the position among siblings, hence
  // one less.
  --third.place.back();
  ASSERT_TRUE(Unwrap(SetOutlineAttrsAt(path, third.place, third.text, OutlinePathOf(third), {{"unreadinfo", "5"}})));
  EXPECT_EQ(descriptions(), (std::vector<std::string>{"second=2", "third=5"}));
}
