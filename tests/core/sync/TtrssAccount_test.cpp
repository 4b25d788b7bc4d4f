// The online account against a real Tiny Tiny RSS server on 127.0.0.1 (one per
// test program, a user per test): login and its failures, the sync of folders,
// feeds, items and read marks into stored feeds, the queue of marks made while
// the server cannot be reached, subscriptions and paging.
#include "core/sync/TtrssAccount.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "ChildProcess.h"
#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "TinyProxy.h"
#include "TtrssServer.h"
#include "core/base/Paths.h"
#include "core/store/AccountFeedFile.h"
#include "core/store/LocalFeedFile.h"
#include "core/sync/AccountSync.h"

namespace {

// The server, or a failed test when it cannot be started.
TtrssServer* Server() {
  try {
    return &TtrssServer::Shared();
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
    return nullptr;
  }
}

AccountConfig ConfigOf(TtrssServer& server, const TtrssUser& user) {
  AccountConfig c;
  c.url = server.Url();
  c.user = user.login;
  c.password = user.password;
  return c;
}

// An account's sync with its stored feeds in the temporary home.
struct Client {
  Client(TtrssServer& server, const TtrssUser& user, const std::string& folderName = "account")
      : account(ConfigOf(server, user)),
        sync(account, DataFolder() + "sync/" + folderName, [](long long id) { return PathOf(id); }) {}
  static std::string PathOf(long long feedId) { return FeedsFolder() + "acct-" + std::to_string(feedId) + ".xml"; }
  std::map<long long, bool> Marks(long long feedId) {
    std::map<long long, bool> m;
    std::string error;
    EXPECT_TRUE(ReadAccountMarks(PathOf(feedId), m, &error)) << error;
    return m;
  }
  TtrssAccount account;
  AccountSync sync;
};

std::vector<long long> IdsOf(const std::map<long long, bool>& marks) {
  std::vector<long long> ids;
  for (const auto& [id, read] : marks) ids.push_back(id);
  return ids;
}

#define REQUIRE_SERVER(var)         \
  TtrssServer* var##Ptr = Server(); \
  if (!var##Ptr) return;            \
  TtrssServer& var = *var##Ptr

TEST(TtrssAccount, LoginAnswersInWords) {
  REQUIRE_SERVER(server);
  TtrssUser good = server.AddUser("login");
  TtrssUser noApi = server.AddUser("noapi", false);
  LoopbackHttpServer notApi;
  notApi.ServeText("/api/", "<html>hello</html>", "text/html");
  LoopbackHttpServer broken;
  broken.ServeStatus("/api/", 500);
  const std::string closed = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/";
  std::string https = server.Url();
  https.replace(0, 4, "https");
  struct Case {
    const char* name;
    std::string url, user, password;
    SyncErrorKind want;
  } cases[] = {
      {"right password", server.Url(), good.login, good.password, SyncErrorKind::None},
      {"the API address itself", server.ApiUrl(), good.login, good.password, SyncErrorKind::None},
      {"wrong password", server.Url(), good.login, "not-" + good.password, SyncErrorKind::WrongPassword},
      {"unknown user", server.Url(), "nobody", "x", SyncErrorKind::WrongPassword},
      {"API disabled for the user", server.Url(), noApi.login, noApi.password, SyncErrorKind::ApiDisabled},
      {"nothing listens", closed, good.login, good.password, SyncErrorKind::Unreachable},
      {"TLS to a plain server", https, good.login, good.password, SyncErrorKind::Certificate},
      {"a web page, not the API", notApi.Url("/"), good.login, good.password, SyncErrorKind::ServerError},
      {"server error status", broken.Url("/"), good.login, good.password, SyncErrorKind::ServerError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccountConfig config;
    config.url = c.url;
    config.user = c.user;
    config.password = c.password;
    TtrssAccount account(config);
    SyncStatus s = account.Login();
    EXPECT_EQ(s.kind, c.want) << s.Text();
    EXPECT_EQ(s.Ok(), s.Text().empty());
    // The reason never carries the password.
    EXPECT_EQ(s.Text().find(c.password), std::string::npos);
    if (c.want == SyncErrorKind::None) {
      EXPECT_FALSE(account.SessionId().empty());
    }
  }
}

TEST(TtrssAccount, CallsGoThroughTheProgramsProxy) {
  REQUIRE_SERVER(server);
  if (!TinyProxy::Available()) GTEST_FAIL() << "tinyproxy is not installed (scripts/install-deps.sh)";
  TtrssUser user = server.AddUser("proxied");
  TinyProxy proxy("alice", "s3cret");
  struct Case {
    const char* name;
    std::string proxyPassword;
    bool ok;
  } cases[] = {
      {"proxy login right", "s3cret", true},
      // The proxy refuses (and drops the connection before the body is sent).
      {"proxy login wrong", "wrong", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccountConfig config = ConfigOf(server, user);
    config.proxy.use = true;
    config.proxy.host = "127.0.0.1";
    config.proxy.port = proxy.Port();
    config.proxy.user = "alice";
    config.proxy.password = c.proxyPassword;
    TtrssAccount account(config);
    std::vector<RemoteFeed> feeds;
    SyncStatus s = account.GetFeeds(feeds);
    EXPECT_EQ(s.Ok(), c.ok) << s.Text();
  }
  // The calls went through the proxy (the API address is in its log).
  EXPECT_NE(proxy.Log().find(server.ApiUrl()), std::string::npos) << proxy.Log();
}

TEST(TtrssAccount, ExpiredSessionLogsInAgainOnce) {
  REQUIRE_SERVER(server);
  TtrssUser user = server.AddUser("expiry");
  TtrssAccount account(ConfigOf(server, user));
  std::vector<std::string> ops;
  account.OnCall = [&](const std::string& op) { ops.push_back(op); };
  std::vector<RemoteFeed> feeds;
  ASSERT_TRUE(account.GetFeeds(feeds).Ok());
  EXPECT_EQ(ops, (std::vector<std::string>{"login", "getFeeds"}));
  std::string first = account.SessionId();

  server.EndSessions();
  ops.clear();
  SyncStatus s = account.GetFeeds(feeds);
  EXPECT_TRUE(s.Ok()) << s.Text();
  EXPECT_EQ(ops, (std::vector<std::string>{"getFeeds", "login", "getFeeds"}));
  EXPECT_NE(account.SessionId(), first);

  // The password changed meanwhile: the one new login fails and says why.
  server.EndSessions();
  server.Sql("UPDATE ttrss_users SET salt = 'other' WHERE id = " + std::to_string(user.id) + ";\n");
  ops.clear();
  s = account.GetFeeds(feeds);
  EXPECT_EQ(s.kind, SyncErrorKind::WrongPassword);
  EXPECT_EQ(ops, (std::vector<std::string>{"getFeeds", "login"}));
}

TEST(TtrssAccount, FirstSyncStoresFoldersFeedsAndItems) {
  REQUIRE_SERVER(server);
  TempHome home;
  TtrssUser user = server.AddUser("first");
  long long news = server.AddCategory(user, "News");
  long long tech = server.AddCategory(user, "Tech & Co");
  server.WriteFeed("first-a.xml", RssWithItems("Alpha", 3));
  server.WriteFeed("first-b.xml", RssWithItems("Beta", 2));
  server.WriteFeed("first-c.xml", RssWithItems("Gamma", 4));
  long long a = server.Subscribe(user, "first-a.xml", news);
  long long b = server.Subscribe(user, "first-b.xml", news);
  long long c = server.Subscribe(user, "first-c.xml", tech);

  Client client(server, user);
  AccountSyncReport report;
  SyncStatus s = client.sync.Sync(&report);
  ASSERT_TRUE(s.Ok()) << s.Text();

  std::map<long long, std::string> categories;
  for (const RemoteCategory& cat : report.categories) categories[cat.id] = cat.title;
  EXPECT_EQ(categories, (std::map<long long, std::string>{{news, "News"}, {tech, "Tech & Co"}}));
  std::map<long long, std::pair<long long, std::string>> feeds;
  for (const RemoteFeed& f : report.feeds) feeds[f.id] = {f.categoryId, f.url};
  EXPECT_EQ(feeds,
            (std::map<long long, std::pair<long long, std::string>>{{a, {news, TtrssServer::FeedUrl("first-a.xml")}},
                                                                    {b, {news, TtrssServer::FeedUrl("first-b.xml")}},
                                                                    {c, {tech, TtrssServer::FeedUrl("first-c.xml")}}}));
  EXPECT_EQ(report.newItems, 9);

  struct Want {
    long long feed;
    const char* title;
    int items;
  } wants[] = {{a, "Alpha", 3}, {b, "Beta", 2}, {c, "Gamma", 4}};
  for (const Want& w : wants) {
    SCOPED_TRACE(w.title);
    std::string path = Client::PathOf(w.feed);
    std::string bytes = ReadAll(path);
    std::string error;
    EXPECT_TRUE(StrictlyWellFormed(bytes, &error)) << error;
    EXPECT_EQ(CountItems(path, false), w.items);
    EXPECT_EQ(CountItems(path, true), w.items);
    EXPECT_EQ(report.unread[w.feed], w.items);
    // Newest first, with the server's text, and the server's id in each guid.
    EXPECT_LT(bytes.find(std::string(w.title) + " item " + std::to_string(w.items)),
              bytes.find(std::string(w.title) + " item 1"));
    EXPECT_NE(bytes.find("Body of " + std::string(w.title) + " item 1"), std::string::npos);
    std::map<long long, bool> marks = client.Marks(w.feed);
    EXPECT_EQ(marks.size(), static_cast<size_t>(w.items));
    for (const auto& [id, read] : marks) {
      EXPECT_EQ(server.Sql("SELECT feed_id FROM ttrss_user_entries WHERE ref_id = " + std::to_string(id) +
                           " AND owner_uid = " + std::to_string(user.id) + ";\n"),
                std::to_string(w.feed) + "\n");
    }
  }

  // Nothing new: nothing is written again. Checking every mark reads the
  // unread list; checking the counts only costs no call beyond the feed list
  // and the (short) starred list.
  std::string before = ReadAll(Client::PathOf(a));
  std::vector<std::string> ops;
  client.account.OnCall = [&](const std::string& op) { ops.push_back(op); };
  ASSERT_TRUE(client.sync.Sync(&report).Ok());
  // New articles, starred, the recently read list's head and the unread list.
  EXPECT_EQ(ops, (std::vector<std::string>{"getCategories", "getFeeds", "getHeadlines", "getHeadlines", "getHeadlines",
                                           "getHeadlines"}));
  EXPECT_EQ(report.newItems, 0);
  EXPECT_EQ(report.marksChanged, 0);
  ops.clear();
  ASSERT_TRUE(client.sync.Sync(&report, AccountSync::MarkCheck::CountsDiffer).Ok());
  EXPECT_EQ(ops, (std::vector<std::string>{"getCategories", "getFeeds", "getHeadlines", "getHeadlines"}));
  EXPECT_EQ(report.newItems, 0);
  EXPECT_EQ(report.marksChanged, 0);
  EXPECT_EQ(ReadAll(Client::PathOf(a)), before);

  // A new article on the site arrives on its own at the next sync, in front.
  server.WriteFeed("first-a.xml", RssWithItems("Alpha", 4));
  server.Refetch(user, a);
  ASSERT_TRUE(client.sync.Sync(&report).Ok());
  EXPECT_EQ(report.newItems, 1);
  std::string after = ReadAll(Client::PathOf(a));
  EXPECT_EQ(CountItems(Client::PathOf(a), false), 4);
  EXPECT_LT(after.find("Alpha item 4"), after.find("Alpha item 3"));
}

TEST(TtrssAccount, ReadMarksTravelBothWays) {
  REQUIRE_SERVER(server);
  TempHome home;
  TtrssUser user = server.AddUser("marks");
  long long feed = server.SubscribeToNewFeed(user, "marks.xml", "Marks", 5);
  Client client(server, user);
  AccountSyncReport report;
  ASSERT_TRUE(client.sync.Sync(&report).Ok());
  std::vector<long long> ids = IdsOf(client.Marks(feed));
  ASSERT_EQ(ids.size(), 5u);

  // Read on the server (another client): the marks and the count change here,
  // also when only feeds whose counts differ are looked at.
  server.SetUnreadInDatabase(user, {ids[0], ids[1]}, "false");
  ASSERT_TRUE(client.sync.Sync(&report, AccountSync::MarkCheck::CountsDiffer).Ok());
  EXPECT_EQ(report.marksChanged, 2);
  EXPECT_EQ(report.unread[feed], 3);
  std::map<long long, bool> marks = client.Marks(feed);
  EXPECT_TRUE(marks[ids[0]] && marks[ids[1]] && !marks[ids[2]]);

  // One read and one unread elsewhere leave the count as it was: the sync
  // that checks every mark (the default) finds them.
  server.SetUnreadInDatabase(user, {ids[1], ids[4]}, "NOT unread");
  ASSERT_TRUE(client.sync.Sync(&report).Ok());
  EXPECT_EQ(report.marksChanged, 2);
  marks = client.Marks(feed);
  EXPECT_TRUE(marks[ids[0]] && !marks[ids[1]] && !marks[ids[2]] && marks[ids[4]]);
  server.SetUnreadInDatabase(user, {ids[1], ids[4]}, "NOT unread");
  ASSERT_TRUE(client.sync.Sync(&report).Ok());

  // Read and unread here: the server's getArticle shows it at once.
  struct Step {
    long long id;
    bool read;
    const char* serverUnread;
  } steps[] = {{ids[2], true, "false"}, {ids[0], false, "true"}, {ids[2], false, "true"}};
  for (const Step& st : steps) {
    SyncStatus s = client.sync.MarkRead(feed, {st.id}, st.read);
    EXPECT_TRUE(s.Ok()) << s.Text();
    EXPECT_EQ(server.ArticleUnread(user, st.id), st.serverUnread) << st.id;
    EXPECT_EQ(client.Marks(feed)[st.id], st.read);
  }
  EXPECT_EQ(client.sync.QueuedChanges(), 0u);

  // A mark changed here without telling the server (not through the account):
  // the server's mark wins at the next sync.
  ASSERT_TRUE(SetAccountItemsRead(Client::PathOf(feed), {ids[3]}, true));
  ASSERT_TRUE(client.sync.Sync(&report).Ok());
  EXPECT_FALSE(client.Marks(feed)[ids[3]]);

  // Mark all read: every item, here and on the server.
  ASSERT_TRUE(client.sync.MarkFeedRead(feed).Ok());
  EXPECT_EQ(CountItems(Client::PathOf(feed), true), 0);
  EXPECT_EQ(server.UnreadInDatabase(user), 0);
}

// Marks changed by another client (through the API, as a phone or the web
// page would) arrive at the next sync that looks only at what changed, also
// when they leave the feed's unread count as it was.
TEST(TtrssAccount, ChangesElsewhereArriveWhenOnlyChangesAreLookedAt) {
  REQUIRE_SERVER(server);
  TempHome home;
  TtrssUser user = server.AddUser("changes");
  long long feed = server.SubscribeToNewFeed(user, "changes.xml", "Changes", 6);
  long long other = server.SubscribeToNewFeed(user, "others.xml", "Others", 2);
  Client client(server, user);
  long long now = 1800000000;
  client.sync.SetClock([&] { return now; });
  AccountSyncReport report;
  ASSERT_TRUE(client.sync.Sync(&report, AccountSync::MarkCheck::Changed).Ok());
  EXPECT_TRUE(report.everyMark);  // the first sync knows no recently read list yet
  std::vector<long long> ids = IdsOf(client.Marks(feed));
  ASSERT_EQ(ids.size(), 6u);
  auto elsewhere = [&](std::vector<long long> articles, bool read) {
    std::string list;
    for (long long id : articles) list += (list.empty() ? "" : ",") + std::to_string(id);
    server.Api(user, "updateArticle", "\"article_ids\":\"" + list + "\",\"field\":2,\"mode\":" + (read ? "0" : "1"));
  };
  struct Case {
    const char* name;
    std::vector<long long> read, unread;
  } cases[] = {
      {"one read, one unread: the count stays", {ids[0]}, {}},
      {"read elsewhere", {ids[1], ids[2]}, {}},
      {"unread elsewhere", {}, {ids[1]}},
      {"one read and one unread again", {ids[3]}, {ids[0]}},
      {"read again after unread", {ids[0]}, {}},
  };
  // The first case needs an item read here first, to be unread elsewhere.
  ASSERT_TRUE(client.sync.MarkRead(feed, {ids[5]}, true).Ok());
  cases[0].unread = {ids[5]};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.read.empty()) elsewhere(c.read, true);
    if (!c.unread.empty()) elsewhere(c.unread, false);
    now += 60;
    ASSERT_TRUE(client.sync.Sync(&report, AccountSync::MarkCheck::Changed).Ok());
    EXPECT_FALSE(report.everyMark);
    std::map<long long, bool> marks = client.Marks(feed);
    for (long long id : ids) EXPECT_EQ(marks[id], server.ArticleUnread(user, id) == "false") << id;
    EXPECT_EQ(report.marksChanged, static_cast<int>(c.read.size() + c.unread.size()));
  }

  // Nothing changed: no unread list is read and no file is written.
  const std::string before = ReadAll(Client::PathOf(feed)), otherBefore = ReadAll(Client::PathOf(other));
  std::vector<std::string> ops;
  client.account.OnCall = [&](const std::string& op) { ops.push_back(op); };
  now += 60;
  ASSERT_TRUE(client.sync.Sync(&report, AccountSync::MarkCheck::Changed).Ok());
  EXPECT_EQ(ops,
            (std::vector<std::string>{"getCategories", "getFeeds", "getHeadlines", "getHeadlines", "getHeadlines"}));
  EXPECT_EQ(report.marksChanged, 0);
  EXPECT_EQ(ReadAll(Client::PathOf(feed)), before);
  EXPECT_EQ(ReadAll(Client::PathOf(other)), otherBefore);

  // Every mark is compared now and then, and after a long pause (the
  // recently read list covers a day); an account opened again keeps where it was.
  struct Later {
    const char* name;
    long long after;
    bool every;
  } laters[] = {
      {"soon after", 60, false},
      {"past the time for a whole comparison", AccountSync::FullCheckEvery + 1, true},
      {"soon after that", 60, false},
  };
  for (const Later& l : laters) {
    SCOPED_TRACE(l.name);
    now += l.after;
    Client again(server, user);
    again.sync.SetClock([&] { return now; });
    ASSERT_TRUE(again.sync.Sync(&report, AccountSync::MarkCheck::Changed).Ok());
    EXPECT_EQ(report.everyMark, l.every);
  }
}

TEST(TtrssAccount, OfflineMarksWaitOnDiskAcrossRestart) {
  REQUIRE_SERVER(server);
  TempHome home;
  TtrssUser user = server.AddUser("offline");
  long long feed = server.SubscribeToNewFeed(user, "offline.xml", "Offline", 4);
  std::vector<long long> ids;
  {
    Client client(server, user);
    ASSERT_TRUE(client.sync.Sync().Ok());
    ids = IdsOf(client.Marks(feed));
  }
  ASSERT_EQ(ids.size(), 4u);
  {
    // The same account while its server cannot be reached, in a process that
    // is killed (SIGKILL) right after the marks were given.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      AccountConfig down = ConfigOf(server, user);
      down.url = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/";
      TtrssAccount account(down);
      AccountSync sync(account, DataFolder() + "sync/account", Client::PathOf);
      bool ok = sync.MarkRead(feed, {ids[0], ids[1]}, true).kind == SyncErrorKind::Unreachable;
      ok = ok && sync.MarkRead(feed, {ids[2]}, true).kind == SyncErrorKind::Unreachable;
      // Read and back to unread before the server heard of it: nothing to send.
      ok = ok && sync.MarkRead(feed, {ids[2]}, false).kind == SyncErrorKind::Unreachable;
      ok = ok && sync.QueuedChanges() == 2 && sync.Sync().kind == SyncErrorKind::Unreachable;
      char c = ok ? '1' : '0';
      (void)!write(ready[1], &c, 1);
      for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(c, '1') << "the offline marks were not refused as unreachable and queued";
    // The marks are in the stored feed at once.
    EXPECT_EQ(CountItems(Client::PathOf(feed), true), 2);
  }
  // The password is in no file of the home.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(ReadAll(entry.path().string()).find(user.password), std::string::npos) << entry.path();
  }
  // Nothing reached the server.
  EXPECT_EQ(server.ArticleUnread(user, ids[0]), "true");

  // Restarted with the server back: the queue is still there and goes first.
  Client client(server, user);
  EXPECT_EQ(client.sync.QueuedChanges(), 2u);
  AccountSyncReport report;
  SyncStatus s = client.sync.Sync(&report);
  ASSERT_TRUE(s.Ok()) << s.Text();
  EXPECT_EQ(report.sent, 2);
  EXPECT_EQ(client.sync.QueuedChanges(), 0u);
  std::map<long long, std::string> want = {{ids[0], "false"}, {ids[1], "false"}, {ids[2], "true"}, {ids[3], "true"}};
  for (const auto& [id, unread] : want) EXPECT_EQ(server.ArticleUnread(user, id), unread) << id;
  std::map<long long, bool> marks = client.Marks(feed);
  EXPECT_TRUE(marks[ids[0]] && marks[ids[1]] && !marks[ids[2]] && !marks[ids[3]]);
}

// Two homes of one user: each reads, one while offline and restarted, and
// after syncing both show the same items and marks.
TEST(TtrssAccount, TwoHomesAgreeAfterEachSyncs) {
  REQUIRE_SERVER(server);
  TempHome home;
  TtrssUser user = server.AddUser("twohomes");
  long long feed = server.SubscribeToNewFeed(user, "two.xml", "Two", 4);
  struct Home {
    Home(const AccountConfig& config, const std::string& folder)
        : account(config),
          sync(account, folder + "sync",
               [folder](long long id) { return folder + "feeds-" + std::to_string(id) + ".xml"; }),
          folder(folder) {}
    std::map<long long, bool> Marks(long long feedId) {
      std::map<long long, bool> m;
      EXPECT_TRUE(ReadAccountMarks(folder + "feeds-" + std::to_string(feedId) + ".xml", m));
      return m;
    }
    TtrssAccount account;
    AccountSync sync;
    std::string folder;
  };
  const AccountConfig online = ConfigOf(server, user);
  AccountConfig offline = online;
  offline.url = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/";
  const std::string a = home.path() + "a/", b = home.path() + "b/";

  std::vector<long long> ids;
  {
    Home homeA(online, a), homeB(online, b);
    ASSERT_TRUE(homeA.sync.Sync().Ok());
    ASSERT_TRUE(homeB.sync.Sync().Ok());
    ids = IdsOf(homeA.Marks(feed));
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(homeA.Marks(feed), homeB.Marks(feed));
    // A reads two; B sees it after its sync.
    ASSERT_TRUE(homeA.sync.MarkRead(feed, {ids[0], ids[1]}, true).Ok());
    ASSERT_TRUE(homeB.sync.Sync().Ok());
    EXPECT_EQ(homeA.Marks(feed), homeB.Marks(feed));
  }
  {
    // B reads one and unreads another while offline, then is closed.
    Home homeB(offline, b);
    homeB.sync.MarkRead(feed, {ids[2]}, true);
    homeB.sync.MarkRead(feed, {ids[0]}, false);
    EXPECT_EQ(homeB.sync.QueuedChanges(), 2u);
  }
  Home homeA(online, a), homeB(online, b);
  ASSERT_TRUE(homeB.sync.Sync().Ok());
  ASSERT_TRUE(homeA.sync.Sync().Ok());
  std::map<long long, bool> want = {{ids[0], false}, {ids[1], true}, {ids[2], true}, {ids[3], false}};
  EXPECT_EQ(homeA.Marks(feed), want);
  EXPECT_EQ(homeB.Marks(feed), want);
  EXPECT_EQ(ReadAll(a + "feeds-" + std::to_string(feed) + ".xml").find("Two item 3") != std::string::npos, true);
}

TEST(TtrssAccount, SubscribeAndUnsubscribe) {
  REQUIRE_SERVER(server);
  TtrssUser user = server.AddUser("subs");
  long long cat = server.AddCategory(user, "Folder");
  server.WriteFeed("subs.xml", RssWithItems("Subs", 1));
  server.WriteFeed("page.html", "<html><head><title>no feed</title></head><body>hello</body></html>");
  TtrssAccount account(ConfigOf(server, user));

  struct Case {
    std::string url;
    SubscribeOutcome outcome;
    bool ok;
  } cases[] = {
      {TtrssServer::FeedUrl("subs.xml"), SubscribeOutcome::Added, true},
      {TtrssServer::FeedUrl("subs.xml"), SubscribeOutcome::AlreadySubscribed, true},
      {TtrssServer::FeedUrl("page.html"), SubscribeOutcome::NotAFeed, false},
      {TtrssServer::FeedUrl("missing.xml"), SubscribeOutcome::CannotDownload, false},
  };
  long long added = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    SubscribeOutcome outcome;
    long long id = 0;
    SyncStatus s = account.Subscribe(c.url, cat, outcome, id);
    EXPECT_EQ(outcome, c.outcome) << SubscribeOutcomeText(outcome);
    EXPECT_EQ(s.Ok(), c.ok) << s.Text();
    if (!c.ok) {
      EXPECT_EQ(s.kind, SyncErrorKind::Refused);
    }
    if (c.outcome == SubscribeOutcome::Added) added = id;
  }
  ASSERT_GT(added, 0);
  std::vector<RemoteFeed> feeds;
  ASSERT_TRUE(account.GetFeeds(feeds).Ok());
  ASSERT_EQ(feeds.size(), 1u);
  EXPECT_EQ(feeds[0].id, added);
  EXPECT_EQ(feeds[0].categoryId, cat);

  EXPECT_TRUE(account.Unsubscribe(added).Ok());
  ASSERT_TRUE(account.GetFeeds(feeds).Ok());
  EXPECT_TRUE(feeds.empty());
  EXPECT_EQ(account.Unsubscribe(added).kind, SyncErrorKind::Refused);
}

TEST(TtrssAccount, ManyItemsArriveInPagesAndMarksGoInBatches) {
  REQUIRE_SERVER(server);
  TempHome home;
  TtrssUser user = server.AddUser("paging");
  long long feed = server.SubscribeToNewFeed(user, "paging.xml", "Paging", 1);
  const int extra = 4999;
  const std::string uid = std::to_string(user.id), fid = std::to_string(feed);
  // The server's own updater takes minutes over that many items: they go in directly.
  server.Sql(
      "INSERT INTO ttrss_entries (title, guid, link, updated, content, content_hash, date_entered, date_updated) "
      "SELECT 'Bulk ' || n, 'bulk-" +
      uid +
      "-' || n, 'http://[::1]/bulk/' || n, "
      "to_timestamp(1600000000 + n), 'Body ' || n, 'h' || n, NOW(), NOW() FROM generate_series(1, " +
      std::to_string(extra) +
      ") AS n;\n"
      "INSERT INTO ttrss_user_entries (ref_id, uuid, feed_id, owner_uid, tag_cache, label_cache, unread) "
      "SELECT id, '', " +
      fid + ", " + uid + ", '', '', true FROM ttrss_entries WHERE guid LIKE 'bulk-" + uid + "-%';\n");

  Client client(server, user);
  std::map<std::string, int> calls;
  client.account.OnCall = [&](const std::string& op) { ++calls[op]; };
  AccountSyncReport report;
  SyncStatus s = client.sync.Sync(&report);
  ASSERT_TRUE(s.Ok()) << s.Text();
  EXPECT_EQ(report.newItems, extra + 1);
  EXPECT_EQ(CountItems(Client::PathOf(feed), false), extra + 1);
  std::map<long long, bool> marks = client.Marks(feed);
  EXPECT_EQ(marks.size(), static_cast<size_t>(extra + 1));
  // 200 a page, the last one short (empty), the starred list and the head of
  // the recently read list; the marks came with the articles.
  EXPECT_EQ(calls["getHeadlines"], 28);

  calls.clear();
  ASSERT_TRUE(client.sync.MarkFeedRead(feed).Ok());
  EXPECT_EQ(calls["updateArticle"], 25);
  EXPECT_EQ(server.UnreadInDatabase(user), 0);
}

}  // namespace
