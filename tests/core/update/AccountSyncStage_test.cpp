// Online accounts run by the update scheduler against a real Tiny Tiny RSS
// server on 127.0.0.1: update-all syncs the account's folder on a worker and
// applies it (tree, counts, notices), read marks written into an account
// channel go to the server, a failing account shows its reason, and two homes
// of one user agree after each reads and syncs, one of them offline and
// restarted in between.
#include "core/update/AccountSyncStage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "ChildProcess.h"
#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "TtrssServer.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/base/Utils.h"
#include "core/channels/ChannelTree.h"
#include "core/channels/UpdateFailure.h"
#include "core/formats/Rss20parser.h"
#include "core/net/DownloadQueue.h"
#include "core/settings/Settings.h"
#include "core/store/AccountFeedFile.h"
#include "core/store/ItemSelection.h"
#include "core/store/LocalFeedFile.h"
#include "core/sync/AccountSettings.h"
#include "core/sync/AccountTree.h"
#include "core/sync/TtrssAccount.h"
#include "core/update/UpdateScheduler.h"

namespace {

using namespace std::chrono_literals;

TtrssServer* Server() {
  try {
    return &TtrssServer::Shared();
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
    return nullptr;
  }
}

#define REQUIRE_SERVER(var)         \
  TtrssServer* var##Ptr = Server(); \
  if (!var##Ptr) return;            \
  TtrssServer& var = *var##Ptr

const char kEmptyList[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\"><head><title>c</title></head><body>\n"
    "</body></opml>\n";

// One program over a home folder: its channel tree, scheduler and account
// stage, run the way the window runs them (worker results drained, timer
// ticks), with its read marks going through the observer as the window's do.
// Several homes live in one test; the one in use is made the program's folder.
class Program {
 public:
  Program(const std::string& folder, const std::string& serverUrl, const TtrssUser& user) : folder_(folder) {
    Use();
    if (!FileExists(ChannelsFilePath())) WriteAll(ChannelsFilePath(), kEmptyList);
    AccountSettings a;
    a.key = "home";
    a.title = "My server";
    a.url = serverUrl;
    a.user = user.login;
    a.password = user.password;
    EXPECT_TRUE(SaveAccounts({a}).ok());
    tree_ = std::make_unique<ChannelTree>(ChannelsFilePath());
    EXPECT_TRUE(tree_->LoadChannelTree());
    scheduler_ = std::make_unique<UpdateScheduler>(*tree_, QueueStarter(queue_));
    UpdateSchedulerHooks hooks;
    hooks.desktopNotice = [this](const std::string& text) { notices.push_back(text); };
    hooks.channelUpdated = [this](const ChannelUpdateNotice& n) { updates.push_back(n); };
    hooks.statusText = [this](const std::string& text) { status.push_back(text); };
    scheduler_->SetHooks(hooks);
    stage_.ReloadAccounts();
    scheduler_->SetAccountStage(&stage_);
  }
  ~Program() {
    Use();
    SetReadMarksObserver(nullptr);
    SetStarredMarksObserver(nullptr);
    stage_.WaitIdle(30s);
    scheduler_.reset();
  }

  // This home is the program's folder; its stage hears the read marks.
  void Use() {
    SetAppFolder(folder_);
    SetReadMarksObserver([this](const std::string& path, const std::vector<std::string>& guids, bool read) {
      stage_.MarksChanged(path, guids, read);
    });
    SetStarredMarksObserver([this](const std::string& path, const std::vector<std::string>& guids, bool starred) {
      stage_.StarsChanged(path, guids, starred);
    });
  }
  // Update-all until its end notice.
  std::string UpdateAll() {
    Use();
    size_t before = notices.size();
    scheduler_->UpdateAllChannelMenuClick();
    auto until = std::chrono::steady_clock::now() + 60s;
    while (notices.size() == before && std::chrono::steady_clock::now() < until) {
      stage_.WaitIdle(100ms);
      if (queue_.WaitForFinished(20ms)) queue_.Drain();
      scheduler_->ThreadCheckTimerTimer();
    }
    EXPECT_EQ(notices.size(), before + 1) << "the batch did not end";
    return notices.empty() ? "" : notices.back();
  }
  // Sends what is queued (the window's marks go at once).
  void Settle() {
    Use();
    EXPECT_TRUE(stage_.WaitIdle(30s));
  }
  ChannelTree& Tree() { return *tree_; }
  AccountSyncStage& Stage() { return stage_; }
  UpdateScheduler& Scheduler() { return *scheduler_; }

  // Captions of the account's folder, by depth ("  " each level), with counts of channels.
  std::string Outline() {
    std::string out;
    NodeId top = FindAccountFolder(*tree_, "home");
    if (top == NoNode) return out;
    for (NodeId n = top; n != NoNode && (n == top || tree_->IsInSubtree(n, top)); n = tree_->NextInTreeOrder(n)) {
      int depth = 0;
      for (NodeId p = n; p != top; p = tree_->Parent(p)) ++depth;
      const TREE_INFO_OPMLSTRUCT& r = tree_->Node(n)->info;
      out += std::string(depth * 2, ' ') + r.text;
      if (r.type == AccountChannelType) out += " " + r.unreadinfo + "/" + r.allinfo;
      out += "\n";
    }
    return out;
  }
  std::string FeedFile(long long feedId) { return AccountFeedPath("home", feedId); }
  std::map<long long, bool> Marks(long long feedId) {
    Use();
    std::map<long long, bool> m;
    EXPECT_TRUE(ReadAccountMarks(FeedFile(feedId), m));
    return m;
  }

  std::vector<std::string> notices;
  std::vector<ChannelUpdateNotice> updates;
  std::vector<std::string> status;

 private:
  std::string folder_;
  DownloadQueue queue_;
  AccountSyncStage stage_;
  std::unique_ptr<ChannelTree> tree_;
  std::unique_ptr<UpdateScheduler> scheduler_;
};

std::string Unreachable() { return "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/"; }

TEST(AccountSyncStage, UpdateAllFillsTheAccountFolderBesideDownloadedChannels) {
  REQUIRE_SERVER(server);
  TempHome home;
  TtrssUser user = server.AddUser("stage");
  long long news = server.AddCategory(user, "News");
  server.WriteFeed("stage-a.xml", RssWithItems("Alpha", 3));
  server.WriteFeed("stage-b.xml", RssWithItems("Beta", 2));
  long long a = server.Subscribe(user, "stage-a.xml", news);
  long long b = server.Subscribe(user, "stage-b.xml");
  // An ordinary channel downloaded from its site in the same batch.
  LoopbackHttpServer site;
  site.ServeText("/own.xml", RssWithItems("Own", 2));
  WriteAll(ChannelsFilePath(),
           "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\"><body>\n<outline text=\"Own\" xmlUrl=\"" +
               site.Url("/own.xml") + "\"/>\n</body></opml>\n");
  Program program(home.path(), server.Url(), user);

  EXPECT_EQ(program.UpdateAll(), BatchSummaryText(2, 7, 0));
  EXPECT_EQ(program.Outline(), "My server\n  News\n    Alpha 3/3\n  Beta 2/2\n");
  // The channel list file keeps the account's folder (a fresh tree reads it back).
  {
    ChannelTree again(ChannelsFilePath());
    ASSERT_TRUE(again.LoadChannelTree());
    ASSERT_TRUE(again.LoadAllFolders());
    EXPECT_NE(FindAccountFolder(again, "home"), NoNode);
  }
  // Each changed account channel was announced, with its stored feed.
  std::map<std::string, int> announced;
  for (const ChannelUpdateNotice& n : program.updates)
    if (n.succeeded && n.changed) announced[n.feedFile] = n.newItems;
  EXPECT_EQ(announced[program.FeedFile(a)], 3);
  EXPECT_EQ(announced[program.FeedFile(b)], 2);
  // No account channel was downloaded from its site (none has a download file).
  EXPECT_FALSE(FileExists(program.FeedFile(a) + "_"));

  // Updating one account channel syncs the account: an article new on the
  // server arrives, and the count follows.
  server.WriteFeed("stage-b.xml", RssWithItems("Beta", 3));
  server.Refetch(user, b);
  NodeId beta = program.Tree().FindNodeByName("Beta");
  ASSERT_NE(beta, NoNode);
  program.Tree().Select(beta);
  size_t before = program.notices.size();
  program.Scheduler().UpdateSelChannelMenuClick();
  while (program.notices.size() == before) {
    ASSERT_TRUE(program.Stage().WaitIdle(30s));
    program.Scheduler().ThreadCheckTimerTimer();
  }
  EXPECT_EQ(program.notices.back(), BatchSummaryText(1, 1, 0));
  EXPECT_EQ(program.Outline(), "My server\n  News\n    Alpha 3/3\n  Beta 3/3\n");
}

TEST(AccountSyncStage, FailingAccountShowsItsReasonOnItsFolder) {
  REQUIRE_SERVER(server);
  TempHome home;
  TtrssUser user = server.AddUser("failing");
  server.WriteFeed("failing.xml", RssWithItems("Fail", 1));
  server.Subscribe(user, "failing.xml");
  {
    Program program(home.path(), server.Url(), user);
    program.UpdateAll();
  }
  struct Case {
    const char* name;
    std::string url;
    std::string password;
    std::string reasonHas;
  } cases[] = {
      {"wrong password", server.Url(), "wrong", SyncStatus::Fail(SyncErrorKind::WrongPassword, "").Text()},
      {"unreachable", Unreachable(), user.password, SyncStatus::Fail(SyncErrorKind::Unreachable, "").Text()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TtrssUser wrong = user;
    wrong.password = c.password;
    Program program(home.path(), c.url, wrong);
    EXPECT_EQ(program.UpdateAll(), BatchSummaryText(0, 0, 1));
    NodeId folder = FindAccountFolder(program.Tree(), "home");
    ASSERT_NE(folder, NoNode);
    EXPECT_EQ(program.Tree().Node(folder)->state, NodeState::Failed);
    EXPECT_NE(ChannelFailureLine(program.Tree().Node(folder)->failure).find(c.reasonHas), std::string::npos)
        << ChannelFailureLine(program.Tree().Node(folder)->failure);
    // The account's channels stay as they were.
    EXPECT_NE(program.Tree().FindNodeByName("Fail"), NoNode);
  }
}

// The server's starred flag is kept on the stored item, follows the server
// when it changes there (also when only the counts are compared, which a
// starred change leaves alone), and the list can show only starred items.
TEST(AccountSyncStage, StarredItemsFollowTheServerAndCanBeListedAlone) {
  REQUIRE_SERVER(server);
  TempHome home;
  TtrssUser user = server.AddUser("starred");
  server.WriteFeed("starred.xml", RssWithItems("Star", 3));
  long long feed = server.Subscribe(user, "starred.xml");
  AccountConfig config;
  config.url = server.Url();
  config.user = user.login;
  config.password = user.password;
  TtrssAccount account(config);
  AccountSync sync(account, AccountDataFolder("home"), [](long long id) { return AccountFeedPath("home", id); });
  ASSERT_TRUE(sync.Sync().Ok());
  // The server's article id of each item, by title.
  std::map<std::string, long long> idOf;
  {
    TRSS20Parser parser(AccountFeedPath("home", feed));
    parser.SetViewFlags(VIEW_ALL);
    ItemListResult list = FillListView(parser).value();
    for (const ItemListRow& row : list.rows)
      idOf[TrimSpace(row.item.title)] = AccountItemId(TrimSpace(row.item.guid.value));
  }
  ASSERT_EQ(idOf.size(), 3u);
  const long long first = idOf["Star item 1"], last = idOf["Star item 3"];
  ASSERT_TRUE(first > 0 && last > 0);
  auto star = [&](long long id, bool on) {
    server.Api(user, "updateArticle",
               "\"article_ids\":\"" + std::to_string(id) + "\",\"field\":0,\"mode\":" + (on ? "1" : "0"));
  };
  auto listed = [&] {
    TRSS20Parser parser(AccountFeedPath("home", feed));
    parser.SetViewFlags(VIEW_STARRED);
    std::vector<std::string> titles;
    ItemListResult list = FillListView(parser).value();
    for (const ItemListRow& row : list.rows) titles.push_back(TrimSpace(row.item.title));
    return titles;
  };
  struct Step {
    const char* name;
    long long id;
    bool on;
    AccountSync::MarkCheck check;
    std::vector<std::string> want;
  } steps[] = {
      {"starred, every mark compared", first, true, AccountSync::MarkCheck::Every, {"Star item 1"}},
      {"another starred, counts compared",
       last,
       true,
       AccountSync::MarkCheck::CountsDiffer,
       {"Star item 3", "Star item 1"}},
      {"unstarred, counts compared", first, false, AccountSync::MarkCheck::CountsDiffer, {"Star item 3"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    star(step.id, step.on);
    AccountSyncReport report;
    ASSERT_TRUE(sync.Sync(&report, step.check).Ok());
    EXPECT_EQ(listed(), step.want);
    std::map<long long, AccountItemMarks> stored;
    ASSERT_TRUE(ReadAccountItemMarks(AccountFeedPath("home", feed), stored));
    EXPECT_EQ(stored[step.id].starred, step.on);
    // Starring changes no read mark.
    EXPECT_EQ(CountItems(AccountFeedPath("home", feed), true), 3);
  }
}

// The window closes while a sync runs: the close waits for it, its articles
// are stored, the folder mirrors them in the channel list and the next start
// does not fetch them again.
TEST(AccountSyncStage, ClosingWaitsForTheRunningSyncAndKeepsIt) {
  REQUIRE_SERVER(server);
  TempHome home;
  TtrssUser user = server.AddUser("closing");
  long long feed = server.SubscribeToNewFeed(user, "closing.xml", "Closing", 3);
  {
    Program program(home.path(), server.Url(), user);
    program.Scheduler().UpdateAllChannelMenuClick();
    ASSERT_TRUE(program.Stage().Busy("home"));
    program.Scheduler().Shutdown();
    EXPECT_TRUE(program.Stage().Close(60s));
    EXPECT_FALSE(program.Stage().Busy("home"));
    EXPECT_EQ(CountItems(program.FeedFile(feed), false), 3);
  }
  // What the closed program kept: the channel with its counts, and the last article id.
  ChannelTree tree(ChannelsFilePath());
  ASSERT_TRUE(tree.LoadChannelTree());
  ASSERT_TRUE(tree.LoadAllFolders());
  NodeId channel = tree.FindNodeByName("Closing");
  ASSERT_NE(channel, NoNode);
  EXPECT_EQ(tree.Node(channel)->info.unreadinfo, "3");
  AccountConfig config;
  config.url = server.Url();
  config.user = user.login;
  config.password = user.password;
  TtrssAccount account(config);
  AccountSync sync(account, AccountDataFolder("home"), [](long long id) { return AccountFeedPath("home", id); });
  EXPECT_GT(sync.LastArticleId(), 0);
  AccountSyncReport report;
  ASSERT_TRUE(sync.Sync(&report).Ok());
  EXPECT_EQ(report.newItems, 0);
}

// The window closes while a job cannot end (its server holds the answer):
// the job is cancelled, and nothing is lost. The read mark stays queued on
// disk and reaches the server from the next program; the stored feed is as
// the window left it.
TEST(AccountSyncStage, ClosingCancelsAJobThatDoesNotEndAndLosesNothing) {
  REQUIRE_SERVER(server);
  TempHome home;
  TtrssUser user = server.AddUser("cancel");
  long long feed = server.SubscribeToNewFeed(user, "cancel.xml", "Cancel", 2);
  {
    Program program(home.path(), server.Url(), user);
    program.UpdateAll();
  }
  std::map<long long, bool> before;
  LoopbackHttpServer holding;
  holding.Stall("/api/");
  {
    Program program(home.path(), holding.Url("/"), user);
    before = program.Marks(feed);
    ASSERT_EQ(before.size(), 2u);
    std::string error;
    const std::string title = "Cancel item 1";
    std::string stored = GetItemField(program.FeedFile(feed), title + " ", "title");
    ASSERT_TRUE(SetItemField(program.FeedFile(feed), stored.empty() ? title : title + " ", "read", "Y", &error))
        << error;
    // The send is on its way, and a sync waits behind it.
    ASSERT_TRUE(program.Stage().Busy("home"));
    auto until = std::chrono::steady_clock::now() + 30s;
    while (holding.RequestCount("/api/") == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_GT(holding.RequestCount("/api/"), 0);
    program.Scheduler().UpdateAllChannelMenuClick();
    program.Scheduler().Shutdown();
    EXPECT_FALSE(program.Stage().Close(0ms));
    EXPECT_FALSE(program.Stage().AnyBusy());
    EXPECT_EQ(program.Stage().QueuedMarks("home"), 1u);
  }
  std::map<long long, bool> after;
  long long readId = 0;
  {
    Program program(home.path(), server.Url(), user);
    EXPECT_EQ(program.Stage().QueuedMarks("home"), 1u);
    after = program.Marks(feed);
    for (const auto& [id, read] : after)
      if (read != before[id]) readId = id;
    ASSERT_GT(readId, 0);
    EXPECT_EQ(server.ArticleUnread(user, readId), "true");
    EXPECT_EQ(program.UpdateAll(), BatchSummaryText(1, 0, 0));
    EXPECT_EQ(program.Stage().QueuedMarks("home"), 0u);
  }
  EXPECT_EQ(server.ArticleUnread(user, readId), "false");
}

// Starring an account item where the list does it (its stored feed's mark)
// goes to the server on its own; made while the server cannot be reached it
// waits on disk, survives a restart, and is not undone by the sync that
// sends it.
TEST(AccountSyncStage, StarsGoToTheServerAndWaitOnDiskWhenItIsAway) {
  REQUIRE_SERVER(server);
  TempHome home;
  TtrssUser user = server.AddUser("stars");
  long long feed = server.SubscribeToNewFeed(user, "stars.xml", "Stars", 2);
  auto starredOnServer = [&](long long id) {
    std::string answer = server.Api(user, "getArticle", "\"article_id\":\"" + std::to_string(id) + "\"");
    return answer.find("\"marked\":true") != std::string::npos;
  };
  auto star = [&](Program& p, const std::string& title, bool on) {
    p.Use();
    std::string error;
    std::string stored = GetItemField(p.FeedFile(feed), title + " ", "title");
    ASSERT_TRUE(SetItemField(p.FeedFile(feed), stored.empty() ? title : title + " ", "starred", on ? "Y" : "N", &error))
        << error;
  };
  auto starredHere = [&](Program& p) {
    p.Use();
    std::map<long long, AccountItemMarks> marks;
    EXPECT_TRUE(ReadAccountItemMarks(p.FeedFile(feed), marks));
    std::vector<long long> ids;
    for (const auto& [id, m] : marks)
      if (m.starred) ids.push_back(id);
    return ids;
  };
  long long first = 0;
  {
    Program program(home.path(), server.Url(), user);
    program.UpdateAll();
    star(program, "Stars item 1", true);
    program.Settle();
    ASSERT_EQ(starredHere(program).size(), 1u);
    first = starredHere(program)[0];
    EXPECT_TRUE(starredOnServer(first));
    star(program, "Stars item 1", false);
    program.Settle();
    EXPECT_FALSE(starredOnServer(first));
  }
  {
    Program program(home.path(), Unreachable(), user);
    star(program, "Stars item 2", true);
    program.Settle();
    EXPECT_EQ(program.Stage().QueuedMarks("home"), 1u);
  }
  Program program(home.path(), server.Url(), user);
  EXPECT_EQ(program.Stage().QueuedMarks("home"), 1u);
  EXPECT_EQ(program.UpdateAll(), BatchSummaryText(1, 0, 0));
  EXPECT_EQ(program.Stage().QueuedMarks("home"), 0u);
  std::vector<long long> starred = starredHere(program);
  ASSERT_EQ(starred.size(), 1u);
  EXPECT_NE(starred[0], first);
  EXPECT_TRUE(starredOnServer(starred[0]));
}

// The automatic update syncs an account at the interval kept with it.
TEST(AccountSyncStage, AutomaticSyncFollowsTheAccountsInterval) {
  REQUIRE_SERVER(server);
  TempHome home;
  TtrssUser user = server.AddUser("interval");
  server.SubscribeToNewFeed(user, "interval.xml", "Interval", 1);
  Program program(home.path(), server.Url(), user);
  std::vector<AccountSettings> accounts = LoadAccounts();
  ASSERT_EQ(accounts.size(), 1u);
  accounts[0].syncMinutes = 5;
  ASSERT_TRUE(SaveAccounts(accounts).ok());
  std::time_t now = 1800000000;
  program.Scheduler().SetClock([&] { return now; });
  program.UpdateAll();
  struct Step {
    const char* name;
    std::time_t after;  // seconds since the last sync
    bool syncs;
  } steps[] = {
      {"four minutes later", 4 * 60, false},
      {"six minutes later", 6 * 60, true},
  };
  const std::time_t synced = now;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    now = synced + step.after;
    // A walk of the whole tree (a node a tick).
    bool started = false;
    for (int tick = 0; tick < 8 && !started; ++tick) {
      program.Scheduler().AutoUpdateTimerTimer();
      started = program.Stage().Busy("home");
    }
    EXPECT_EQ(started, step.syncs);
    ASSERT_TRUE(program.Stage().WaitIdle(30s));
  }
}

// The done-when scenario: two homes of one user, each reading and syncing,
// one of them offline (its server's address unreachable) and then restarted
// over the same home.
TEST(AccountSyncStage, TwoHomesShowTheSameFoldersItemsAndMarks) {
  REQUIRE_SERVER(server);
  TempHome home;
  TtrssUser user = server.AddUser("twohomes");
  long long cat = server.AddCategory(user, "Reading");
  server.WriteFeed("homes-a.xml", RssWithItems("Apple", 4));
  server.WriteFeed("homes-b.xml", RssWithItems("Berry", 3));
  long long a = server.Subscribe(user, "homes-a.xml", cat);
  long long b = server.Subscribe(user, "homes-b.xml");
  const std::string homeA = home.path() + "a/", homeB = home.path() + "b/";
  for (const std::string& h : {homeA, homeB}) MakeFolders(h + "data/feeds");

  auto titleOf = [](const std::string& feed, int i) { return feed + " item " + std::to_string(i); };
  // Marks an item read or unread the way the item list does.
  auto mark = [&](Program& p, long long feed, const std::string& title, bool read) {
    p.Use();
    std::string error;
    std::string file = p.FeedFile(feed);
    std::string stored = GetItemField(file, title + " ", "title");
    std::string key = stored.empty() ? title : title + " ";
    ASSERT_TRUE(SetItemField(file, key, "read", read ? "Y" : "N", &error)) << error;
  };

  auto A = std::make_unique<Program>(homeA, server.Url(), user);
  auto B = std::make_unique<Program>(homeB, server.Url(), user);
  A->UpdateAll();
  B->UpdateAll();
  ASSERT_EQ(A->Outline(), "My server\n  Reading\n    Apple 4/4\n  Berry 3/3\n");
  EXPECT_EQ(B->Outline(), A->Outline());

  // A reads two items; they reach the server without a sync, and B after its sync.
  mark(*A, a, titleOf("Apple", 1), true);
  mark(*A, b, titleOf("Berry", 2), true);
  A->Settle();
  EXPECT_EQ(A->Stage().QueuedMarks("home"), 0u);
  B->UpdateAll();
  EXPECT_EQ(B->Marks(a), A->Marks(a));
  EXPECT_EQ(B->Marks(b), A->Marks(b));
  EXPECT_EQ(B->Outline(), "My server\n  Reading\n    Apple 3/4\n  Berry 2/3\n");

  // B goes offline: its marks wait on disk, its sync fails, and it is closed.
  B.reset();
  B = std::make_unique<Program>(homeB, Unreachable(), user);
  mark(*B, a, titleOf("Apple", 3), true);
  mark(*B, a, titleOf("Apple", 1), false);
  B->Settle();
  EXPECT_EQ(B->Stage().QueuedMarks("home"), 2u);
  EXPECT_EQ(B->UpdateAll(), BatchSummaryText(0, 0, 1));
  B.reset();
  // Meanwhile A reads on, and the server gets a new article.
  mark(*A, b, titleOf("Berry", 3), true);
  A->Settle();
  server.WriteFeed("homes-a.xml", RssWithItems("Apple", 5));
  server.Refetch(user, a);

  // B restarts with its server back: the queue goes first, then both sync.
  B = std::make_unique<Program>(homeB, server.Url(), user);
  EXPECT_EQ(B->Stage().QueuedMarks("home"), 2u);
  EXPECT_EQ(B->UpdateAll(), BatchSummaryText(1, 1, 0));
  EXPECT_EQ(B->Stage().QueuedMarks("home"), 0u);
  EXPECT_EQ(A->UpdateAll(), BatchSummaryText(1, 1, 0));
  EXPECT_EQ(A->Outline(), B->Outline());
  EXPECT_EQ(A->Outline(), "My server\n  Reading\n    Apple 4/5\n  Berry 1/3\n");
  for (long long feed : {a, b}) {
    EXPECT_EQ(A->Marks(feed), B->Marks(feed)) << feed;
    A->Use();
    std::string itemsA = ReadAll(A->FeedFile(feed));
    B->Use();
    EXPECT_EQ(CountItems(B->FeedFile(feed), false), CountItems(A->FeedFile(feed), false));
    (void)itemsA;
  }
  // What each read is read on the server too.
  std::map<long long, bool> marks = A->Marks(a);
  for (const auto& [id, read] : marks) EXPECT_EQ(server.ArticleUnread(user, id), read ? "false" : "true") << id;
}

}  // namespace
