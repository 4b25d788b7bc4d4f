/*
 * Tests the channel tree against an OPML file in a temporary home: loading, lookup, moves,
 * deletion, icons and writes back to the file. Folders are read one level at a time, so tests that
 * need deeper nodes load them first. Tests on the shared fixture run with an observer that counts
 * children from notifications and is compared with the tree at the end. The identity tests build
 * their own trees from lists with repeated or odd names and look at the file, the running tree and
 * often a fresh read, so that a write on the wrong outline shows.
 */
#include "core/channels/ChannelTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <map>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/Encoding.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelUpdateAll.h"
#include "core/channels/OpmlFile.h"
#include "core/xml/XmlFile.h"

namespace {

// Keeps its own child counts from the notifications alone, the way an item
// model does, so that a missing or misplaced notification shows as a mismatch.
class MirrorObserver : public ChannelTreeObserver {
 public:
  // Only a reference is kept, so the tree has to outlive the observer. Nodes loaded between
  // construction and AddObserver are not announced here and need another Rebuild.
  explicit MirrorObserver(const ChannelTree& t) : tree(t) { Rebuild(); }
  void BeginReset() override { ++open; }
  void EndReset() override {
    --open;
    // A reset does not say which rows changed, so the counts are read afresh once it is over.
    Rebuild();
  }
  void BeginInsert(NodeId p, int first, int last) override {
    ++open;
    // Both ends are included: rows 2 to 4 are 3 nodes. There is one pending slot, so an insertion
    // or removal has to end before the next one begins.
    pending = {p, last - first + 1};
    firstRow = first;
  }
  void EndInsert() override {
    --open;
    counts[pending.first] += pending.second;
    // A view asks inserted rows for their own children.
    for (int r = firstRow; r < firstRow + pending.second; ++r) {
      NodeId added = tree.ChildAt(pending.first, r);
      // A folder can arrive with a placeholder or children already below it. Without this step it
      // would count as empty and fail ExpectInStep.
      counts[added] = tree.ChildCount(added);
    }
  }
  void BeginRemove(NodeId p, int first, int last) override {
    ++open;
    // The number is negative so that EndRemove can add it just as EndInsert does. Entries of the
    // removed nodes stay in the map, but ExpectInStep visits live nodes only and identities are
    // not reused.
    pending = {p, -(last - first + 1)};
  }
  void EndRemove() override {
    --open;
    counts[pending.first] += pending.second;
  }
  void BeginMove(NodeId sp, int, NodeId dp, int) override {
    ++open;
    // A move is counted as one node and applied at once, without the pending slot. Within a single
    // parent the two changes cancel out.
    counts[sp] -= 1;
    counts[dp] += 1;
  }
  void EndMove() override { --open; }
  void NodeChanged(NodeId) override { ++changes; }

  void Rebuild() {
    counts.clear();
    for (NodeId id = tree.Root(); id != NoNode; id = tree.NextInTreeOrder(id)) counts[id] = tree.ChildCount(id);
  }
  // Every live node's count as the tree has it.
  void ExpectInStep() const {
    // Each Begin adds one and each End takes one away, so a value other than 0 means a
    // notification without its partner.
    EXPECT_EQ(open, 0);
    for (NodeId id = tree.Root(); id != NoNode; id = tree.NextInTreeOrder(id)) {
      auto it = counts.find(id);
      // A node that was never announced is taken to have no children, so it is reported only when
      // the tree does show children below it.
      int have = it == counts.end() ? 0 : it->second;
      EXPECT_EQ(have, tree.ChildCount(id)) << tree.Caption(id);
    }
  }

  const ChannelTree& tree;
  std::map<NodeId, int> counts;
  std::pair<NodeId, int> pending;
  int firstRow = 0;
  int open = 0;
  int changes = 0;
};

class ChannelTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tree was given this same path when it was constructed, so the file has to be in place
    // before the load.
    file = home.data() + "channels.opml";
    WriteAll(file, ReadAll(FixturePath("opml/tree.opml")));
    ASSERT_TRUE(tree.LoadChannelTree());
    tree.AddObserver(&mirror);
    // The load happened before the observer was attached. This sets the starting counts, and from
    // here on the mirror depends on notifications alone.
    mirror.Rebuild();
  }
  // Runs after each test of the fixture, so every change a test makes to the tree is also a check
  // of its notifications.
  void TearDown() override { mirror.ExpectInStep(); }

  // Captions of the whole tree in tree order.
  std::vector<std::string> Walk() const {
    std::vector<std::string> out;
    for (NodeId id = tree.Root(); id != NoNode; id = tree.NextInTreeOrder(id)) out.push_back(tree.Caption(id));
    return out;
  }
  NodeId Named(const std::string& name) {
    // The name is matched against the caption up to its first parenthesis, so Sport finds
    // Sport(3/20). A miss is recorded as a failure, but the test goes on with NoNode.
    NodeId id = tree.FindNodeByName(name);
    EXPECT_NE(id, NoNode) << name;
    return id;
  }

  TempHome home;
  std::string file;
  // Members are constructed in the order written: home has to exist before the tree takes its path
  // from it, and the tree before the mirror walks it.
  ChannelTree tree{home.data() + "channels.opml"};
  MirrorObserver mirror{tree};
};

using Captions = std::vector<std::string>;

TREE_INFO_OPMLSTRUCT NewFolderRecord() {
  TREE_INFO_OPMLSTRUCT r;
  r.text = r.title = "New Channels";
  return r;
}

TEST_F(ChannelTreeTest, LoadsOneLevelAndFoldersOnDemand) {
  // TempListChild is the caption of the placeholder below a folder that has not been read. The
  // three of them stand for the content of News and of the two folders named A.
  EXPECT_EQ(Walk(), (Captions{"RSS Channels", "News", "TempListChild", "A", "TempListChild", "A", "TempListChild",
                              "Solo", "Say \"hi\", all", "新闻(1/2)"}));
  NodeId root = tree.Root();
  EXPECT_EQ(tree.Node(root)->state, NodeState::Root);
  EXPECT_EQ(tree.Selected(), root);
  NodeId news = tree.FirstChild(root);
  EXPECT_EQ(tree.Node(news)->state, NodeState::Folder);
  EXPECT_TRUE(tree.HasPlaceholder(news));

  ASSERT_TRUE(tree.LoadSubtree(news));
  // Reading a folder takes the placeholder out and puts the real children in its place, so the
  // count below is 3 and not 4.
  EXPECT_FALSE(tree.HasPlaceholder(news));
  EXPECT_EQ(tree.ChildCount(news), 3);
  EXPECT_EQ(tree.Caption(tree.ChildAt(news, 0)), "Sport(3/20)");
  NodeId local = tree.ChildAt(news, 2);
  EXPECT_TRUE(tree.HasPlaceholder(local));  // each expansion reads one level
  EXPECT_EQ(tree.Node(tree.ChildAt(news, 1))->state, NodeState::Leaf);
  EXPECT_TRUE(tree.LoadSubtree(news));  // already read: nothing happens
  EXPECT_EQ(tree.ChildCount(news), 3);
  // Local, inside News, and the two folders named A are still unread.
  EXPECT_FALSE(tree.FullyLoaded());
}

TEST_F(ChannelTreeTest, LoadAllFoldersReadsEveryLevelAndReloadForgetsIt) {
  ASSERT_TRUE(tree.LoadAllFolders());
  EXPECT_TRUE(tree.FullyLoaded());
  // Each of the two folders named "A" shows its own content.
  EXPECT_EQ(Walk(), (Captions{"RSS Channels", "News", "Sport(3/20)", "Top (US)", "Local", "Town", "A", "x", "A", "y",
                              "Solo", "Say \"hi\", all", "新闻(1/2)"}));
  NodeId town = Named("Town");
  ASSERT_TRUE(tree.LoadChannelTree());
  EXPECT_FALSE(tree.FullyLoaded());
  EXPECT_FALSE(tree.Exists(town));  // identities are never reused
  // Town lies two folders deep. After the reload those folders are unread again, so a search by
  // name cannot reach it.
  EXPECT_EQ(tree.FindNodeByName("Town"), NoNode);
}

TEST_F(ChannelTreeTest, EveryNodePathFindsItsOwnOutline) {
  ASSERT_TRUE(tree.LoadAllFolders());
  EXPECT_EQ(tree.NodePath(tree.Root()), "");
  // A path lists the names from the top level down, each in quotes and separated by commas. The
  // root is left out, which makes its own path empty.
  EXPECT_EQ(tree.NodePath(Named("Sport")), R"("News","Sport")");
  int checked = 0;
  for (NodeId id = tree.NextInTreeOrder(tree.Root()); id != NoNode; id = tree.NextInTreeOrder(id)) {
    const ChannelNode* n = tree.Node(id);
    // A channel inside the same-named folders "A" is looked up through the last of them, which lacks "x".
    if (n->info.text == "x") continue;
    EXPECT_EQ(Unwrap(GetOutlineAttr(file, tree.NodePath(id), "title")), n->info.title) << tree.NodePath(id);
    ++checked;
  }
  // The full tree has 13 nodes. Leaving out the root, where the loop does not start, and the
  // skipped x gives 11.
  EXPECT_EQ(checked, 11);
}

TEST_F(ChannelTreeTest, FindNodeByNameCutsTheCaptionAtTheFirstParenthesis) {
  ASSERT_TRUE(tree.LoadAllFolders());
  EXPECT_EQ(tree.Caption(Named("Sport")), "Sport(3/20)");
  // The cut leaves the space before the parenthesis in place, so the name to search for is "Top "
  // with a trailing space. Neither the full text nor the trimmed word matches.
  EXPECT_EQ(tree.Node(Named("Top "))->info.text, "Top (US)");
  EXPECT_EQ(tree.FindNodeByName("Top (US)"), NoNode);
  EXPECT_EQ(tree.FindNodeByName("Top"), NoNode);
  EXPECT_EQ(tree.Caption(Named("Solo")), "Solo");       // unread without total: no suffix
  EXPECT_EQ(Named("A"), tree.ChildAt(tree.Root(), 1));  // the first in tree order
  EXPECT_EQ(Named("RSS Channels"), tree.Root());
  ASSERT_TRUE(tree.LoadChannelTree());
  // The placeholders are in the tree again after the reload, but a search by name does not return
  // them.
  EXPECT_EQ(tree.FindNodeByName("TempListChild"), NoNode);
}

TEST_F(ChannelTreeTest, TreeOrderSkipsPastDeletedSubtrees) {
  ASSERT_TRUE(tree.LoadAllFolders());
  NodeId news = Named("News"), local = Named("Local");
  EXPECT_EQ(tree.NextAfterSubtree(news), tree.ChildAt(tree.Root(), 1));
  // Town is the last node below News, so the search climbs through Local and News and arrives at
  // the same sibling as for News itself.
  EXPECT_EQ(tree.NextAfterSubtree(Named("Town")), tree.ChildAt(tree.Root(), 1));
  EXPECT_EQ(tree.NextInTreeOrder(Named("新闻")), NoNode);
  EXPECT_TRUE(tree.IsInSubtree(Named("Town"), news));
  EXPECT_FALSE(tree.IsInSubtree(news, local));

  EXPECT_FALSE(tree.DeleteNode(tree.Root()));
  ASSERT_TRUE(tree.DeleteNode(Named("Town")));
  EXPECT_EQ(tree.Node(local)->state, NodeState::Leaf);  // emptied folder shows a leaf
  ASSERT_TRUE(tree.DeleteNode(news));
  EXPECT_FALSE(tree.Exists(local));
  // Of 13 nodes, Town went first, and then News with Sport, Top and Local: 13 - 1 - 4 = 8.
  EXPECT_EQ(tree.NodeCount(), 8u);
}

TEST_F(ChannelTreeTest, MoveSelectedSiblingsIntoALeaf) {
  ASSERT_TRUE(tree.LoadSubtree(Named("News")));
  NodeId sport = Named("Sport"), top = Named("Top "), solo = Named("Solo");
  // The first argument is the current node and the list is the whole selection. The nodes arrive
  // as sport, top although top is the current one.
  tree.SetSelection(top, {sport, top});
  ASSERT_TRUE(tree.MoveSelectedInto(solo).value());
  EXPECT_EQ(tree.Node(solo)->state, NodeState::Folder);
  EXPECT_EQ(tree.ChildAt(solo, 0), sport);  // identities survive a move
  EXPECT_EQ(tree.ChildAt(solo, 1), top);
  // After the move the target is selected, so the next move needs a new selection.
  EXPECT_EQ(tree.Selected(), solo);
  EXPECT_EQ(Unwrap(GetOutlineAttr(file, R"("Solo","Sport")", "allinfo")), "20");
  EXPECT_EQ(Unwrap(GetOutlineAttr(file, R"x("Solo","Top (US)")x", "xmlUrl")), "http://127.0.0.1/top.xml");
  // The outline has left its old place in the file. Asking for an attribute of an outline that is
  // not there gives an empty string, not a failed result.
  EXPECT_EQ(Unwrap(GetOutlineAttr(file, R"("News","Sport")", "text")), "");

  // Moving the last child out of a folder turns the old folder into a leaf.
  ASSERT_TRUE(tree.LoadSubtree(Named("Local")));
  tree.Select(Named("Town"));
  ASSERT_TRUE(tree.MoveSelectedInto(solo).value());
  EXPECT_EQ(tree.Node(Named("Local"))->state, NodeState::Leaf);
  EXPECT_EQ(Unwrap(GetOutlineAttr(file, R"("Solo","Town")", "text")), "Town");
}

TEST_F(ChannelTreeTest, RefusedMovesChangeNothing) {
  ASSERT_TRUE(tree.LoadAllFolders());
  // The bytes are kept for comparison at the end, so even a rewrite of the file with the same
  // meaning would be noticed.
  const std::string before = ReadAll(file);
  NodeId news = Named("News"), sport = Named("Sport"), local = Named("Local");
  struct Case {
    const char* what;
    std::vector<NodeId> selected;
    NodeId folder;
  };
  const Case cases[] = {
      {"root with a channel", {tree.Root(), news}, Named("Solo")},
      {"into their own parent", {sport}, news},
      {"a folder into its own sub-folder", {news}, local},
      {"a folder into itself", {news}, news},
  };
  for (const auto& c : cases) {
    tree.SetSelection(c.selected.front(), c.selected);
    // A refusal is a successful result holding false; a failed result is a different outcome. The
    // marks set for a move have to be gone as well, or a later move could pick up nodes from this
    // one.
    EXPECT_FALSE(tree.MoveSelectedInto(c.folder).value()) << c.what;
    for (NodeId id : c.selected) EXPECT_FALSE(tree.Node(id)->moveMark) << c.what;
  }
  // The same limits hold for moving a single node without the selection: not into its own subtree,
  // and not the root.
  EXPECT_FALSE(tree.MoveNodeInto(news, local).value());
  EXPECT_FALSE(tree.MoveNodeInto(tree.Root(), news).value());
  EXPECT_EQ(ReadAll(file), before);
  EXPECT_EQ(tree.Parent(local), news);
}

TEST_F(ChannelTreeTest, MoveIntoAnUnreadFolderReadsItFirst) {
  NodeId news = tree.FirstChild(tree.Root());
  NodeId solo = Named("Solo");
  ASSERT_TRUE(tree.MoveNodeInto(solo, news).value());
  EXPECT_FALSE(tree.HasPlaceholder(news));
  // News had three children of its own in the file and Solo is added after them, at index 3. Had
  // the folder not been read first, Solo would sit beside the placeholder.
  EXPECT_EQ(tree.ChildCount(news), 4);
  EXPECT_EQ(tree.ChildAt(news, 3), solo);
  EXPECT_EQ(Unwrap(GetOutlineAttr(file, R"("News","Solo")", "xmlUrl")), "http://127.0.0.1/solo.xml");
}

TEST_F(ChannelTreeTest, QuotedNamesAreEditedInTheFile) {
  // The name holds both quotes and a comma, the characters a path uses to separate names. The path
  // from NodePath has to keep them apart from its own, or the lookup below would miss the outline.
  NodeId quoted = Named("Say \"hi\", all");
  tree.Select(quoted);
  ASSERT_TRUE(tree.MoveSelectedInto(Named("Solo")).value());
  EXPECT_EQ(Unwrap(GetOutlineAttr(file, tree.NodePath(quoted), "title")), "quoted");
}

TEST_F(ChannelTreeTest, SiteIconsAreShownOnlyWhenTheyArePictures) {
  const std::string png = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";
  WriteAll(GetIconFolder() + "{GOOD}.ico", std::string(png.data(), 16));
  WriteAll(GetIconFolder() + "{HTML}.ico", "<html>not found</html>");
  // The lid value is the icon's file name without .ico. It is written to the file directly, so the
  // tree learns of it only through the reload that follows.
  ASSERT_TRUE(Unwrap(SetOutlineAttr(file, R"("Solo")", "lid", "{GOOD}")));
  ASSERT_TRUE(Unwrap(SetOutlineAttr(file, R"("新闻")", "lid", "{HTML}")));
  ASSERT_TRUE(tree.LoadChannelTree());
  EXPECT_EQ(tree.Node(Named("Solo"))->state, NodeState::OwnIcon);
  EXPECT_EQ(tree.Node(Named("Solo"))->iconFile, GetIconFolder() + "{GOOD}.ico");
  // The icon file exists but holds a web page, so the channel keeps the ordinary leaf state.
  EXPECT_EQ(tree.Node(Named("新闻"))->state, NodeState::Leaf);
  EXPECT_FALSE(LoadChannelIcon(GetIconFolder() + "{HTML}.ico"));
  EXPECT_FALSE(LoadChannelIcon(GetIconFolder() + "{NONE}.ico"));

  // The GUI's loader has the last word.
  tree.SetIconLoader([](const std::string&) { return false; });
  ASSERT_TRUE(tree.LoadChannelTree());
  EXPECT_EQ(tree.Node(Named("Solo"))->state, NodeState::Leaf);
  EXPECT_FALSE(tree.SetIcon(Named("Solo"), GetIconFolder() + "{GOOD}.ico"));
}

TEST_F(ChannelTreeTest, UnreadableFileKeepsTheTree) {
  NodeId news = Named("News");
  // The elements are never closed, so the file no longer parses.
  WriteAll(file, "<opml><body>");
  std::string error;
  EXPECT_FALSE(tree.LoadChannelTree(&error));
  EXPECT_FALSE(error.empty());
  // The old nodes are dropped only once a new list has been read, so a failed load leaves the
  // identities valid.
  EXPECT_TRUE(tree.Exists(news));
  EXPECT_FALSE(tree.LoadSubtree(news));
  // Reading a folder goes back to the file and fails here too. The placeholder stays, so the
  // folder still counts as unread.
  EXPECT_TRUE(tree.HasPlaceholder(news));
}

// A list nested far deeper than any real one (a broken or hostile OPML import)
// is read down to the depth limit at once, and the options dialog's change of
// every channel still reaches the channel at the bottom.
TEST_F(ChannelTreeTest, ListNestedTwoHundredThousandLevelsDeep) {
  const int depth = 200000;
  std::string opml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><opml><body>";
  // The text is built in a loop, and the closing tags below have to match this count exactly for
  // the file to parse.
  for (int i = 0; i < depth; ++i) opml += "<outline text=\"f\">";
  opml += "<outline text=\"bottom\" xmlUrl=\"http://127.0.0.1/x.xml\"/>";
  for (int i = 0; i < depth; ++i) opml += "</outline>";
  WriteAll(file, opml + "</body></opml>");
  ASSERT_TRUE(tree.LoadChannelTree());
  ASSERT_TRUE(tree.LoadAllFolders());
  EXPECT_EQ(tree.NodeCount(), static_cast<size_t>(MaxTreeDepth) + 1);  // the root and one folder a level
  NodeId deepest = tree.FirstChild(tree.Root());
  while (tree.ChildCount(deepest) > 0) deepest = tree.FirstChild(deepest);
  EXPECT_EQ(tree.Node(deepest)->state, NodeState::Folder);
  // The file has more levels below this folder, but the limit ends the reading here. With no
  // placeholder left, the tree does not offer a further level.
  EXPECT_FALSE(tree.HasPlaceholder(deepest));

  std::string error;
  int changed = 0;
  ASSERT_TRUE(SetUpdateOfAllChannels(file, "Y", "30", error, &changed)) << error;
  // The change works on the file and not on the tree, so it passes the depth limit. Only the
  // outline with an address is counted, not the 200000 folders around it.
  EXPECT_EQ(changed, 1);
  EXPECT_NE(ReadAll(file).find("xmlUrl=\"http://127.0.0.1/x.xml\" autoupdate=\"Y\" updateinterval=\"30\""),
            std::string::npos);
}

TEST_F(ChannelTreeTest, ListInALegacyEncodingLoads) {
  std::string gb;
  // The bytes are converted so that they match the encoding named in the declaration. The tree has
  // to convert them back, since captions and paths are compared as UTF-8 below.
  ASSERT_TRUE(
      FromUtf8("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<opml><body>"
               "<outline text=\"新闻\"><outline text=\"体育\" unreadinfo=\"1\" allinfo=\"2\"/></outline>"
               "</body></opml>",
               "gb2312", gb));
  WriteAll(file, gb);
  ASSERT_TRUE(tree.LoadChannelTree());
  ASSERT_TRUE(tree.LoadAllFolders());
  EXPECT_EQ(tree.Caption(Named("体育")), "体育(1/2)");
  EXPECT_EQ(tree.NodePath(Named("体育")), "\"新闻\",\"体育\"");
}

TEST_F(ChannelTreeTest, RecordsAndStatesNotifyTheView) {
  NodeId solo = Named("Solo");
  int before = mirror.changes;
  TREE_INFO_OPMLSTRUCT r = tree.Node(solo)->info;
  r.allinfo = "7";
  r.unreadinfo = "7";
  tree.SetRecord(solo, r);
  EXPECT_EQ(tree.Caption(solo), "Solo(7/7)");
  tree.SetState(solo, NodeState::Updating);
  tree.SetState(solo, NodeState::Updating);  // no change, no notice
  // SetRecord gives one notice and the first SetState another. The repeated state adds none, which
  // makes two.
  EXPECT_EQ(mirror.changes, before + 2);
  NodeId added = tree.AddRecordNode(solo, NewFolderRecord());
  EXPECT_EQ(tree.Parent(added), solo);
  // The channel is still marked as updating, but it now has a child, so the state it rests in is
  // that of a folder.
  EXPECT_EQ(tree.RestingState(solo), NodeState::Folder);
}

}  // namespace

// ---- nodes write their own outlines, whatever names their siblings carry ------

namespace {

// One line per outline of the file in document order: depth, text, address
// and the attributes a write may have left (lid, ETag, unreadinfo).
std::vector<std::string> FileOutlines(const std::string& file) {
  // The file is parsed here without the tree's help, so a mistake in the tree's own reading cannot
  // hide a wrong write.
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_file(file.c_str()));
  std::vector<std::string> out;
  // The function calls itself, so it needs a name that it can capture by reference. It is used
  // only while this call runs.
  std::function<void(pugi::xml_node, int)> walk = [&](pugi::xml_node n, int depth) {
    for (pugi::xml_node c = n.child("outline"); c; c = c.next_sibling("outline")) {
      std::string line = std::string(depth, '>') + c.attribute("text").value() + "|" + c.attribute("xmlUrl").value();
      for (const char* a : {"lid", "ETag", "unreadinfo"}) {
        // An attribute is listed when it exists, even with an empty value, while TreeOutlines
        // lists it only when it has text. An empty attribute left behind by a write therefore
        // shows as a difference.
        if (c.attribute(a)) line += std::string("|") + a + "=" + c.attribute(a).value();
      }
      out.push_back(line);
      walk(c, depth + 1);
    }
  };
  walk(doc.document_element().child("body"), 0);
  return out;
}

// The same lines from a tree in memory (every folder read).
std::vector<std::string> TreeOutlines(ChannelTree& tree) {
  // This changes the tree it is given: unread folders are loaded, so that no placeholder ends up
  // among the lines.
  EXPECT_TRUE(tree.LoadAllFolders());
  std::vector<std::string> out;
  std::function<void(NodeId, int)> walk = [&](NodeId id, int depth) {
    for (int i = 0; i < tree.ChildCount(id); ++i) {
      NodeId c = tree.ChildAt(id, i);
      const TREE_INFO_OPMLSTRUCT& r = tree.Node(c)->info;
      std::string line = std::string(depth, '>') + r.text + "|" + r.xmlUrl;
      if (!r.lid.empty()) line += "|lid=" + r.lid;
      if (!r.ETag.empty()) line += "|ETag=" + r.ETag;
      if (!r.unreadinfo.empty()) line += "|unreadinfo=" + r.unreadinfo;
      out.push_back(line);
      walk(c, depth + 1);
    }
  };
  walk(tree.Root(), 0);
  return out;
}

// Finds a channel by its address, because names repeat in these lists. Every folder is loaded
// first, since a channel in an unread folder has no node yet.
NodeId ByUrl(ChannelTree& tree, const std::string& url) {
  tree.LoadAllFolders();
  for (NodeId id = tree.Root(); id != NoNode; id = tree.NextInTreeOrder(id)) {
    const ChannelNode* n = tree.Node(id);
    // Nodes without a record have no address of their own to compare and are passed over.
    if (n->hasRecord && n->info.xmlUrl == url) return id;
  }
  ADD_FAILURE() << "no channel " << url;
  return NoNode;
}

const std::string U = "http://127.0.0.1/";

struct SameNameCase {
  const char* name;
  // Makes one change through a freshly loaded tree. The expected lines are then compared with the
  // file, with this tree and with a second tree read from the file.
  std::function<void(ChannelTree&)> change;
  std::vector<std::string> expected;  // the file afterwards (FileOutlines)
};

}  // namespace

TEST(ChannelTreeIdentity, EveryWriteLandsOnItsOwnOutline) {
  const std::vector<std::string> start = {"GitHub|",
                                          ">Inner|" + U + "inner.xml",
                                          "GitHub|" + U + "gh.xml",
                                          "Twin|" + U + "a.xml",
                                          "Twin|" + U + "b.xml",
                                          "Box|",
                                          ">Twin|" + U + "c.xml",
                                          "Box|",
                                          ">Other|" + U + "d.xml"};
  // Copies the starting lines and replaces the ones named by index, counted from 0: index 4 is the
  // second Twin. Cases that add, remove or move outlines shift the lines and spell out the whole
  // list instead.
  auto with = [&](std::vector<std::pair<size_t, std::string>> edits) {
    std::vector<std::string> out = start;
    for (auto& [i, line] : edits) out[i] = line;
    return out;
  };
  const std::vector<SameNameCase> cases = {
      {"update results on the second of two twins",
       [](ChannelTree& t) {
         ASSERT_TRUE(
             t.SetAttrs(ByUrl(t, U + "b.xml"), {{"lid", "{B}"}, {"ETag", "\"b1\""}, {"unreadinfo", "4"}}).value());
       },
       with({{4, "Twin|" + U + "b.xml|lid={B}|ETag=\"b1\"|unreadinfo=4"}})},
      {"a feed named like the folder before it",
       [](ChannelTree& t) {
         ASSERT_TRUE(t.SetAttrs(ByUrl(t, U + "gh.xml"), {{"lid", "{GH}"}}).value());
       },
       with({{2, "GitHub|" + U + "gh.xml|lid={GH}"}})},
      {"counts saved later for several twins at once",
       [](ChannelTree& t) {
         NodeId a = ByUrl(t, U + "a.xml"), c = ByUrl(t, U + "c.xml");
         TREE_INFO_OPMLSTRUCT ra = t.Node(a)->info, rc = t.Node(c)->info;
         ra.unreadinfo = "1";
         rc.unreadinfo = "3";
         // SetRecord changes the record in memory. The file gets the counts only through
         // SaveRecordAttrs, which is told the attributes to write for each node.
         t.SetRecord(a, ra);
         t.SetRecord(c, rc);
         // One twin lies at the top level and the other inside a box, and both are written by a
         // single call. The result of 2 matches the two entries.
         ASSERT_EQ(t.SaveRecordAttrs({{a, {"unreadinfo"}}, {c, {"unreadinfo"}}}).value(), 2u);
       },
       with({{3, "Twin|" + U + "a.xml|unreadinfo=1"}, {6, ">Twin|" + U + "c.xml|unreadinfo=3"}})},
      {"rename the second twin",
       [](ChannelTree& t) {
         ASSERT_TRUE(t.SetAttrs(ByUrl(t, U + "b.xml"), {{"title", "B"}, {"text", "B"}}).value());
       },
       with({{4, "B|" + U + "b.xml"}})},
      {"delete the first twin",
       [](ChannelTree& t) { ASSERT_TRUE(t.RemoveNode(ByUrl(t, U + "a.xml")).value()); },
       {"GitHub|", ">Inner|" + U + "inner.xml", "GitHub|" + U + "gh.xml", "Twin|" + U + "b.xml", "Box|",
        ">Twin|" + U + "c.xml", "Box|", ">Other|" + U + "d.xml"}},
      {"move the second twin into the second box",
       [](ChannelTree& t) {
         // Both boxes have the same name, so the second one is reached through the channel inside
         // it. The moved channel is added after the one already there.
         NodeId box2 = t.Parent(ByUrl(t, U + "d.xml"));
         ASSERT_TRUE(t.MoveNodeInto(ByUrl(t, U + "b.xml"), box2).value());
       },
       {"GitHub|", ">Inner|" + U + "inner.xml", "GitHub|" + U + "gh.xml", "Twin|" + U + "a.xml", "Box|",
        ">Twin|" + U + "c.xml", "Box|", ">Other|" + U + "d.xml", ">Twin|" + U + "b.xml"}},
      {"move both twins into the first box",
       [](ChannelTree& t) {
         NodeId a = ByUrl(t, U + "a.xml"), b = ByUrl(t, U + "b.xml");
         // The second twin is the current node, yet the two arrive in the order a, b, after the
         // channel already in the box.
         t.SetSelection(b, {a, b});
         ASSERT_TRUE(t.MoveSelectedInto(t.Parent(ByUrl(t, U + "c.xml"))).value());
       },
       {"GitHub|", ">Inner|" + U + "inner.xml", "GitHub|" + U + "gh.xml", "Box|", ">Twin|" + U + "c.xml",
        ">Twin|" + U + "a.xml", ">Twin|" + U + "b.xml", "Box|", ">Other|" + U + "d.xml"}},
      {"new channel in the second box",
       [](ChannelTree& t) {
         TREE_INFO_OPMLSTRUCT r;
         r.text = r.title = "Twin";
         r.xmlUrl = U + "e.xml";
         // NoNode would mean that nothing was added. The name repeats one already used at the top
         // level and in the first box, and the new outline still has to land in the second.
         ASSERT_NE(t.AddOutlineChild(t.Parent(ByUrl(t, U + "d.xml")), r).value(), NoNode);
       },
       {"GitHub|", ">Inner|" + U + "inner.xml", "GitHub|" + U + "gh.xml", "Twin|" + U + "a.xml", "Twin|" + U + "b.xml",
        "Box|", ">Twin|" + U + "c.xml", "Box|", ">Other|" + U + "d.xml", ">Twin|" + U + "e.xml"}},
  };
  for (const SameNameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own home and file, so a write made by one case cannot reach the next.
    TempHome home;
    std::string file = home.data() + "channels.opml";
    WriteAll(file, ReadAll(FixturePath("opml/samenames.opml")));
    ChannelTree tree(file);
    ASSERT_TRUE(tree.LoadChannelTree());
    c.change(tree);
    EXPECT_EQ(FileOutlines(file), c.expected);
    // The tree shows what the file holds, and so does a fresh read of it.
    EXPECT_EQ(TreeOutlines(tree), c.expected);
    ChannelTree again(file);
    ASSERT_TRUE(again.LoadChannelTree());
    EXPECT_EQ(TreeOutlines(again), c.expected);
  }
}

TEST(ChannelTreeIdentity, FoldersOfOneNameShowTheirOwnContent) {
  TempHome home;
  std::string file = home.data() + "channels.opml";
  WriteAll(file, ReadAll(FixturePath("opml/samenames.opml")));
  ChannelTree tree(file);
  ASSERT_TRUE(tree.LoadChannelTree());
  NodeId root = tree.Root();
  ASSERT_EQ(tree.ChildCount(root), 6);
  // Rows 1 to 3 are channels and are left out. Rows 4 and 5 are both named Box, so reading them by
  // name alone would show the same content twice.
  std::vector<std::pair<int, std::string>> folders = {{0, "Inner"}, {4, "Twin"}, {5, "Other"}};
  for (const auto& [row, inside] : folders) {
    NodeId folder = tree.ChildAt(root, row);
    ASSERT_TRUE(tree.LoadSubtree(folder));
    ASSERT_EQ(tree.ChildCount(folder), 1) << row;
    EXPECT_EQ(tree.Node(tree.FirstChild(folder))->info.text, inside) << row;
  }
  // A name path is still accepted; same-named folders resolve as the file
  // operations resolve them.
  EXPECT_EQ(tree.FindNodeByPath(R"("Box","Other")"), tree.FirstChild(tree.ChildAt(root, 5)));
  EXPECT_EQ(tree.FindNodeByPath(""), root);
  EXPECT_EQ(tree.FindNodeByPath(R"("Nowhere")"), NoNode);
}

TEST(ChannelTreeIdentity, WritesFromElsewhereAreKept) {
  TempHome home;
  std::string file = home.data() + "channels.opml";
  WriteAll(file, ReadAll(FixturePath("opml/samenames.opml")));
  ChannelTree tree(file);
  ASSERT_TRUE(tree.LoadChannelTree());
  NodeId b = ByUrl(tree, U + "b.xml");
  // Another writer (the options dialog, a second program) replaces the file.
  ASSERT_TRUE(Unwrap(SetOutlineAttr(file, R"("Box","Other")", "lid", "{D}")));
  // The node was read before the other write. The change has to be made to the file as it is now,
  // since saving an older copy would lose the lid given to Other.
  ASSERT_TRUE(tree.SetAttrs(b, {{"lid", "{B}"}}).value());
  std::vector<std::string> lines = FileOutlines(file);
  EXPECT_EQ(lines[4], "Twin|" + U + "b.xml|lid={B}");
  EXPECT_EQ(lines[8], ">Other|" + U + "d.xml|lid={D}");
  // A file replaced by one without the node's outline: the write finds nothing
  // rather than landing on another outline.
  NodeId a = ByUrl(tree, U + "a.xml");
  // At the end of a path the first outline of that name is taken, so this deletes a.xml. The other
  // Twin moves up from index 4 to 3.
  ASSERT_TRUE(Unwrap(DeleteOutline(file, R"("Twin")")));
  // An outline that is gone gives false and not a failed result. The remaining Twin has the same
  // name but must not receive the lid.
  EXPECT_FALSE(tree.SetAttrs(a, {{"lid", "{A}"}}).value());
  EXPECT_EQ(FileOutlines(file)[3], "Twin|" + U + "b.xml|lid={B}");
}

TEST(ChannelTreeIdentity, AFailedSaveChangesNeitherFileNorRecord) {
  TempHome home;
  std::string file = home.data() + "channels.opml";
  WriteAll(file, ReadAll(FixturePath("opml/samenames.opml")));
  ChannelTree tree(file);
  ASSERT_TRUE(tree.LoadChannelTree());
  NodeId b = ByUrl(tree, U + "b.xml");
  std::string before = ReadAll(file);
  // A folder in the file's place makes the save fail.
  ASSERT_EQ(::rename(file.c_str(), (file + ".keep").c_str()), 0);
  ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
  // Here the save itself fails, so the result is not ok, unlike the false for an outline that was
  // not found.
  EXPECT_FALSE(tree.SetAttrs(b, {{"lid", "{B}"}}).ok());
  // The record may change only after the file has been saved. Otherwise the tree would show a lid
  // that the next load does not find.
  EXPECT_EQ(tree.Node(b)->info.lid, "");
  // rmdir removes only an empty folder, so this step would also fail if the attempted save had
  // left something inside.
  ASSERT_EQ(::rmdir(file.c_str()), 0);
  ASSERT_EQ(::rename((file + ".keep").c_str(), file.c_str()), 0);
  EXPECT_EQ(ReadAll(file), before);
}

namespace {

struct OddNameCase {
  const char* name;
  const char* outline;                               // the one outline in the file, inside a folder
  std::function<void(ChannelTree&, NodeId)> change;  // a write through the tree, or none
  std::string shown;                                 // the channel's name afterwards
};

}  // namespace

TEST(ChannelTreeIdentity, NamesWithCharactersXmlForbidsFindTheirOutlines) {
  // The UTF-8 bytes of U+FFFD, the replacement character. A control character or U+FFFE becomes
  // one of these. The surrogate D800 becomes three, one for each of the bytes ED A0 80 that would
  // encode it.
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<OddNameCase> cases = {
      {"control characters as bytes", "<outline text=\"\x01\x11News\" xmlUrl=\"u\"/>", nullptr, fffd + fffd + "News"},
      {"control character by reference", "<outline text=\"&#1;News\" xmlUrl=\"u\"/>", nullptr, fffd + "News"},
      {"noncharacter by reference", "<outline text=\"News&#xFFFE;\" xmlUrl=\"u\"/>", nullptr, "News" + fffd},
      {"surrogate by reference", "<outline text=\"A&#xD800;\" xmlUrl=\"u\"/>", nullptr, "A" + fffd + fffd + fffd},
      {"renamed with a control character", "<outline text=\"News\" xmlUrl=\"u\"/>",
       [](ChannelTree& t, NodeId id) {
         // A failed result counts as false here, so it is reported as a failed check of this case.
         ASSERT_TRUE(t.SetAttrs(id, {{"text", "\x02Sport"}}).value_or(false));
       },
       fffd + "Sport"},
      {"new channel with a control character", "<outline text=\"News\" xmlUrl=\"u\"/>",
       [](ChannelTree& t, NodeId id) {
         TREE_INFO_OPMLSTRUCT r;
         r.text = r.title = "\x1fNew";
         r.xmlUrl = "u2";
         ASSERT_NE(t.AddOutlineChild(t.Parent(id), r).value_or(NoNode), NoNode);
       },
       "News"},
  };
  for (const OddNameCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    const std::string file = home.data() + "channels.opml";
    WriteAll(file, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><opml version=\"1.0\"><body>"
                               "<outline text=\"F\">") +
                       c.outline + "</outline></body></opml>");
    ChannelTree tree(file);
    ASSERT_TRUE(tree.LoadChannelTree());
    ASSERT_TRUE(tree.LoadAllFolders());
    // The list holds one folder F with one outline in it, so this is the channel of the case. A
    // channel added later comes after it.
    NodeId channel = tree.FirstChild(tree.FirstChild(tree.Root()));
    ASSERT_NE(channel, NoNode);
    if (c.change) c.change(tree, channel);
    // In the case that adds a channel this is still the old one. The new channel is covered by the
    // comparison with a fresh read and by the loop over all nodes.
    EXPECT_EQ(tree.Node(channel)->info.text, c.shown);
    ChannelTree again(file);
    ASSERT_TRUE(again.LoadChannelTree());
    ASSERT_TRUE(again.LoadAllFolders());
    // The name in the running tree has to be the one the file gives back, or a channel would
    // change its name on the next start.
    EXPECT_EQ(TreeOutlines(again), TreeOutlines(tree));
    // Every node, in the running tree and in a fresh read, finds its own
    // outline through its name path, and FindNodeByPath finds the node.
    for (ChannelTree* each : {&tree, &again}) {
      // The walk starts after the root, whose path is empty and names no outline.
      for (NodeId id = each->NextInTreeOrder(each->Root()); id != NoNode; id = each->NextInTreeOrder(id)) {
        const std::string path = each->NodePath(id);
        EXPECT_EQ(Unwrap(GetOutlineAttr(file, path, "text")), each->Node(id)->info.text) << path;
        EXPECT_EQ(each->FindNodeByPath(path), id) << path;
      }
    }
    // A write through the name path lands, and the file stays one every
    // reader accepts.
    EXPECT_TRUE(Unwrap(SetOutlineAttr(file, tree.NodePath(channel), "lid", "{L}")));
    const std::string bytes = ReadAll(file);
    std::string error;
    EXPECT_TRUE(StrictlyWellFormed(bytes, &error)) << error;
  }
}

TEST(ChannelTreeIdentity, FailureReasonsSurviveAWholeReload) {
  const std::string list =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><opml version=\"1.0\"><body>"
      "<outline text=\"Box\"><outline text=\"Deep\" xmlUrl=\"" +
      U +
      "deep.xml\" lid=\"{D}\"/></outline>"
      "<outline text=\"Lid\" xmlUrl=\"" +
      U + "lid.xml\" lid=\"{L}\"/><outline text=\"NoLid\" xmlUrl=\"" + U +
      "nolid.xml\"/><outline text=\"Fine\" xmlUrl=\"" + U + "fine.xml\" lid=\"{F}\"/></body></opml>";
  // The two failures differ in kind and in detail, one with a status and one with a host, so a
  // reason attached to the wrong channel can be told apart.
  UpdateFailure notFound;
  notFound.kind = FailureKind::HttpStatus;
  notFound.httpStatus = 404;
  UpdateFailure noHost;
  noHost.kind = FailureKind::NoSuchHost;
  noHost.host = "nowhere.invalid";
  struct Case {
    const char* name;
    std::function<void(const std::string& file)> between;  // what happens to the file before the reload
    // Tells the loop whether new.xml is in the list; ByUrl would report a failure when asked for a
    // channel that is not there.
    bool imports = false;
  } cases[] = {
      {"the same file", [](const std::string&) {}},
      {"channels imported in front and the list rewritten",
       [](const std::string& file) {
         Unwrap(AddOutlineWithAttrs(file, "", {{"text", "New"}, {"xmlUrl", U + "new.xml"}}));  // at the top level
         // The channel changes both its position and its name path. Its reason can be carried over
         // only by something that stays the same, such as the lid or the address.
         ASSERT_TRUE(Unwrap(MoveOutline(file, R"("Lid")", R"("Box")", true)));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    const std::string file = home.data() + "channels.opml";
    WriteAll(file, list);
    ChannelTree tree(file);
    ASSERT_TRUE(tree.LoadChannelTree());
    tree.SetFailure(ByUrl(tree, U + "deep.xml"), notFound);
    tree.SetFailure(ByUrl(tree, U + "lid.xml"), noHost);
    tree.SetFailure(ByUrl(tree, U + "nolid.xml"), notFound);
    // A channel that failed and then updated has no failure left.
    tree.SetFailure(ByUrl(tree, U + "fine.xml"), noHost);
    // An empty failure clears the one set just before, so nothing may come back for this channel
    // after the reload.
    tree.SetFailure(ByUrl(tree, U + "fine.xml"), UpdateFailure{});
    c.between(file);
    ASSERT_TRUE(tree.LoadChannelTree());
    // Folders are read on demand: the reason is there when the node is made.
    NodeId deep = ByUrl(tree, U + "deep.xml");
    EXPECT_EQ(tree.Node(deep)->failure.kind, FailureKind::HttpStatus);
    EXPECT_EQ(tree.Node(deep)->failure.httpStatus, 404);
    EXPECT_EQ(tree.Node(ByUrl(tree, U + "lid.xml"))->failure.host, "nowhere.invalid");
    // This channel has no lid in the file, so its reason has to be found again without one.
    EXPECT_EQ(tree.Node(ByUrl(tree, U + "nolid.xml"))->failure.kind, FailureKind::HttpStatus);
    EXPECT_FALSE(tree.Node(ByUrl(tree, U + "fine.xml"))->failure.Failed());
    if (c.imports) {
      // A channel that was not in the list before must not take over the reason of another.
      EXPECT_FALSE(tree.Node(ByUrl(tree, U + "new.xml"))->failure.Failed());
    }
  }
}
