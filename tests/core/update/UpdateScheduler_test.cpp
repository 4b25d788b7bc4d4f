// The scheduler driven by hand: a fake clock, a fake downloader that keeps the
// downloads it is given until the test finishes them, and the real channel
// list and feed files in a temporary home.
#include "core/update/UpdateScheduler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <thread>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Log.h"
#include "core/base/Paths.h"
#include "core/channels/OpmlFile.h"
#include "core/settings/Settings.h"

namespace {

std::string Feed(const std::string& date, int items) {
  std::string s =
      "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>T</title><pubDate>" + date + "</pubDate>";
  for (int i = 0; i < items; ++i) s += "<item><title>item " + std::to_string(i) + "</title></item>";
  return s + "</channel></rss>";
}

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("scheduler/channels.opml")));
    Unwrap(StoreSettingValue(MainSetting, "ThreadCount", "1"));
    ASSERT_TRUE(tree.LoadChannelTree());
    Make();
  }

  void Make() {
    scheduler.reset();
    scheduler = std::make_unique<UpdateScheduler>(
        tree, [this](std::unique_ptr<TInetGetFileThread> d) { downloads.push_back(std::move(d)); }, Stages());
    scheduler->SetClock([this] { return now; });
    scheduler->SetSteadyClock([this] { return steadyNow; });
    UpdateSchedulerHooks h;
    h.timerChanged = [this](SchedulerTimer t, bool on, int ms) {
      timerLog.push_back(std::to_string(static_cast<int>(t)) + (on ? " on " : " off ") + std::to_string(ms));
    };
    h.controlsEnabledChanged = [this](bool e) { controlsEnabled = e; };
    h.statusText = [this](const std::string& s) { status = s; };
    h.desktopNotice = [this](const std::string& s) { notices.push_back(s); };
    h.downloadStarted = [this](NodeId n) { startedNodes.push_back(n); };
    h.channelUpdated = [this](const ChannelUpdateNotice& n) { updates.push_back(n); };
    h.error = [this](const std::string& e) { errors.push_back(e); };
    h.watchesChanged = [this](const std::vector<EXTENDED_TREE_INFO_STRUCT>& w) {
      for (const EXTENDED_TREE_INFO_STRUCT& r : w) watchCounts.push_back(r.text + " " + r.allinfo);
    };
    scheduler->SetHooks(h);
    scheduler->AddFeedChangedHook([this](NodeId n, const TREE_INFO_OPMLSTRUCT& r, const std::string& f) {
      changedFeeds.push_back(r.text + " " + r.unreadinfo + "/" + r.allinfo + " " + (FileExists(f) ? "file" : "none"));
      (void)n;
    });
  }

  // Test stages: the stored file is replaced when the bytes differ; an HTML
  // page is no feed. (The program's own stages are tested with the feed files.)
  FeedStages Stages() {
    FeedStages s;
    s.normalize = [this](const std::string&) { ++normalized; };
    s.store = [](const std::string& stored, const std::string& fresh, std::time_t) {
      StoredFeedOutcome o;
      std::string a, b;
      ReadFileBytes(fresh, b);
      if (b.find("<html") != std::string::npos) {
        RemoveFile(fresh);
        o.outcome = StoredFeedOutcome::Rejected;
        o.notAFeed = true;
        o.error = "not a feed";
        return o;
      }
      if (ReadFileBytes(stored, a) && a == b) {
        RemoveFile(fresh);
        return o;
      }
      WriteAll(stored, b);
      RemoveFile(fresh);
      o.outcome = StoredFeedOutcome::Replaced;
      for (size_t p = b.find("<item>"); p != std::string::npos; p = b.find("<item>", p + 1)) ++o.allinfo;
      o.unreadinfo = o.allinfo;
      o.newItems = o.allinfo;
      return o;
    };
    // One watch, "W", that counts the items of the feed it searches.
    s.watches = [this](const std::string& feedFile) {
      searchedFeeds.push_back(feedFile);
      std::string b;
      ReadFileBytes(feedFile, b);
      int items = 0;
      for (size_t p = b.find("<item>"); p != std::string::npos; p = b.find("<item>", p + 1)) ++items;
      EXTENDED_TREE_INFO_STRUCT w;
      w.text = "W";
      w.allinfo = std::to_string(items);
      return std::vector<EXTENDED_TREE_INFO_STRUCT>{w};
    };
    return s;
  }

  NodeId Named(const std::string& name) {
    tree.LoadAllFolders();
    NodeId id = tree.FindNodeByName(name);
    EXPECT_NE(id, NoNode) << name;
    return id;
  }
  std::vector<std::string> StartedUrls() const {
    std::vector<std::string> out;
    for (const auto& d : downloads) out.push_back(d->Url.substr(d->Url.rfind('/') + 1));
    return out;
  }
  // Ends the oldest waiting download with body written to its file (or a failure).
  void Finish(const std::string& body, int result = DownloadOk, const std::string& icon = "",
              const UpdateFailure& failure = {}) {
    ASSERT_FALSE(downloads.empty());
    std::unique_ptr<TInetGetFileThread> d = std::move(downloads.front());
    downloads.erase(downloads.begin());
    finished.push_back(d->Url.substr(d->Url.rfind('/') + 1));
    d->ResultCode = result;
    if (result == DownloadOk && !body.empty()) {
      WriteAll(d->TargetFile, body);
      d->Feed.code = DownloadOk;
      d->Feed.httpStatus = 200;
      d->Feed.written = true;
    }
    if (result == DownloadOk && body.empty()) {
      d->Feed.code = DownloadOk;
      d->Feed.httpStatus = 204;
    }
    d->Failure = failure;
    d->IconFile = icon;
    d->OnFinished(*d);
  }
  std::string Attr(NodeId id, const char* attr) {
    return Unwrap(GetOutlineAttr(ChannelsFilePath(), tree.NodePath(id), attr));
  }

  TempHome home;
  ChannelTree tree{ChannelsFilePath()};
  std::time_t now = 1700000000;
  std::chrono::steady_clock::time_point steadyNow{};
  std::vector<std::unique_ptr<TInetGetFileThread>> downloads;
  std::unique_ptr<UpdateScheduler> scheduler;
  std::vector<std::string> finished, timerLog, notices, errors, changedFeeds, searchedFeeds, watchCounts;
  std::vector<NodeId> startedNodes;
  std::vector<ChannelUpdateNotice> updates;
  std::string status;
  bool controlsEnabled = true;
  int normalized = 0;
};

using Names = std::vector<std::string>;

TEST(UpdateLimit, ComesFromThreadCount) {
  TempHome home;
  WriteAll(ChannelsFilePath(), "<opml><body/></opml>");
  ChannelTree tree(ChannelsFilePath());
  const std::pair<const char*, int> cases[] = {{"", 2}, {"abc", 2}, {"0", 1}, {"-3", 1}, {"1", 1}, {"5", 5}};
  for (const auto& [value, limit] : cases) {
    Unwrap(StoreSettingValue(MainSetting, "ThreadCount", value));
    UpdateScheduler s(
        tree, [](std::unique_ptr<TInetGetFileThread>) {}, FeedStages{});
    EXPECT_EQ(s.UpdateLimit(), limit) << value;
  }
}

TEST_F(SchedulerTest, FolderBatchRunsOneAfterAnotherAndEndsOneTickLater) {
  tree.Select(Named("News"));
  scheduler->UpdateSelTypeAllChannelMenuClick();
  EXPECT_FALSE(controlsEnabled);
  EXPECT_TRUE(scheduler->BatchRunning());
  EXPECT_TRUE(scheduler->TimerOn(SchedulerTimer::ThreadCheck));
  EXPECT_EQ(StartedUrls(), Names{"one.xml"});  // started at once, not a second later
  scheduler->ThreadCheckTimerTimer();
  EXPECT_EQ(downloads.size(), 1u);  // UpdateLimit 1
  Finish(Feed("d1", 2));
  EXPECT_EQ(StartedUrls(), Names{"two.xml"});  // the freed slot is filled at once
  Finish(Feed("d1", 2));
  Finish(Feed("d1", 2));  // three.xml; the sub-folder Deep is not part of the folder batch
  EXPECT_TRUE(downloads.empty());
  EXPECT_EQ(finished, (Names{"one.xml", "two.xml", "three.xml"}));
  EXPECT_TRUE(notices.empty());
  EXPECT_FALSE(controlsEnabled);
  scheduler->ThreadCheckTimerTimer();
  EXPECT_TRUE(controlsEnabled);
  EXPECT_EQ(notices, Names{"更新完成。"});
  EXPECT_FALSE(scheduler->TimerOn(SchedulerTimer::ThreadCheck));
  EXPECT_EQ(scheduler->RunningUpdates(), 0);
}

TEST_F(SchedulerTest, BatchKeepsEveryFreeSlotBusy) {
  Unwrap(StoreSettingValue(MainSetting, "ThreadCount", "3"));
  scheduler->ReadUpdateLimit();
  scheduler->UpdateAllChannelMenuClick();
  EXPECT_TRUE(tree.FullyLoaded());
  EXPECT_EQ(StartedUrls(), (Names{"one.xml", "two.xml", "inner.xml"}));
  Finish(Feed("d", 1));
  EXPECT_EQ(StartedUrls(), (Names{"two.xml", "inner.xml", "three.xml"}));
  Finish(Feed("d", 1));
  EXPECT_EQ(StartedUrls(), (Names{"inner.xml", "three.xml", "solo.xml"}));
  EXPECT_EQ(scheduler->NextToUpdate(), Named("Empty"));
  while (!downloads.empty()) Finish(Feed("d", 1));
  scheduler->ThreadCheckTimerTimer();
  EXPECT_EQ(notices.size(), 1u);
}

TEST_F(SchedulerTest, StopLetsRunningDownloadsFinish) {
  tree.Select(Named("News"));
  scheduler->UpdateSelTypeAllChannelMenuClick();
  scheduler->StopFreshThreadMenuClick();
  Finish(Feed("d", 4));
  EXPECT_TRUE(downloads.empty());                     // nothing new after the stop
  EXPECT_EQ(tree.Caption(Named("One")), "One(4/4)");  // but the running one was applied
  scheduler->ThreadCheckTimerTimer();
  EXPECT_TRUE(controlsEnabled);
  EXPECT_FALSE(scheduler->StopRequested());
  EXPECT_EQ(notices.size(), 1u);
}

TEST_F(SchedulerTest, SingleChannelCommandOnAFolderStartsNothing) {
  for (NodeId target : {tree.Root(), Named("News")}) {
    tree.Select(target);
    scheduler->UpdateSelChannelMenuClick();
    EXPECT_TRUE(downloads.empty());
    scheduler->ThreadCheckTimerTimer();
    EXPECT_TRUE(controlsEnabled);
  }
  EXPECT_EQ(notices.size(), 2u);
}

TEST_F(SchedulerTest, ChangedFeedSetsCountsTimeIconAndRunsHooks) {
  NodeId one = Named("One");
  EXPECT_TRUE(scheduler->StartChannelUpdate(one));
  EXPECT_EQ(status, "正在更新：News->One");
  EXPECT_EQ(tree.Node(one)->state, NodeState::Updating);
  EXPECT_EQ(startedNodes, std::vector<NodeId>{one});
  const std::string lid = tree.Node(one)->info.lid;
  ASSERT_EQ(lid.size(), 38u);
  EXPECT_EQ(Attr(one, "lid"), lid);  // written at once
  EXPECT_EQ(downloads.front()->TargetFile, FeedsFolder() + lid + ".xml_");
  EXPECT_FALSE(scheduler->StartChannelUpdate(one));  // already downloading
  EXPECT_EQ(scheduler->RunningUpdates(), 1);

  const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  WriteAll(GetIconFolder() + lid + ".ico", png);
  Finish(Feed("d1", 3), DownloadOk, GetIconFolder() + lid + ".ico");
  EXPECT_EQ(normalized, 1);
  EXPECT_EQ(tree.Caption(one), "One(3/3)");
  EXPECT_EQ(Attr(one, "allinfo"), "3");
  EXPECT_EQ(Attr(one, "unreadinfo"), "3");
  EXPECT_EQ(Attr(one, "LastFreshTime"), FormatLocalTime(now));
  EXPECT_EQ(tree.Node(one)->state, NodeState::OwnIcon);
  EXPECT_FALSE(FileExists(FeedsFolder() + lid + ".xml_"));
  EXPECT_EQ(changedFeeds, Names{"One 3/3 file"});
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_TRUE(updates[0].succeeded && updates[0].changed && updates[0].feedExists);
  EXPECT_EQ(updates[0].feedFile, FeedsFolder() + lid + ".xml");
  EXPECT_EQ(scheduler->RunningUpdates(), 0);
}

// Downloads that finish while others run share one save of the channel list,
// which writes the records as they are then: a read mark set in between stays.
TEST_F(SchedulerTest, ChannelListIsSavedWhenNoDownloadRunsWithTheRecordsOfThatMoment) {
  NodeId one = Named("One"), three = Named("Three");
  scheduler->StartChannelUpdate(one);
  scheduler->StartChannelUpdate(three);
  Finish(Feed("d1", 3));
  EXPECT_EQ(tree.Caption(one), "One(3/3)");
  TREE_INFO_OPMLSTRUCT marked = tree.Node(one)->info;
  marked.unreadinfo = "2";
  tree.SetRecord(one, marked);
  Finish(Feed("d3", 7));
  EXPECT_EQ(Attr(one, "unreadinfo"), "2");
  EXPECT_EQ(Attr(one, "allinfo"), "3");
  EXPECT_EQ(Attr(one, "LastFreshTime"), FormatLocalTime(now));
  EXPECT_EQ(Attr(three, "allinfo"), "7");
  EXPECT_EQ(Attr(three, "LastFreshTime"), FormatLocalTime(now));
}

// A download that hangs does not keep the others' changes out of the file for long.
TEST_F(SchedulerTest, LongBatchSavesAtTheNextTickOnceTheDelayPassed) {
  NodeId one = Named("One");
  scheduler->UpdateAllChannelMenuClick();
  scheduler->StartChannelUpdate(Named("Solo"));  // stays running
  Finish(Feed("d1", 3));
  steadyNow += ChannelListSaveDelay - std::chrono::milliseconds(1);
  scheduler->ThreadCheckTimerTimer();
  EXPECT_EQ(Attr(one, "allinfo"), "");  // not due yet
  steadyNow += std::chrono::milliseconds(1);
  scheduler->ThreadCheckTimerTimer();
  EXPECT_EQ(Attr(one, "allinfo"), "3");
  EXPECT_EQ(Attr(one, "LastFreshTime"), FormatLocalTime(now));
}

// What a finished download changed reaches the file before the tree reads it
// anew, at shutdown and when the scheduler goes, even while downloads run.
TEST_F(SchedulerTest, UnsavedChangesAreWrittenBeforeReloadShutdownAndEnd) {
  const std::vector<std::function<void()>> leave = {
      [this] { ASSERT_TRUE(tree.LoadChannelTree()); },
      [this] { scheduler->Shutdown(); },
      [this] { scheduler.reset(); },
  };
  for (size_t way = 0; way < leave.size(); ++way) {
    SCOPED_TRACE(way);
    Make();
    downloads.clear();
    now += 60;
    scheduler->StartChannelUpdate(Named("Three"));
    scheduler->StartChannelUpdate(Named("Solo"));
    Finish(Feed("way" + std::to_string(way), 4));
    leave[way]();
    EXPECT_EQ(Unwrap(GetOutlineAttr(ChannelsFilePath(), "\"News\",\"Three\"", "LastFreshTime")), FormatLocalTime(now));
    EXPECT_EQ(Unwrap(GetOutlineAttr(ChannelsFilePath(), "\"News\",\"Three\"", "allinfo")), "4");
    if (way == 0) {
      EXPECT_EQ(tree.Node(Named("Three"))->info.LastFreshTime, FormatLocalTime(now));
    }
  }
}

// The watch stage searches each stored feed that changed and reports the
// watches' new counts; while it is held (a search of one watch over every feed
// runs elsewhere) changed feeds wait, and on release they are searched in order.
TEST_F(SchedulerTest, WatchStageSearchesChangedFeedsAndWaitsWhileHeld) {
  NodeId one = Named("One"), three = Named("Three");
  const std::string threeFeed = FeedsFolder() + tree.Node(three)->info.lid + ".xml";
  WriteAll(threeFeed, Feed("same", 5));
  struct Step {
    NodeId node;
    std::string body;
    bool held;
    Names searched;  // the feeds searched so far, by their channel
    Names counts;    // what watchesChanged reported so far
  };
  auto feedOf = [this](NodeId n) { return FeedsFolder() + tree.Node(n)->info.lid + ".xml"; };
  const Step steps[] = {
      {one, Feed("d1", 3), false, {"One"}, {"W 3"}},
      {three, Feed("same", 5), false, {"One"}, {"W 3"}},  // unchanged: not searched
      {three, Feed("d2", 4), true, {"One"}, {"W 3"}},     // held: waits
      {one, Feed("d3", 2), true, {"One"}, {"W 3"}},
  };
  for (const Step& s : steps) {
    scheduler->HoldWatchStage(s.held);
    ASSERT_TRUE(scheduler->StartChannelUpdate(s.node));
    Finish(s.body);
    Names searched;
    for (const std::string& f : searchedFeeds) searched.push_back(f == feedOf(one) ? "One" : "Three");
    EXPECT_EQ(searched, s.searched) << s.body;
    EXPECT_EQ(watchCounts, s.counts) << s.body;
  }
  EXPECT_EQ(changedFeeds.size(), 3u);  // the feed-changed hooks do not wait
  scheduler->HoldWatchStage(false);
  EXPECT_EQ(searchedFeeds, (Names{feedOf(one), threeFeed, feedOf(one)}));
  EXPECT_EQ(watchCounts, (Names{"W 3", "W 4", "W 2"}));
}

TEST_F(SchedulerTest, UnchangedFeedKeepsCountsAndFile) {
  NodeId three = Named("Three");
  const std::string stored = FeedsFolder() + tree.Node(three)->info.lid + ".xml";
  WriteAll(stored, Feed("same", 5));
  scheduler->StartChannelUpdate(three);
  Finish(Feed("same", 5));
  EXPECT_EQ(tree.Caption(three), "Three(2/5)");
  EXPECT_EQ(Attr(three, "unreadinfo"), "2");
  EXPECT_TRUE(changedFeeds.empty());
  EXPECT_FALSE(updates.at(0).changed);
  EXPECT_EQ(tree.Node(three)->state, NodeState::Leaf);
  EXPECT_FALSE(FileExists(stored + "_"));
}

TEST_F(SchedulerTest, FailedDownloadMarksTheNodeAndStampsTheTime) {
  NodeId three = Named("Three");
  scheduler->StartChannelUpdate(three);
  Finish("", DownloadFailed);
  EXPECT_EQ(tree.Node(three)->state, NodeState::Failed);
  EXPECT_EQ(Attr(three, "LastFreshTime"), FormatLocalTime(now));
  EXPECT_EQ(Attr(three, "allinfo"), "5");
  EXPECT_EQ(normalized, 0);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_FALSE(updates[0].succeeded);
  EXPECT_FALSE(updates[0].feedExists);  // the list tab closes

  // An error page served with status 200 is a failed update too.
  scheduler->StartChannelUpdate(three);
  Finish("<html><body>Service unavailable</body></html>");
  EXPECT_EQ(tree.Node(three)->state, NodeState::Failed);
  EXPECT_TRUE(updates.at(1).rejected);
  EXPECT_EQ(Attr(three, "allinfo"), "5");
}

// Every applied download leaves one log line naming the channel and what came of it.
TEST_F(SchedulerTest, EachUpdateOutcomeIsLoggedWithItsReason) {
  std::vector<std::string> lines;
  SetLogSink([&](LogLevel level, const std::string& area, const std::string& message) {
    lines.push_back((level == LogLevel::Info ? "I " : "W ") + area + " " + message);
  });
  NodeId one = Named("One");
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[&] { Finish(Feed("d1", 3)); }, "I update \"One\" <http://127.0.0.1:9/one.xml>: stored, 3 items, 3 unread"},
      {[&] { Finish(Feed("d1", 3)); }, "I update \"One\" <http://127.0.0.1:9/one.xml>: unchanged"},
      {[&] { Finish("<html>oops</html>"); }, "W update \"One\" <http://127.0.0.1:9/one.xml>: failed: not a feed"},
  };
  for (const auto& [finish, expected] : cases) {
    lines.clear();
    ASSERT_TRUE(scheduler->StartChannelUpdate(one));
    finish();
    EXPECT_EQ(lines, std::vector<std::string>{expected});
  }
  SetLogSink({});
}

// Each way an update can fail leaves its reason on the node (and in the
// notice) until the next successful update clears it.
TEST_F(SchedulerTest, ReasonOfTheLastFailureIsKeptUntilASuccess) {
  NodeId three = Named("Three");
  struct Case {
    const char* what;
    std::string body;
    int result;
    UpdateFailure failure;  // what the download reports
    FailureKind kind;       // what the channel keeps
    long status;
  };
  const Case cases[] = {
      {"404",
       "",
       DownloadFailed,
       {FailureKind::HttpStatus, 404, "127.0.0.1", 0, "HTTP status 404"},
       FailureKind::HttpStatus,
       404},
      {"refused",
       "",
       DownloadFailed,
       {FailureKind::CannotConnect, 0, "127.0.0.1", 0, ""},
       FailureKind::CannotConnect,
       0},
      {"failed without a reason", "", DownloadFailed, {}, FailureKind::Other, 0},
      {"web page", "<html><body>hello</body></html>", DownloadOk, {}, FailureKind::NotAFeed, 0},
      {"no body", "", DownloadOk, {}, FailureKind::HttpStatus, 204},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(scheduler->StartChannelUpdate(three)) << c.what;
    Finish(c.body, c.result, "", c.failure);
    EXPECT_EQ(tree.Node(three)->state, NodeState::Failed) << c.what;
    EXPECT_EQ(tree.Node(three)->failure.kind, c.kind) << c.what;
    EXPECT_EQ(tree.Node(three)->failure.httpStatus, c.status) << c.what;
    EXPECT_EQ(updates.back().failure.kind, c.kind) << c.what;
    EXPECT_FALSE(ChannelFailureLine(tree.Node(three)->failure).empty()) << c.what;
  }
  scheduler->StartChannelUpdate(three);
  Finish(Feed("fresh", 3));
  EXPECT_FALSE(tree.Node(three)->failure.Failed());
  EXPECT_FALSE(updates.back().failure.Failed());
  EXPECT_EQ(tree.Node(three)->state, NodeState::Leaf);
}

// The update panel shows done/total while a batch runs and is empty after
// it; the notice then says what happened when a channel failed.
TEST_F(SchedulerTest, BatchShowsProgressAndEndsWithWhatHappened) {
  tree.Select(Named("News"));
  scheduler->UpdateSelTypeAllChannelMenuClick();
  EXPECT_EQ(status, "正在更新：News->One (0/3)");
  EXPECT_EQ(scheduler->BatchTotal(), 3);
  Finish(Feed("d", 4));
  EXPECT_EQ(status, "正在更新：News->Two (1/3)");
  Finish("", DownloadFailed, "", {FailureKind::HttpStatus, 404, "127.0.0.1", 0, ""});
  EXPECT_EQ(status, "正在更新：News->Three (2/3)");
  Finish("<html>error</html>");
  EXPECT_EQ(status, "");  // nothing runs: the panel does not keep "正在更新"
  scheduler->ThreadCheckTimerTimer();
  EXPECT_EQ(notices, Names{"1 个频道已更新，4 条新信息，2 个失败。"});
  EXPECT_EQ(status, "");

  // A batch without failures ends with the plain notice, and counts afresh.
  notices.clear();
  tree.Select(Named("One"));
  scheduler->UpdateSelChannelMenuClick();
  EXPECT_EQ(status, "正在更新：News->One (0/1)");
  Finish(Feed("d2", 4));
  scheduler->ThreadCheckTimerTimer();
  EXPECT_EQ(notices, Names{"更新完成。"});

  // A single download outside a batch clears the panel when it ends.
  scheduler->StartChannelUpdate(Named("Two"));
  EXPECT_EQ(status, "正在更新：News->Two");
  Finish(Feed("d", 1));
  EXPECT_EQ(status, "");
}

// New items are counted by the real store: items that are no article of the
// stored feed, every item of a channel's first feed.
TEST(SchedulerNewItems, CountedAgainstTheStoredFeed) {
  TempHome home;
  WriteAll(ChannelsFilePath(), ReadAll(FixturePath("scheduler/channels.opml")));
  Unwrap(StoreSettingValue(MainSetting, "ThreadCount", "1"));
  ChannelTree tree(ChannelsFilePath());
  ASSERT_TRUE(tree.LoadChannelTree());
  tree.LoadAllFolders();
  std::vector<std::unique_ptr<TInetGetFileThread>> downloads;
  UpdateScheduler scheduler(tree, [&](std::unique_ptr<TInetGetFileThread> d) { downloads.push_back(std::move(d)); });
  std::vector<std::string> notices;
  UpdateSchedulerHooks hooks;
  hooks.desktopNotice = [&](const std::string& s) { notices.push_back(s); };
  scheduler.SetHooks(hooks);
  auto items = [](const std::string& date, std::initializer_list<const char*> guids) {
    std::string s =
        "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>T</title><pubDate>" + date + "</pubDate>";
    for (const char* g : guids) s += std::string("<item><title>") + g + "</title><guid>" + g + "</guid></item>";
    return s + "</channel></rss>";
  };
  // The stored feed of Three holds a and b.
  NodeId three = tree.FindNodeByName("Three"), one = tree.FindNodeByName("One");
  WriteAll(FeedsFolder() + tree.Node(three)->info.lid + ".xml", items("Mon, 01 Jan 2024 00:00:00 GMT", {"a", "b"}));
  auto finish = [&](const std::string& body, int result) {
    std::unique_ptr<TInetGetFileThread> d = std::move(downloads.front());
    downloads.erase(downloads.begin());
    d->ResultCode = result;
    if (result == DownloadOk) {
      WriteAll(d->TargetFile, body);
      d->Feed.code = DownloadOk;
      d->Feed.httpStatus = 200;
      d->Feed.written = true;
    } else {
      d->Failure = {FailureKind::TimedOut, 0, "127.0.0.1", 0, ""};
    }
    d->OnFinished(*d);
  };
  tree.Select(tree.FindNodeByName("News"));
  scheduler.UpdateSelTypeAllChannelMenuClick();
  finish(items("Tue, 02 Jan 2024 00:00:00 GMT", {"x", "y", "z"}), DownloadOk);       // One: first feed, 3 new
  finish("", DownloadFailed);                                                        // Two
  finish(items("Tue, 02 Jan 2024 00:00:00 GMT", {"c", "a", "b", "d"}), DownloadOk);  // Three: c and d are new
  scheduler.ThreadCheckTimerTimer();
  EXPECT_EQ(notices, std::vector<std::string>{"2 个频道已更新，5 条新信息，1 个失败。"});
  EXPECT_EQ(tree.Node(one)->failure.kind, FailureKind::None);
  EXPECT_EQ(tree.Node(tree.FindNodeByName("Two"))->failure.kind, FailureKind::TimedOut);
}

TEST_F(SchedulerTest, DeletedChannelIsDroppedAndTheBatchStillEnds) {
  Unwrap(StoreSettingValue(MainSetting, "ThreadCount", "2"));
  scheduler->ReadUpdateLimit();
  tree.Select(Named("News"));
  scheduler->UpdateSelTypeAllChannelMenuClick();
  ASSERT_EQ(StartedUrls(), (Names{"one.xml", "two.xml"}));
  NodeId one = Named("One");
  const std::string target = downloads.front()->TargetFile;
  const std::string before = ReadAll(ChannelsFilePath());
  ASSERT_TRUE(tree.DeleteNode(one));
  Finish(Feed("d", 2));             // one.xml, whose node is gone
  EXPECT_TRUE(FileExists(target));  // dropped without touching any file
  EXPECT_EQ(ReadAll(ChannelsFilePath()), before);
  EXPECT_TRUE(updates.empty());
  EXPECT_EQ(StartedUrls(), (Names{"two.xml", "three.xml"}));  // the slot is still freed
  Finish(Feed("d", 2));
  Finish(Feed("d", 2));
  scheduler->ThreadCheckTimerTimer();
  EXPECT_TRUE(controlsEnabled);
  EXPECT_EQ(scheduler->RunningUpdates(), 0);
}

TEST_F(SchedulerTest, CursorOnADeletedNodeMovesOn) {
  tree.Select(Named("News"));
  scheduler->UpdateSelTypeAllChannelMenuClick();  // one.xml runs, the cursor waits at Two
  EXPECT_EQ(scheduler->NextToUpdate(), Named("Two"));
  tree.DeleteNode(Named("Two"));
  EXPECT_EQ(scheduler->NextToUpdate(), Named("Deep"));

  // All channels: a deleted folder around the cursor sends it past the folder.
  Finish(Feed("d", 1));
  Finish(Feed("d", 1));
  scheduler->ThreadCheckTimerTimer();
  scheduler->UpdateAllChannelMenuClick();
  EXPECT_EQ(scheduler->NextToUpdate(), Named("Deep"));  // One runs; Two is gone
  tree.DeleteNode(Named("News"));
  EXPECT_EQ(scheduler->NextToUpdate(), Named("Solo"));
}

TEST_F(SchedulerTest, ReloadedTreeClearsCursorsAndDropsOldDownloads) {
  scheduler->UpdateAllChannelMenuClick();
  ASSERT_EQ(downloads.size(), 1u);
  ASSERT_TRUE(tree.LoadChannelTree());
  EXPECT_EQ(scheduler->NextToUpdate(), NoNode);
  EXPECT_EQ(scheduler->AutoWalkNode(), NoNode);
  // The same channel in the new tree does not start while its old download runs.
  NodeId one = Named("One");
  EXPECT_FALSE(scheduler->StartChannelUpdate(one));
  Finish(Feed("d", 2));
  EXPECT_TRUE(updates.empty());
  EXPECT_EQ(tree.Caption(one), "One");
  scheduler->ThreadCheckTimerTimer();
  EXPECT_TRUE(controlsEnabled);
  EXPECT_TRUE(scheduler->StartChannelUpdate(one));
}

TEST_F(SchedulerTest, AutomaticWalkStartsChannelsWhoseIntervalPassed) {
  NodeId solo = Named("Solo");
  ASSERT_TRUE(Unwrap(SetOutlineAttr(ChannelsFilePath(), "\"Solo\"", "LastFreshTime", FormatLocalTime(now - 11 * 60))));
  ASSERT_TRUE(tree.LoadChannelTree());
  solo = Named("Solo");
  // Root, News and its channels (no autoupdate), Deep, Inner: one node per tick.
  int ticks = 0;
  while (downloads.empty() && ticks < 20) {
    scheduler->AutoUpdateTimerTimer();
    ++ticks;
  }
  EXPECT_EQ(ticks, 8);
  EXPECT_EQ(StartedUrls(), Names{"solo.xml"});
  EXPECT_EQ(scheduler->AutoWalkNode(), solo);
  scheduler->AutoUpdateTimerTimer();  // still downloading: nothing
  EXPECT_EQ(scheduler->AutoWalkNode(), solo);
  Finish(Feed("d", 1));
  EXPECT_EQ(scheduler->AutoWalkNode(), Named("Empty"));
  scheduler->AutoUpdateTimerTimer();
  EXPECT_EQ(scheduler->AutoWalkNode(), NoNode);  // off the end: the next tick starts at the root

  // Just updated: not due for another ten minutes.
  for (int i = 0; i < 10; ++i) scheduler->AutoUpdateTimerTimer();
  EXPECT_TRUE(downloads.empty());
  now += 10 * 60 + 1;
  for (int i = 0; i < 10 && downloads.empty(); ++i) scheduler->AutoUpdateTimerTimer();
  EXPECT_EQ(downloads.size(), 1u);
}

TEST_F(SchedulerTest, ChannelNeverUpdatedIsDueAtOnce) {
  Named("Solo");
  for (int i = 0; i < 10 && downloads.empty(); ++i) scheduler->AutoUpdateTimerTimer();
  EXPECT_EQ(StartedUrls(), Names{"solo.xml"});
}

TEST_F(SchedulerTest, AutomaticWalkWaitsWhileABatchRuns) {
  tree.Select(Named("One"));
  scheduler->UpdateSelChannelMenuClick();
  NodeId before = scheduler->AutoWalkNode();
  scheduler->AutoUpdateTimerTimer();
  EXPECT_EQ(scheduler->AutoWalkNode(), before);
}

TEST_F(SchedulerTest, StartupAndOptionsSwitchTheTimers) {
  Unwrap(StoreSettingValue(MainSetting, "AutoUpdateChannel", "Y"));
  Unwrap(StoreSettingValue(MainSetting, "AutoUpdateAtStart", "Y"));
  scheduler->ArmAtStartup();
  EXPECT_EQ(timerLog, (Names{"1 on 1000", "2 on 1000"}));
  EXPECT_EQ(scheduler->AutoWalkNode(), tree.Root());
  scheduler->UpdateAtStartTimerTimer();
  EXPECT_FALSE(scheduler->TimerOn(SchedulerTimer::UpdateAtStart));
  EXPECT_EQ(scheduler->UpdateMode(), UpdateModeAll);
  EXPECT_EQ(downloads.size(), 1u);

  Unwrap(StoreSettingValue(MainSetting, "AutoUpdateChannel", "N"));
  Unwrap(StoreSettingValue(MainSetting, "ThreadCount", "4"));
  scheduler->OptionsAccepted();
  EXPECT_FALSE(scheduler->TimerOn(SchedulerTimer::AutoUpdate));
  EXPECT_EQ(scheduler->UpdateLimit(), 4);
  Unwrap(StoreSettingValue(MainSetting, "AutoUpdateChannel", ""));
  scheduler->OptionsAccepted();
  EXPECT_TRUE(scheduler->TimerOn(SchedulerTimer::AutoUpdate));
  EXPECT_EQ(scheduler->TimerInterval(SchedulerTimer::AutoUpdate), 1000);  // kept from start-up
  EXPECT_EQ(scheduler->AutoWalkNode(), NoNode);

  Make();  // a scheduler whose automatic update was off at start
  scheduler->OptionsAccepted();
  EXPECT_EQ(scheduler->TimerInterval(SchedulerTimer::AutoUpdate), 3000);
}

TEST_F(SchedulerTest, NothingHappensAfterShutdownOrWithoutTheScheduler) {
  NodeId one = Named("One"), two = Named("Two");
  scheduler->StartChannelUpdate(one);
  scheduler->StartChannelUpdate(two);
  scheduler->Shutdown();
  Finish(Feed("d", 2));
  EXPECT_EQ(tree.Caption(one), "One");
  EXPECT_FALSE(scheduler->StartChannelUpdate(one));
  scheduler.reset();
  Finish(Feed("d", 2));  // its handler outlived the scheduler
  EXPECT_EQ(tree.Caption(two), "Two");
}

// An imported list has no lids: the first update-all gives every channel one
// with a bounded number of saves of the list (not one per channel), and each
// lid is in the file before its download starts, so a crash at any point
// leaves no feed file that the list does not name.
TEST_F(SchedulerTest, LidsOfAnImportedListAreSavedOnceBeforeTheirDownloads) {
  constexpr int kChannels = 300;
  std::string opml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\"><body>\n";
  for (int f = 0; f < 3; ++f) {
    opml += "<outline text=\"F" + std::to_string(f) + "\">\n";
    for (int c = 0; c < kChannels / 3; ++c)
      opml += "<outline text=\"C" + std::to_string(f) + "-" + std::to_string(c) + "\" xmlUrl=\"http://127.0.0.1:1/" +
              std::to_string(f) + "/" + std::to_string(c) + ".xml\"/>\n";
    opml += "</outline>\n";
  }
  WriteAll(ChannelsFilePath(), opml + "</body></opml>\n");
  Unwrap(StoreSettingValue(MainSetting, "ThreadCount", "5"));
  ASSERT_TRUE(tree.LoadChannelTree());
  // Each download checks, as it starts, that the list file already names it.
  int startedWithoutLidInFile = 0;
  scheduler = std::make_unique<UpdateScheduler>(
      tree,
      [&](std::unique_ptr<TInetGetFileThread> d) {
        if (ReadAll(ChannelsFilePath()).find("lid=\"" + d->BaseName + "\"") == std::string::npos)
          ++startedWithoutLidInFile;
        downloads.push_back(std::move(d));
      },
      Stages());
  scheduler->SetClock([this] { return now; });
  scheduler->SetSteadyClock([this] { return steadyNow; });

  const unsigned long writesBefore = SuccessfulWriteCount();
  scheduler->UpdateAllChannelMenuClick();
  int finishedCount = 0;
  while (scheduler->BatchRunning()) {
    if (downloads.empty()) {
      scheduler->ThreadCheckTimerTimer();
      continue;
    }
    // Failed downloads store nothing: every write counted is a save of the list.
    Finish("", DownloadFailed);
    ++finishedCount;
  }
  EXPECT_EQ(finishedCount, kChannels);
  EXPECT_EQ(startedWithoutLidInFile, 0);
  EXPECT_LE(SuccessfulWriteCount() - writesBefore, 3u);

  // Every channel has its own lid, in the tree and in the file.
  std::set<std::string> lids;
  for (NodeId id = tree.Root(); id != NoNode; id = tree.NextInTreeOrder(id)) {
    const ChannelNode* n = tree.Node(id);
    if (!n->hasRecord || n->info.xmlUrl.empty()) continue;
    EXPECT_FALSE(n->info.lid.empty());
    lids.insert(n->info.lid);
    EXPECT_EQ(Attr(id, "lid"), n->info.lid);
  }
  EXPECT_EQ(lids.size(), static_cast<size_t>(kChannels));
}

// A lid that cannot reach the file starts no download: no file may be named
// by a lid that the list does not hold.
TEST_F(SchedulerTest, NoDownloadStartsWhileItsLidCannotBeSaved) {
  NodeId one = Named("One");
  ASSERT_TRUE(tree.Node(one)->info.lid.empty());
  // A folder in the list file's place: it can be neither read nor replaced.
  const std::string saved = ReadAll(ChannelsFilePath());
  ASSERT_TRUE(RemoveFile(ChannelsFilePath()));
  ASSERT_TRUE(MakeFolders(ChannelsFilePath()));
  EXPECT_FALSE(scheduler->StartChannelUpdate(one));
  EXPECT_TRUE(downloads.empty());
  EXPECT_FALSE(errors.empty());
  // Once the file can be written again the same lid is saved and the channel starts.
  ASSERT_EQ(::rmdir(ChannelsFilePath().c_str()), 0);
  WriteAll(ChannelsFilePath(), saved);
  const std::string lid = tree.Node(one)->info.lid;
  ASSERT_FALSE(lid.empty());
  EXPECT_TRUE(scheduler->StartChannelUpdate(one));
  EXPECT_EQ(tree.Node(one)->info.lid, lid);
  EXPECT_EQ(Attr(one, "lid"), lid);
  ASSERT_EQ(downloads.size(), 1u);
  EXPECT_EQ(downloads[0]->BaseName, lid);
}

TEST_F(SchedulerTest, UnwritableChannelListIsReportedNotFatal) {
  NodeId three = Named("Three");
  scheduler->StartChannelUpdate(three);
  WriteAll(ChannelsFilePath(), "<opml><body>");
  Finish(Feed("d", 7));
  EXPECT_EQ(tree.Caption(three), "Three(7/7)");
  EXPECT_FALSE(errors.empty());
  EXPECT_EQ(scheduler->RunningUpdates(), 0);
  EXPECT_TRUE(updates.at(0).changed);
}

TEST_F(SchedulerTest, TextsComeFromTheLanguageFile) {
  Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + "English.lng"));
  scheduler->StartChannelUpdate(Named("One"));
  EXPECT_EQ(status, "Updating: News->One");
  tree.Select(tree.Root());
  scheduler->UpdateSelChannelMenuClick();
  Finish(Feed("d", 1));
  scheduler->ThreadCheckTimerTimer();
  EXPECT_EQ(notices, Names{"Update finished."});
  tree.Select(Named("News"));
  scheduler->UpdateSelTypeAllChannelMenuClick();
  EXPECT_EQ(status, "Updating: News->One (0/3)");
  Finish("", DownloadFailed);
  while (!downloads.empty()) Finish(Feed("d3", 1));
  scheduler->ThreadCheckTimerTimer();
  EXPECT_EQ(notices.back(), "2 updated, 2 new items, 1 failed.");
}

}  // namespace

// What the real store has to tell about a download that is no feed reaches the
// user through the desktopNotice hook, before the batch's own notice; core
// writes no hand-over file itself.
TEST(SchedulerNotices, ARejectedDownloadIsToldThroughTheHook) {
  TempHome home;
  WriteAll(ChannelsFilePath(), ReadAll(FixturePath("scheduler/channels.opml")));
  ChannelTree tree(ChannelsFilePath());
  ASSERT_TRUE(tree.LoadChannelTree());
  tree.LoadAllFolders();
  std::vector<std::unique_ptr<TInetGetFileThread>> downloads;
  UpdateScheduler scheduler(tree, [&](std::unique_ptr<TInetGetFileThread> d) { downloads.push_back(std::move(d)); });
  std::vector<std::string> notices, errors;
  UpdateSchedulerHooks hooks;
  hooks.desktopNotice = [&](const std::string& s) { notices.push_back(s); };
  hooks.error = [&](const std::string& s) { errors.push_back(s); };
  scheduler.SetHooks(hooks);
  tree.Select(tree.FindNodeByName("One"));
  scheduler.UpdateSelChannelMenuClick();
  ASSERT_EQ(downloads.size(), 1u);
  TInetGetFileThread& d = *downloads.front();
  WriteAll(d.TargetFile, "<html><body>Gateway timeout</body>" + std::string(40, ' '));
  d.ResultCode = DownloadOk;
  d.Feed.code = DownloadOk;
  d.Feed.httpStatus = 200;
  d.Feed.written = true;
  d.OnFinished(d);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].rfind("The RSS file format isn't correct!\nGet channel info.\n", 0), 0u) << notices[0];
  scheduler.ThreadCheckTimerTimer();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1], "0 个频道已更新，0 条新信息，1 个失败。");
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(FileExists(MsgFilePath()));
}
