// Syncing an online account with a real Tiny Tiny RSS server on 127.0.0.1
// (started once for the program, tests/support/ttrss/start-server.sh):
// - the first sync of 100 feeds of 50 articles each into a fresh home
//   (goal: under 10 s);
// - a sync with nothing new on the server (goal: under 1 s), checking every
//   read mark or only the feeds whose unread counts differ;
// - marking 1,000 items read (goal: one call per 200 ids or fewer; the
//   "updateArticle" counter gives the calls of one iteration).
// The articles are put into the server's database directly: its own updater
// would take minutes over 5,000 of them.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "TestSupport.h"
#include "TtrssServer.h"
#include "core/base/Paths.h"
#include "core/store/AccountFeedFile.h"
#include "core/sync/AccountSync.h"
#include "core/sync/TtrssAccount.h"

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
// 1: only feeds whose unread counts differ.
void SyncNothingNew(benchmark::State& state) {
  const TtrssUser& user = LoadedUser();
  TempHome home;
  Client client(user);
  if (!client.sync.Sync().Ok()) state.SkipWithError("first sync failed");
  const auto check = state.range(0) ? AccountSync::MarkCheck::CountsDiffer : AccountSync::MarkCheck::Every;
  for (auto _ : state) {
    AccountSyncReport report;
    SyncStatus s = client.sync.Sync(&report, check);
    if (!s.Ok() || report.newItems != 0) state.SkipWithError("sync failed or found new items");
  }
}
BENCHMARK(SyncNothingNew)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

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

}  // namespace

BENCHMARK_MAIN();
