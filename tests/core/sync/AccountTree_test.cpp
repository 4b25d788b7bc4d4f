// The account's folder in the channel tree follows the server's categories and
// feeds through additions, renames, moves and removals, in the channel list
// file, without touching the channels around it.
#include "core/sync/AccountTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelTree.h"
#include "core/store/AccountFeedFile.h"
#include "core/sync/AccountSettings.h"

namespace {

// Every node under the account's folder as "path [lid] unread/all", read from
// the file by a tree of its own.
std::vector<std::string> AccountOutlines(const std::string& key) {
  // Reading through a fresh tree shows what was saved, not what the caller's tree holds in memory.
  ChannelTree tree(ChannelsFilePath());
  EXPECT_TRUE(tree.LoadChannelTree());
  // Nested folders have to be loaded before the walk, or their channels would be missing from the
  // result.
  tree.LoadAllFolders();
  NodeId account = FindAccountFolder(tree, key);
  std::vector<std::string> out;
  if (account == NoNode) return out;
  // The walk starts just after the account's folder and ends at the first node outside it. This
  // works because tree order keeps a whole subtree together.
  for (NodeId n = tree.NextInTreeOrder(account); n != NoNode && tree.IsInSubtree(n, account);
       n = tree.NextInTreeOrder(n)) {
    const ChannelNode* node = tree.Node(n);
    std::string path = node->info.text;
    // Climbs to the account's folder and puts each parent in front, so Alpha inside News becomes
    // "News/Alpha". A node directly in the account's folder keeps its bare name.
    for (NodeId p = tree.Parent(n); p != account; p = tree.Parent(p)) path = tree.Node(p)->info.text + "/" + path;
    std::string line = path + " [" + node->info.lid + "]";
    // Only the account's channels carry counts; a category folder's line ends after its lid.
    if (node->info.type == AccountChannelType) line += " " + node->info.unreadinfo + "/" + node->info.allinfo;
    out.push_back(line);
  }
  return out;
}

TEST(AccountTree, FolderMirrorsTheServer) {
  TempHome home;
  WriteAll(ChannelsFilePath(),
           "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\"><head/><body>"
           "<outline text=\"Mine\" title=\"Mine\" type=\"rss\" xmlUrl=\"http://127.0.0.1/mine.xml\" lid=\"mine\"/>"
           "</body></opml>\n");
  // A stored feed for feed 11 so that its counts show.
  AccountFeedUpdate stored;
  stored.channelTitle = "Alpha";
  // One of these two items counts as unread, which gives the 1/2 behind feed 11 in the outlines.
  // Feeds with no stored file show 0/0.
  stored.items = {{2, "two", "", "", "", 0, false}, {1, "one", "", "", "", 0, true}};
  ASSERT_TRUE(MergeAccountFeed(AccountFeedPath("home", 11), stored).ok);

  // The steps build on each other: every one starts from the channel list the previous one left on
  // disk, so their order matters. A feed with category 0 sits directly in the account's folder.
  struct Step {
    const char* name;
    std::vector<RemoteCategory> categories;
    std::vector<RemoteFeed> feeds;
    AccountTreeChanges changes;
    std::vector<std::string> outlines;
  } steps[] = {
      {"first sync",
       {{1, "News"}, {2, "Tech"}},
       {{11, 1, "Alpha", "http://[::1]/a", 1}, {12, 1, "Beta", "http://[::1]/b", 0}, {13, 0, "Loose", "u", 0}},
       {6, 0, 0, 0},
       {"News [home-c1]", "News/Alpha [home-f11] 1/2", "News/Beta [home-f12] 0/0", "Tech [home-c2]",
        "Loose [home-f13] 0/0"}},
      {"nothing changed",
       {{1, "News"}, {2, "Tech"}},
       {{11, 1, "Alpha", "http://[::1]/a", 1}, {12, 1, "Beta", "http://[::1]/b", 0}, {13, 0, "Loose", "u", 0}},
       {0, 0, 0, 0},
       {"News [home-c1]", "News/Alpha [home-f11] 1/2", "News/Beta [home-f12] 0/0", "Tech [home-c2]",
        "Loose [home-f13] 0/0"}},
      {"renamed, moved, removed",
       {{1, "World news"}, {2, "Tech"}},
       {{11, 2, "Alpha!", "http://[::1]/a", 1}, {13, 0, "Loose", "u", 0}},
       {0, 1, 1, 2},
       {"World news [home-c1]", "Tech [home-c2]", "Tech/Alpha! [home-f11] 1/2", "Loose [home-f13] 0/0"}},
      {"category gone",
       {{2, "Tech"}},
       {{11, 0, "Alpha!", "http://[::1]/a", 1}},
       {0, 2, 1, 0},
       {"Tech [home-c2]", "Alpha! [home-f11] 1/2"}},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    // Each step loads a new tree, as a restart would, so matching existing nodes to the server has
    // to work from the file alone.
    ChannelTree tree(ChannelsFilePath());
    ASSERT_TRUE(tree.LoadChannelTree());
    Result<AccountTreeChanges> mirrored = MirrorAccountTree(tree, "home", "My server", st.categories, st.feeds);
    ASSERT_TRUE(mirrored.ok()) << mirrored.reason();
    const AccountTreeChanges& c = mirrored.value();
    // The first sync adds 6 nodes: the account's folder, two categories and three feeds. The third
    // step removes Beta, moves Alpha to Tech, and renames both News and Alpha. The last removes
    // the World news folder and Loose, and moves Alpha up into the account's folder, which counts
    // as a move because its category is now 0.
    EXPECT_EQ(c.added, st.changes.added);
    EXPECT_EQ(c.removed, st.changes.removed);
    EXPECT_EQ(c.moved, st.changes.moved);
    EXPECT_EQ(c.renamed, st.changes.renamed);
    EXPECT_EQ(AccountOutlines("home"), st.outlines);
    // The channel around the account stays, first, as it was.
    std::string file = ReadAll(ChannelsFilePath());
    EXPECT_NE(file.find("lid=\"mine\""), std::string::npos);
    EXPECT_LT(file.find("lid=\"mine\""), file.find("type=\"sync-account\""));
  }
  // The lid is made of the account key, "-f" and the feed id. Another account's key or a category
  // lid gives 0, which therefore means "no feed".
  EXPECT_EQ(AccountFeedIdOfLid("home", "home-f11"), 11);
  EXPECT_EQ(AccountFeedIdOfLid("home", "other-f11"), 0);
  EXPECT_EQ(AccountFeedIdOfLid("home", "home-c2"), 0);
}

}  // namespace

namespace {
// A list with a plain folder and channel, and account "home" with category 1
// holding feed 11 and feed 13 directly in the account's folder.
void WriteListWithAccount() {
  WriteAll(ChannelsFilePath(),
           "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\"><head/><body>"
           "<outline text=\"Plain\" title=\"Plain\">"
           "<outline text=\"Mine\" title=\"Mine\" type=\"rss\" xmlUrl=\"http://127.0.0.1/mine.xml\" lid=\"mine\"/>"
           "</outline>"
           "<outline text=\"Other\" title=\"Other\"/>"
           "</body></opml>\n");
  ChannelTree tree(ChannelsFilePath());
  ASSERT_TRUE(tree.LoadChannelTree());
  // The account part is made by the mirror itself, so its lids and types are the ones a real sync
  // writes.
  ASSERT_TRUE(MirrorAccountTree(tree, "home", "Home", {{1, "News"}},
                                {{11, 1, "Alpha", "http://[::1]/a", 0}, {13, 0, "Loose", "http://[::1]/l", 0}})
                  .ok());
}

// Loads every folder first, so that channels inside folders are found too. A missing name is
// reported with EXPECT because ASSERT cannot be used in a function that returns a value; the
// caller then goes on with NoNode.
NodeId ByName(ChannelTree& tree, const std::string& name) {
  tree.LoadAllFolders();
  NodeId n = tree.FindNodeByName(name);
  EXPECT_NE(n, NoNode) << name;
  return n;
}
}  // namespace

TEST(AccountTree, PlacesAndMovesAcrossAccounts) {
  TempHome home;
  WriteListWithAccount();
  ChannelTree tree(ChannelsFilePath());
  ASSERT_TRUE(tree.LoadChannelTree());

  // For a channel the expected folder is the one holding it, and for a folder it is that folder
  // itself: Alpha and News both give News with category 1. An id of 0 means none, so Home has
  // neither category nor feed, and Loose has feed 13 but no category. A null folder stands for
  // NoNode, outside any account.
  struct Place {
    const char* node;
    std::string key;
    const char* folder;
    long long category, feed;
  } places[] = {
      {"Mine", "", nullptr, 0, 0},    {"Plain", "", nullptr, 0, 0},     {"Home", "home", "Home", 0, 0},
      {"News", "home", "News", 1, 0}, {"Alpha", "home", "News", 1, 11}, {"Loose", "home", "Home", 0, 13},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.node);
    AccountPlace place = AccountPlaceOf(tree, ByName(tree, p.node));
    EXPECT_EQ(place.accountKey, p.key);
    EXPECT_EQ(place.Inside(), !p.key.empty());
    EXPECT_EQ(place.folder, p.folder ? ByName(tree, p.folder) : NoNode);
    EXPECT_EQ(place.categoryId, p.category);
    EXPECT_EQ(place.feedId, p.feed);
  }
  EXPECT_FALSE(AccountPlaceOf(tree, tree.Root()).Inside());

  // One end inside an account is enough to make a move involve it, whether that is the moved node
  // or the target.
  struct Move {
    const char* node;
    const char* target;
    bool involves;
  } moves[] = {
      {"Mine", "Other", false},                           // outside accounts: as before
      {"Mine", "News", true},                             // into an account
      {"Alpha", "Plain", true},                           // out of one
      {"Alpha", "Home", true},                            // between its folders
      {"Loose", "News", true},  {"News", "Other", true},  // a category folder
      {"Home", "Other", true},                            // the account's own folder
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(std::string(m.node) + " -> " + m.target);
    EXPECT_EQ(MoveInvolvesAccount(tree, ByName(tree, m.node), ByName(tree, m.target)), m.involves);
  }
}

TEST(AccountTree, AccountFolderMadeRenamedAndRemovedWithItsFiles) {
  TempHome home;
  WriteListWithAccount();
  AccountFeedUpdate stored;
  stored.channelTitle = "Alpha";
  stored.items = {{1, "one", "", "", "", 0, true}};
  ASSERT_TRUE(MergeAccountFeed(AccountFeedPath("home", 11), stored).ok);
  // Both accounts get a data file, so the removal of "home" can be seen to leave the files of
  // "work" alone. The folder has to exist before the file is written.
  for (const char* key : {"home", "work"}) {
    ASSERT_TRUE(MakeFolders(AccountDataFolder(key)));
    WriteAll(AccountDataFolder(key) + "queue", key);
  }

  ChannelTree tree(ChannelsFilePath());
  ASSERT_TRUE(tree.LoadChannelTree());
  // A new account gets an empty folder; an existing one keeps its channels and takes the new caption.
  ASSERT_TRUE(EnsureAccountFolder(tree, "work", "Work").ok());
  ASSERT_TRUE(EnsureAccountFolder(tree, "home", "Home server").ok());
  EXPECT_EQ(AccountOutlines("work"), std::vector<std::string>{});
  // The three lines are News, News/Alpha and Loose, all kept through the rename.
  EXPECT_EQ(AccountOutlines("home").size(), 3u);
  {
    // A second tree confirms that both changes reached the file and not just the tree in memory.
    ChannelTree back(ChannelsFilePath());
    ASSERT_TRUE(back.LoadChannelTree());
    ASSERT_NE(FindAccountFolder(back, "work"), NoNode);
    EXPECT_EQ(back.Node(FindAccountFolder(back, "home"))->info.text, "Home server");
  }

  // Removing the account takes its stored feeds and its data folder along with its nodes; the
  // checks below cover all three, and that the plain channel and the other account stay.
  ASSERT_TRUE(RemoveAccountFromTree(tree, "home").ok());
  ChannelTree back(ChannelsFilePath());
  ASSERT_TRUE(back.LoadChannelTree());
  back.LoadAllFolders();
  EXPECT_EQ(FindAccountFolder(back, "home"), NoNode);
  EXPECT_NE(back.FindNodeByName("Mine"), NoNode);
  EXPECT_NE(FindAccountFolder(back, "work"), NoNode);
  EXPECT_FALSE(FileExists(AccountFeedPath("home", 11)));
  EXPECT_FALSE(FolderExists(AccountDataFolder("home")));
  EXPECT_TRUE(FileExists(AccountDataFolder("work") + "queue"));
  // Removing what is not there any more is no failure.
  EXPECT_TRUE(RemoveAccountFromTree(tree, "home").ok());
}
