// Syncing an online account with a real Tiny Tiny RSS server on 127.0.0.1
// (started once for the program, tests/support/ttrss/start-server.sh):
// - the first sync of 100 feeds of 50 articles each into a fresh home
//   (goal: under 10 s);
// - a sync with nothing new on the server (goal: under 1 s), checking every
//   read mark, only the feeds whose unread counts differ, or what changed;
// - marking 1,000 items read (goal: one call per 200 ids or fewer; the
//   "updateArticle" counter gives the calls of one iteration).
// - update-all of a home with that account through the scheduler and its
//   account stage (worker calls, storing and the folder's mirror on the
//   calling thread), first and with nothing new; "storeMs" is the time spent
//   on the calling thread (the window's, in the program).
// The articles are put into the server's database directly: its own updater
// would take minutes over 5,000 of them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "TestSupport.h"
#include "TtrssServer.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelTree.h"
#include "core/net/DownloadQueue.h"
#include "core/store/AccountFeedFile.h"
#include "core/sync/AccountSettings.h"
#include "core/sync/AccountSync.h"
#include "core/sync/TtrssAccount.h"
#include "core/update/AccountSyncStage.h"
#include "core/update/UpdateScheduler.h"

namespace {

constexpr int kFeeds = 100;
constexpr int kItems = 50;

// A user with kFeeds feeds of kItems unread articles each, made once.
const TtrssUser& LoadedUser() {
  static TtrssUser user = [] {
    TtrssServer& server = TtrssServer::Shared();
    TtrssUser u = server.AddUser("bench");
    const std::string uid = std::to_string(u.id);
    server.Sql("INSERT INTO ttrss_feeds (owner_uid, title, feed_url) SELECT " + uid +
               ", 'Feed ' || f, 'http://[::1]/bench-' || f || '.xml' FROM generate_series(1, " +
               std::to_string(kFeeds) +
               ") AS f;\n"
               "INSERT INTO ttrss_entries (title, guid, link, updated, content, content_hash, date_entered, "
               "date_updated) SELECT 'Article ' || f || '.' || i, 'bench-" +
               uid + "-' || f || '-' || i, 'http://[::1]/' || f || '/' || i, to_timestamp(1700000000 + i), " +
               "'<p>' || repeat('Some words of an article about the news of the day. ', 6) || '</p>', " +
               "'h' || f || '-' || i, NOW(), NOW() FROM generate_series(1, " + std::to_string(kFeeds) +
               ") AS f, generate_series(1, " + std::to_string(kItems) +
               ") AS i;\n"
               "INSERT INTO ttrss_user_entries (ref_id, uuid, feed_id, owner_uid, tag_cache, label_cache, unread) "
               "SELECT e.id, '', fd.id, " +
               uid + ", '', '', true FROM ttrss_entries e JOIN ttrss_feeds fd ON fd.owner_uid = " + uid +
               " AND fd.feed_url = 'http://[::1]/bench-' || split_part(e.guid, '-', 3) || '.xml' "
               "WHERE e.guid LIKE 'bench-" +
               uid + "-%';\n");
    return u;
  }();
  return user;
}

struct Client {
  explicit Client(const TtrssUser& user)
      : account([&] {
          AccountConfig c;
          c.url = TtrssServer::Shared().Url();
          c.user = user.login;
          c.password = user.password;
          return c;
        }()),
        sync(account, DataFolder() + "sync/bench", PathOf) {}
  static std::string PathOf(long long feedId) { return FeedsFolder() + "acct-" + std::to_string(feedId) + ".xml"; }
  TtrssAccount account;
  AccountSync sync;
};

void FirstSync(benchmark::State& state) {
  const TtrssUser& user = LoadedUser();
  int items = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto home = std::make_unique<TempHome>();
    Client client(user);
    state.ResumeTiming();
    AccountSyncReport report;
    SyncStatus s = client.sync.Sync(&report);
    if (!s.Ok()) state.SkipWithError(s.Text().c_str());
    items = report.newItems;
    state.PauseTiming();
    home.reset();
    state.ResumeTiming();
  }
  state.counters["items"] = items;
}
BENCHMARK(FirstSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Argument 0: every mark checked (the unread list of all 5,000 articles);
// 1: only feeds whose unread counts differ; 2: what changed since the last
// sync (counts and the recently read list; the mode the scheduler uses).
void SyncNothingNew(benchmark::State& state) {
  const TtrssUser& user = LoadedUser();
  TempHome home;
  Client client(user);
  if (!client.sync.Sync().Ok()) state.SkipWithError("first sync failed");
  const AccountSync::MarkCheck checks[] = {AccountSync::MarkCheck::Every, AccountSync::MarkCheck::CountsDiffer,
                                           AccountSync::MarkCheck::Changed};
  const auto check = checks[state.range(0)];
  for (auto _ : state) {
    AccountSyncReport report;
    SyncStatus s = client.sync.Sync(&report, check);
    if (!s.Ok() || report.newItems != 0) state.SkipWithError("sync failed or found new items");
  }
}
BENCHMARK(SyncNothingNew)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void MarkThousandRead(benchmark::State& state) {
  const TtrssUser& user = LoadedUser();
  TempHome home;
  Client client(user);
  if (!client.sync.Sync().Ok()) state.SkipWithError("first sync failed");
  // 1,000 items: every item of the first 20 feeds.
  std::vector<std::pair<long long, std::vector<long long>>> byFeed;
  std::vector<RemoteFeed> feeds;
  client.account.GetFeeds(feeds);
  for (const RemoteFeed& f : feeds) {
    if (byFeed.size() == 1000 / kItems) break;
    std::map<long long, bool> marks;
    ReadAccountMarks(Client::PathOf(f.id), marks);
    std::vector<long long> ids;
    for (const auto& [id, read] : marks) ids.push_back(id);
    byFeed.push_back({f.id, ids});
  }
  int calls = 0;
  client.account.OnCall = [&](const std::string& op) { calls += op == "updateArticle"; };
  bool read = true;
  for (auto _ : state) {
    state.PauseTiming();
    // The marks are queued first (as the window does) and sent as one batch.
    Client again(user);
    again.account.OnCall = client.account.OnCall;
    for (const auto& [feed, ids] : byFeed) again.sync.QueueRead(feed, ids, read);
    calls = 0;
    state.ResumeTiming();
    SyncStatus s = again.sync.SendQueued();
    if (!s.Ok()) state.SkipWithError(s.Text().c_str());
    read = !read;
  }
  state.counters["updateArticle"] = calls;
}
BENCHMARK(MarkThousandRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Woken by the stage's workers, as the window's event loop is.
struct Wakeups {
  std::mutex mutex;
  std::condition_variable cv;
  int pending = 0;
  void Wake() {
    std::lock_guard<std::mutex> lock(mutex);
    ++pending;
    cv.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait_for(lock, std::chrono::milliseconds(200), [&] { return pending > 0; });
    pending = 0;
  }
};

// Update-all through the scheduler as the window runs it; returns the time
// spent on this thread (storing, mirroring, the scheduler).
double UpdateAllOnce(UpdateScheduler& scheduler, AccountSyncStage& stage, Wakeups& wakeups, int& notices) {
  const int before = notices;
  auto t0 = std::chrono::steady_clock::now();
  scheduler.UpdateAllChannelMenuClick();
  double applyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  while (notices == before) {
    wakeups.Wait();
    t0 = std::chrono::steady_clock::now();
    stage.Drain();
    scheduler.ThreadCheckTimerTimer();
    applyMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  return applyMs;
}

struct StageHome {
  explicit StageHome(const TtrssUser& user) {
    WriteFileAtomic(ChannelsFilePath(),
                    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\"><body>\n</body></opml>\n");
    AccountSettings a;
    a.key = "bench";
    a.title = "Bench";
    a.url = TtrssServer::Shared().Url();
    a.user = user.login;
    a.password = user.password;
    (void)SaveAccounts({a});
    tree.LoadChannelTree();
    stage.ReloadAccounts();
    stage.SetWakeup([this] { wakeups.Wake(); });
    scheduler = std::make_unique<UpdateScheduler>(tree, QueueStarter(queue));
    UpdateSchedulerHooks hooks;
    hooks.desktopNotice = [this](const std::string&) { ++notices; };
    scheduler->SetHooks(hooks);
    scheduler->SetAccountStage(&stage);
  }
  ChannelTree tree{ChannelsFilePath()};
  DownloadQueue queue;
  Wakeups wakeups;
  AccountSyncStage stage;
  std::unique_ptr<UpdateScheduler> scheduler;
  int notices = 0;
};

// Argument 0: the first update-all of a fresh home; 1: one with nothing new.
void StageUpdateAll(benchmark::State& state) {
  const TtrssUser& user = LoadedUser();
  std::unique_ptr<TempHome> home;
  std::unique_ptr<StageHome> program;
  double applyMs = 0;
  if (state.range(0)) {
    home = std::make_unique<TempHome>();
    program = std::make_unique<StageHome>(user);
    UpdateAllOnce(*program->scheduler, program->stage, program->wakeups, program->notices);
  }
  for (auto _ : state) {
    if (!state.range(0)) {
      state.PauseTiming();
      program.reset();
      home = std::make_unique<TempHome>();
      program = std::make_unique<StageHome>(user);
      state.ResumeTiming();
    }
    applyMs = UpdateAllOnce(*program->scheduler, program->stage, program->wakeups, program->notices);
  }
  state.counters["storeMs"] = applyMs;
  state.counters["channels"] = static_cast<double>(program->tree.NodeCount());
  program.reset();
}
BENCHMARK(StageUpdateAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
