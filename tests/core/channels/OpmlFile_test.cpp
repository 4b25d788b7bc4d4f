/*
 * Runs the path-based outline operations on a real list file and reads the result back from disk.
 * A path is a comma text of outline names, split and joined by the first tests, then followed
 * through the outlines under the body by lookups, edits, moves and deletes. The fixture gives each
 * test its own copy of the list. The later tests put one table of changing operations through load
 * failures and save failures, where the file must stay as it was.
 */
#include "core/channels/OpmlFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/Encoding.h"
#include "core/base/FileIo.h"
#include "core/channels/ChannelTree.h"
#include "core/xml/XmlFile.h"

namespace {

using Names = std::vector<std::string>;

struct SplitCase {
  const char* text;
  Names items;
};

TEST(CommaText, SplitsLikeCommaText) {
  // Outside quotes a space parts items just as a comma does, so "a b,c" gives three. Inside quotes
  // both are plain text and a doubled quote stands for one. A trailing comma adds an empty item,
  // blank text gives no items, and an unclosed quote runs to the end of the text.
  const SplitCase cases[] = {
      {R"("News","Sport")", {"News", "Sport"}},
      {"监视室,\"My watch\"", {"监视室", "My watch"}},
      {"a b,c", {"a", "b", "c"}},
      {R"("a b",c)", {"a b", "c"}},
      {R"("say ""hi""")", {"say \"hi\""}},
      {"", {}},
      {"   ", {}},
      {"a,", {"a", ""}},
      {R"("",x)", {"", "x"}},
      {R"("open)", {"open"}},
      {R"(  "x" ,  "y"  )", {"x", "y"}},
      {R"("a,b","c")", {"a,b", "c"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommaText(c.text), c.items) << c.text;
}

TEST(CommaText, JoinedPathGivesEveryNameBack) {
  // These names would break if written bare: a comma or space would split them, the padding would
  // be lost and the empty one would vanish. Joining quotes each name, which is what lets them come
  // back unchanged.
  const Names names = {"News", "Top (US)", "a,b", "Say \"hi\"", " padded ", "", "新闻"};
  EXPECT_EQ(SplitCommaText(JoinOutlinePath(names)), names);
  EXPECT_EQ(JoinOutlinePath({"News", "Sport"}), R"("News","Sport")");
  EXPECT_EQ(JoinOutlinePath({}), "");
}

class OpmlFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file = home.data() + "channels.opml";
    WriteAll(file, ReadAll(FixturePath("opml/tree.opml")));
  }
  // Reads the file again on each call, so it sees what was saved and not some state left in
  // memory. The returned node belongs to doc and must not be used after the next Find, which loads
  // doc anew.
  pugi::xml_node Find(const std::string& path) {
    std::string enc, err;
    EXPECT_TRUE(LoadXmlFile(file, doc, enc, err)) << err;
    return FindOutline(FindOutlineBody(doc), path);
  }
  TempHome home;
  std::string file;
  pugi::xml_document doc;
};

TEST_F(OpmlFileTest, FindOutlineFollowsThePathRules) {
  struct Case {
    const char* path;
    const char* title;  // nullptr: none
  };
  const Case cases[] = {
      {R"("News","Sport")", "Sport"},
      {"News,Sport", "Sport"},
      {R"("News","Local","Town")", "Town"},
      {R"("A","y")", "y second"},  // the last same-named sibling's result counts
      {R"("A","x")", nullptr},     // ... even when it lacks the rest of the path
      {R"("Say ""hi"", all")", "quoted"},
      {R"("新闻")", "新闻"},
      {R"("Sport")", nullptr},  // not a top-level outline
      {R"("Nope","Sport")", nullptr},
      {"", nullptr},
      {R"("News","Sport","Deeper")", nullptr},
  };
  for (const auto& c : cases) {
    pugi::xml_node n = Find(c.path);
    if (c.title) {
      // A null pugixml node yields an empty attribute value, so a path that wrongly finds nothing
      // shows up as a mismatch and not as a crash.
      EXPECT_STREQ(n.attribute("title").value(), c.title) << c.path;
    } else {
      EXPECT_FALSE(n) << c.path << " found " << n.attribute("title").value();
    }
  }
  // The last element takes the first of same-named siblings.
  pugi::xml_node a = Find(R"("A")");
  // This "A" begins with "x", yet the path "A","x" found nothing above: with more names to follow
  // the later "A" decides, while as the last name the first "A" is taken.
  EXPECT_STREQ(a.first_child().attribute("text").value(), "x");
}

// The tree is built from outline elements only, so the path of one of its
// nodes must not be lost to another element that carries the same text.
TEST_F(OpmlFileTest, PathsGoThroughOutlinesOnly) {
  // The strays stand after the real outlines on purpose. For "A","x" the last same-named sibling
  // decides, so if "outlyne" or "ns:outline" counted as an outline, the lookup would end in an
  // element without children and lose the channel.
  WriteAll(file,
           "<?xml version=\"1.0\"?><opml version=\"1.0\"><head/><body>"
           "<outline text=\"A\" title=\"folder\"><outline text=\"x\" title=\"channel\"/>"
           "<note text=\"x\" title=\"note\"/></outline>"
           "<outlyne text=\"A\" title=\"stray\"/><ns:outline text=\"A\" title=\"prefixed\"/></body></opml>");
  EXPECT_STREQ(Find(R"("A")").attribute("title").value(), "folder");
  EXPECT_STREQ(Find(R"("A","x")").attribute("title").value(), "channel");
  EXPECT_EQ(Unwrap(GetOutlineAttr(file, R"("A","x")", "title")), "channel");
  ChannelTree tree(file);
  ASSERT_TRUE(tree.LoadChannelTree());
  ASSERT_TRUE(tree.LoadAllFolders());
  NodeId x = tree.FindNodeByName("x");
  ASSERT_NE(x, NoNode);
  // The path comes from the tree and is resolved again in the file, so both must agree on which
  // elements count as nodes.
  EXPECT_TRUE(Unwrap(SetOutlineAttr(file, tree.NodePath(x), "lid", "{X}")));
  EXPECT_EQ(Unwrap(GetOutlineAttr(file, tree.NodePath(x), "lid")), "{X}");
}

TEST_F(OpmlFileTest, SetAndGetAttribute) {
  EXPECT_TRUE(Unwrap(SetOutlineAttr(file, R"("News","Sport")", "allinfo", "42")));
  EXPECT_TRUE(Unwrap(SetOutlineAttr(file, R"("News","Sport")", "lid", "{ABC}")));  // added when missing
  EXPECT_EQ(Unwrap(GetOutlineAttr(file, R"("News","Sport")", "allinfo")), "42");
  EXPECT_EQ(Unwrap(GetOutlineAttr(file, R"("News","Sport")", "lid")), "{ABC}");
  // A missing attribute and a path that finds no outline both read as an empty string, so the
  // value alone does not tell them apart.
  EXPECT_EQ(Unwrap(GetOutlineAttr(file, R"("News","Sport")", "missing")), "");
  EXPECT_EQ(Unwrap(GetOutlineAttr(file, R"("Nope")", "text")), "");
  EXPECT_TRUE(Unwrap(SetOutlineAttrs(file, R"("Solo")", {{"allinfo", "9"}, {"unreadinfo", "4"}})));
  EXPECT_EQ(Unwrap(GetOutlineAttr(file, R"("Solo")", "allinfo")) + "/" +
                Unwrap(GetOutlineAttr(file, R"("Solo")", "unreadinfo")),
            "9/4");
  EXPECT_FALSE(Unwrap(SetOutlineAttrs(file, R"("Nope")", {{"allinfo", "9"}})));
  // Attribute order in the saved file is checked too: the added lid stands directly after allinfo.
  // The std::string makes this a comparison of text and not of pointers.
  EXPECT_EQ(Find(R"("News","Sport")").attribute("lid").previous_attribute().name(), std::string("allinfo"));
}

TEST_F(OpmlFileTest, PathThatFindsNothingLeavesTheFileAlone) {
  // Comparing bytes also catches a needless save that would only reformat the file.
  const std::string before = ReadAll(file);
  EXPECT_FALSE(Unwrap(SetOutlineAttr(file, R"("News","Nope")", "text", "x")));
  EXPECT_FALSE(Unwrap(DeleteOutline(file, R"("Nope")")));
  EXPECT_FALSE(Unwrap(MoveOutline(file, R"("Nope")", R"("News")", true)));
  EXPECT_EQ(ReadAll(file), before);
}

TEST_F(OpmlFileTest, DeleteRemovesTheWholeOutline) {
  EXPECT_TRUE(Unwrap(DeleteOutline(file, R"("News","Local")")));
  EXPECT_FALSE(Find(R"("News","Local")"));
  EXPECT_FALSE(Find(R"("News","Local","Town")"));
  EXPECT_TRUE(Find(R"("News","Sport")"));
}

// A folder nested a million levels deep (an imported file can hold one) is
// deleted, and moved, without following its depth on the stack.
TEST_F(OpmlFileTest, FolderNestedAMillionLevelsDeepIsDeletedAndMoved) {
  const int depth = 1000000;
  std::string opml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><opml><body><outline text=\"Keep\"/>";
  // The nesting is written as text, a million start tags and then as many end tags, so that
  // building the input needs no recursion either.
  for (int i = 0; i < depth; ++i) opml += "<outline text=\"d\">";
  for (int i = 0; i < depth; ++i) opml += "</outline>";
  WriteAll(file, opml + "</body></opml>");
  EXPECT_TRUE(Unwrap(MoveOutline(file, R"("d")", R"("Keep")", true)));
  EXPECT_TRUE(Find(R"("Keep","d","d")"));
  EXPECT_TRUE(Unwrap(DeleteOutline(file, R"("Keep","d")")));
  EXPECT_FALSE(Find(R"("Keep","d")"));
  EXPECT_TRUE(Find(R"("Keep")"));
}

TEST_F(OpmlFileTest, AddOutlineFallsBackToBody) {
  // The result tells whether the parent path named an outline, not whether something was added.
  // With an unknown or empty path the new outline goes to the end of the body and the result is
  // false, so a caller must not take false for an unchanged file.
  EXPECT_TRUE(Unwrap(AddOutline(file, R"("News")", "New Channels")));
  pugi::xml_node added = Find(R"("News","New Channels")");
  ASSERT_TRUE(added);
  EXPECT_STREQ(added.attribute("title").value(), "New Channels");
  EXPECT_FALSE(added.next_sibling());  // appended last

  EXPECT_FALSE(Unwrap(AddOutline(file, "", "Top")));  // the root's path names no outline
  EXPECT_FALSE(Unwrap(AddOutline(file, R"("Nope")", "Lost")));
  ASSERT_TRUE(Find(R"("Top")"));
  EXPECT_TRUE(Find(R"("Lost")"));
  // "Lost" was added after "Top", so it is the body's last child. doc still holds the file as
  // loaded by the Find just above.
  EXPECT_STREQ(FindOutlineBody(doc).last_child().attribute("text").value(), "Lost");
}

TEST_F(OpmlFileTest, MoveOutlineCopiesDeepAndDeletesTheSource) {
  EXPECT_TRUE(Unwrap(MoveOutline(file, R"("News","Local")", R"("Solo")", true)));
  EXPECT_FALSE(Find(R"("News","Local")"));
  EXPECT_STREQ(Find(R"("Solo","Local","Town")").attribute("xmlUrl").value(), "http://127.0.0.1/town.xml");

  // The last argument decides whether the source is deleted; with false this is a plain copy. An
  // unknown target falls back to the body as in AddOutline, but here the result is true, because
  // the source was found and copied.
  EXPECT_TRUE(Unwrap(MoveOutline(file, R"("News","Sport")", R"("Nope")", false)));  // copy to body
  EXPECT_TRUE(Find(R"("News","Sport")"));
  EXPECT_TRUE(Find(R"("Sport")"));
}

TEST_F(OpmlFileTest, MoveIntoItsOwnSubtreeIsRefused) {
  const std::string before = ReadAll(file);
  // Deleting the source after copying it into its own subtree would delete the copy with it. The
  // outline itself counts as part of that subtree, hence the second case.
  EXPECT_FALSE(Unwrap(MoveOutline(file, R"("News")", R"("News","Local")", true)));
  EXPECT_FALSE(Unwrap(MoveOutline(file, R"("News")", R"("News")", true)));
  EXPECT_EQ(ReadAll(file), before);
}

// Whether an outline operation worked, and why not.
struct Outcome {
  bool ok;
  std::string reason;
};
template <typename T>
Outcome OutcomeOf(const Result<T>& result) {
  return {result.ok(), result.reason()};
}

// Every path-based operation, each one changing the file when it works.
struct Operation {
  const char* name;
  std::function<Outcome(const std::string& file)> run;
};
// The lambdas capture the paths by value because they outlive this function. Each operation has to
// find its target in the fixture list: one that changes nothing does not save, and would then
// succeed in the failed-save test.
std::vector<Operation> ChangingOperations() {
  const std::string news = R"("News")", sport = R"("News","Sport")";
  return {
      {"SetOutlineAttr", [=](const std::string& f) { return OutcomeOf(SetOutlineAttr(f, sport, "lid", "{S}")); }},
      {"SetOutlineAttrs",
       [=](const std::string& f) {
         return OutcomeOf(SetOutlineAttrs(f, sport, {{"a", "1"}}));
       }},
      {"SetOutlinesAttrs",
       [=](const std::string& f) {
         return OutcomeOf(SetOutlinesAttrs(f, {{sport, {{"a", "1"}}}}));
       }},
      {"DeleteOutline", [=](const std::string& f) { return OutcomeOf(DeleteOutline(f, sport)); }},
      {"AddOutline", [=](const std::string& f) { return OutcomeOf(AddOutline(f, news, "New")); }},
      {"AddOutlineWithAttrs",
       [=](const std::string& f) {
         return OutcomeOf(AddOutlineWithAttrs(f, news, {{"text", "New"}}));
       }},
      {"MoveOutline", [=](const std::string& f) { return OutcomeOf(MoveOutline(f, sport, R"("Solo")", true)); }},
      {"SetOutlineAttrsAt",
       [=](const std::string& f) {
         return OutcomeOf(SetOutlineAttrsAt(f, {0, 0}, "Sport", sport, {{"a", "1"}}));
       }},
      {"DeleteOutlineAt",
       [=](const std::string& f) {
         return OutcomeOf(DeleteOutlineAt(f, {0, 0}, "Sport", sport));
       }},
  };
}

TEST_F(OpmlFileTest, AFileThatCannotBeLoadedFailsEveryOperationWithItsReason) {
  struct Case {
    const char* what;
    const char* bytes;  // nullptr: no file
    const char* cause;  // in the reason
  };
  // The byte E9 opens a three-byte UTF-8 sequence, but a quote follows it, so the last file is not
  // valid UTF-8 and declares no other encoding.
  const Case cases[] = {
      {"missing", nullptr, "cannot be read"},
      {"not well-formed", "<opml><body><outline text='a'></body></opml>", "at offset"},
      {"undeclared encoding", "<opml><body><outline text='\xE9'/></body></opml>", "not UTF-8"},
  };
  std::vector<Operation> operations = ChangingOperations();
  // Reading joins the table only here. It never saves, so it would not fail in the failed-save
  // test.
  operations.push_back(
      {"GetOutlineAttr", [](const std::string& f) { return OutcomeOf(GetOutlineAttr(f, R"("a")", "text")); }});
  for (const Case& c : cases) {
    std::filesystem::remove(file);
    if (c.bytes) WriteAll(file, c.bytes);
    for (const Operation& op : operations) {
      Outcome out = op.run(file);
      EXPECT_FALSE(out.ok) << c.what << ", " << op.name;
      // rfind with position 0 matches only at the start, so the reason has to begin with the
      // file's path.
      EXPECT_EQ(out.reason.rfind(file + ": ", 0), 0u) << c.what << ", " << op.name << ": " << out.reason;
      EXPECT_NE(out.reason.find(c.cause), std::string::npos) << c.what << ", " << op.name << ": " << out.reason;
      // A failed operation must neither touch a broken file nor create a missing one.
      if (c.bytes)
        EXPECT_EQ(ReadAll(file), c.bytes) << c.what << ", " << op.name;
      else
        EXPECT_FALSE(std::filesystem::exists(file)) << op.name;
    }
  }
}

TEST_F(OpmlFileTest, AFailedSaveFailsWithItsReasonAndLeavesTheFile) {
  const std::string before = ReadAll(file);
  // The temporary file a save writes first cannot be made.
  ASSERT_TRUE(std::filesystem::create_directory(file + TempFileSuffix()));
  for (const Operation& op : ChangingOperations()) {
    Outcome out = op.run(file);
    EXPECT_FALSE(out.ok) << op.name;
    // The reason names the temporary file, since that is where the save failed.
    EXPECT_EQ(out.reason.rfind(file + TempFileSuffix() + ": ", 0), 0u) << op.name << ": " << out.reason;
    EXPECT_EQ(ReadAll(file), before) << op.name;
  }
  // An operation that changes nothing does not save, and works.
  Result<bool> unchanged = SetOutlineAttr(file, R"("Nope")", "lid", "{N}");
  EXPECT_TRUE(unchanged.ok()) << unchanged.reason();
  // The fallback is the opposite of the expected value, so a failed result cannot pass for a false
  // one.
  EXPECT_FALSE(unchanged.value_or(true));
  Result<std::string> read = GetOutlineAttr(file, R"("News","Sport")", "allinfo");
  EXPECT_EQ(read.value_or(""), "20") << read.reason();
}

TEST_F(OpmlFileTest, EditKeepsDeclaredEncodingAndAnyDocumentElement) {
  std::string gb;
  ASSERT_TRUE(
      FromUtf8("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<ext><head/><body>"
               "<outline text=\"监视室\"><outline text=\"中文\"/></outline></body></ext>",
               "gb2312", gb));
  WriteAll(file, gb);
  EXPECT_TRUE(Unwrap(SetOutlineAttr(file, "监视室,\"中文\"", "unreadinfo", "5")));
  const std::string bytes = ReadAll(file);
  EXPECT_NE(bytes.find("encoding=\"gb2312\""), std::string::npos);
  std::string gbName;
  ASSERT_TRUE(FromUtf8("中文", "gb2312", gbName));
  EXPECT_NE(bytes.find(gbName), std::string::npos);
  EXPECT_EQ(Unwrap(GetOutlineAttr(file, "监视室,\"中文\"", "unreadinfo")), "5");
  // Nothing but the file itself is left in the folder (saves go through a renamed temporary).
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(home.data())) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
}

}  // namespace
