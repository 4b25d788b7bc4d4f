// A folder of real channels updated from a loopback server through the real
// downloads and feed-file stages: files, counts and read marks afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "LoopbackHttpServer.h"
#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelTree.h"
#include "core/channels/OpmlFile.h"
#include "core/extended/Watch.h"
#include "core/formats/Rss20parser.h"
#include "core/net/DownloadQueue.h"
#include "core/settings/Settings.h"
#include "core/store/ItemSelection.h"
#include "core/store/LocalFeedFile.h"
#include "core/update/UpdateScheduler.h"

namespace {

using namespace std::chrono_literals;

std::string Feed(const std::string& pubDate, const std::vector<std::string>& titles) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n<channel>\n<title>Site</title>\n"
      "<link>http://127.0.0.1/</link>\n<description>d</description>\n<pubDate>" +
      pubDate + "</pubDate>\n";
  for (const std::string& t : titles)
    s += "<item>\n<title>" + t + "</title>\n<link>http://127.0.0.1/" + t + "</link>\n<guid>" + t +
         "</guid>\n<description>About " + t + "</description>\n</item>\n";
  return s + "</channel>\n</rss>\n";
}

class UpdateEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    server.ServeText("/favicon.ico", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/x-icon");
    server.ServeStatus("/missing.xml", 404);
    server.ServeText("/b.xml", Feed("Mon, 14 Dec 2026 08:00:00 GMT", {"b1", "b2"}));
    Serve("Mon, 14 Dec 2026 09:00:00 GMT", {"a1", "a2", "a3"});
    WriteAll(ChannelsFilePath(),
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\"><body>\n"
             "<outline text=\"Folder\">\n"
             "<outline text=\"A\" xmlUrl=\"" +
                 server.Url("/a.xml") + "\"/>\n<outline text=\"Broken\" xmlUrl=\"" + server.Url("/missing.xml") +
                 "\"/>\n<outline text=\"B\" xmlUrl=\"" + server.Url("/b.xml", "localhost") +
                 "\"/>\n</outline>\n</body></opml>\n");
    Unwrap(StoreSettingValue(MainSetting, "ThreadCount", "2"));
    ASSERT_TRUE(tree.LoadChannelTree());
    ASSERT_TRUE(tree.LoadAllFolders());
    hooks.desktopNotice = [this](const std::string& text) { notices.push_back(text); };
    hooks.channelUpdated = [this](const ChannelUpdateNotice& n) { updates.push_back(n); };
    scheduler.SetHooks(hooks);
  }
  void Serve(const std::string& date, const std::vector<std::string>& titles) {
    server.ServeText("/a.xml", Feed(date, titles));
  }
  // The folder command, run like the GUI does: drain finished downloads as
  // they come, a timer tick every second, until the batch has ended.
  void UpdateFolder() {
    tree.Select(tree.FindNodeByName("Folder"));
    size_t before = notices.size();
    scheduler.UpdateSelTypeAllChannelMenuClick();
    auto until = std::chrono::steady_clock::now() + 20s;
    auto tick = std::chrono::steady_clock::now() + 1s;
    while (notices.size() == before && std::chrono::steady_clock::now() < until) {
      if (queue.WaitForFinished(50ms)) queue.Drain();
      if (std::chrono::steady_clock::now() >= tick) {
        scheduler.ThreadCheckTimerTimer();
        tick += 1s;
      }
    }
    ASSERT_EQ(notices.size(), before + 1) << "the batch did not end";
  }
  std::string FeedOf(const std::string& name) {
    return FeedsFolder() + tree.Node(tree.FindNodeByName(name))->info.lid + ".xml";
  }
  std::string Attr(const std::string& path, const char* attr) {
    return Unwrap(GetOutlineAttr(ChannelsFilePath(), path, attr));
  }

  TempHome home;
  LoopbackHttpServer server;
  ChannelTree tree{ChannelsFilePath()};
  DownloadQueue queue;
  UpdateScheduler scheduler{tree, QueueStarter(queue)};
  UpdateSchedulerHooks hooks;
  std::vector<std::string> notices;
  std::vector<ChannelUpdateNotice> updates;
};

TEST_F(UpdateEndToEnd, FolderUpdateStoresFeedsCountsAndKeepsReadMarks) {
  UpdateFolder();
  EXPECT_EQ(scheduler.RunningUpdates(), 0);
  EXPECT_EQ(updates.size(), 3u);
  EXPECT_EQ(tree.Caption(tree.FindNodeByName("A")), "A(3/3)");
  EXPECT_EQ(tree.Caption(tree.FindNodeByName("B")), "B(2/2)");
  EXPECT_EQ(Attr(R"("Folder","A")", "allinfo"), "3");
  EXPECT_EQ(Attr(R"("Folder","B")", "unreadinfo"), "2");
  EXPECT_EQ(tree.Node(tree.FindNodeByName("A"))->state, NodeState::OwnIcon);
  const NodeId broken = tree.FindNodeByName("Broken");
  EXPECT_EQ(tree.Node(broken)->state, NodeState::Failed);
  EXPECT_FALSE(FileExists(FeedOf("Broken")));
  EXPECT_FALSE(Attr(R"("Folder","Broken")", "LastFreshTime").empty());
  const std::string a = FeedOf("A");
  ASSERT_TRUE(FileExists(a));
  EXPECT_FALSE(FileExists(a + "_"));
  EXPECT_EQ(CountItems(a, false), 3);

  // The reader marks an item read; the list reports the new unread count.
  const std::string a2 = "a2 ";  // stored titles end with the space the normaliser adds
  ASSERT_TRUE(SetItemField(a, a2, "read", "Y"));
  EXPECT_EQ(CountItems(a, true), 2);

  // Same feed version: nothing changes, the mark stays, and the site icon
  // fetched last time is still shown although it is not fetched again.
  const std::string icon = GetIconFolder() + tree.Node(tree.FindNodeByName("A"))->info.lid + ".ico";
  const std::string iconBytes = ReadAll(icon);
  UpdateFolder();
  EXPECT_EQ(GetItemField(a, a2, "read"), "Y");
  EXPECT_EQ(tree.Node(tree.FindNodeByName("A"))->state, NodeState::OwnIcon);
  EXPECT_EQ(tree.Node(tree.FindNodeByName("A"))->iconFile, icon);
  EXPECT_EQ(ReadAll(icon), iconBytes);
  EXPECT_EQ(tree.Caption(tree.FindNodeByName("A")), "A(3/3)");

  // A new version with one more item: the stored file is replaced, the read
  // item keeps its mark, the counts follow.
  Serve("Mon, 14 Dec 2026 10:00:00 GMT", {"a0", "a1", "a2", "a3"});
  UpdateFolder();
  EXPECT_EQ(CountItems(a, false), 4);
  EXPECT_EQ(GetItemField(a, a2, "read"), "Y");
  EXPECT_EQ(tree.Caption(tree.FindNodeByName("A")), "A(3/4)");
  EXPECT_EQ(Attr(R"("Folder","A")", "unreadinfo"), "3");
  EXPECT_EQ(server.RequestCount("/a.xml"), 3);
  EXPECT_EQ(server.RequestCount("/missing.xml"), 3);
}

// The worker stores the feed before it hands the download back: the window's
// thread finds the file in place and only takes the counts. Read marks set
// meanwhile by the window's thread are kept by the store that follows them.
TEST_F(UpdateEndToEnd, FeedIsStoredOnTheWorkerAndMarksSetMeanwhileAreKept) {
  const NodeId a = tree.FindNodeByName("A");
  ASSERT_TRUE(scheduler.StartChannelUpdate(a));
  ASSERT_TRUE(queue.WaitForFinished(20s));
  const std::string feed = FeedOf("A");
  EXPECT_EQ(CountItems(feed, false), 3) << "stored before the handler ran";
  EXPECT_FALSE(FileExists(feed + "_"));
  EXPECT_EQ(tree.Caption(a), "A");  // the tree is the window thread's alone
  queue.Drain();
  EXPECT_EQ(tree.Caption(a), "A(3/3)");
  EXPECT_EQ(updates.size(), 1u);
  EXPECT_TRUE(updates.at(0).changed);

  // New versions stored by workers while this thread marks items read, over
  // and over: no mark set before a store began is lost by it.
  server.SetLatency(0ms);
  std::vector<std::string> titles = {"a1", "a2", "a3"};
  for (int round = 0; round < 20; ++round) {
    titles.push_back("n" + std::to_string(round));
    Serve("Mon, 14 Dec 2026 10:" + std::to_string(10 + round) + ":00 GMT", titles);
    ASSERT_TRUE(scheduler.StartChannelUpdate(a));
    const std::string title = titles[static_cast<size_t>(round) % 3] + " ";
    ASSERT_TRUE(SetItemField(feed, title, "read", "Y"));
    ASSERT_TRUE(queue.WaitForFinished(20s));
    queue.Drain();
    EXPECT_EQ(GetItemField(feed, title, "read"), "Y") << "round " << round;
  }
  EXPECT_EQ(CountItems(feed, false), 23);
  EXPECT_EQ(CountItems(feed, true), 20);
}

// A download that ends after the window closed stores nothing: no handler
// would take its counts into the channel list any more.
TEST_F(UpdateEndToEnd, NothingIsStoredOnceTheWindowClosed) {
  server.SetLatency(300ms);  // the answer comes well after the close below
  const NodeId a = tree.FindNodeByName("A");
  ASSERT_TRUE(scheduler.StartChannelUpdate(a));
  scheduler.Shutdown();
  ASSERT_TRUE(queue.WaitForFinished(20s));
  queue.Drain();
  EXPECT_EQ(server.RequestCount("/a.xml"), 1);
  EXPECT_FALSE(FileExists(FeedOf("A")));
  EXPECT_TRUE(updates.empty());
}

// The watches are matched on the download's worker, and only what they found
// is written on this thread. While the stage is held (a search of one watch
// over every feed runs) nothing reaches the watch files; on release it does.
TEST_F(UpdateEndToEnd, WatchesMatchOnTheWorkerAndWriteOnlyHereAndNotWhileHeld) {
  WriteAll(ExtendedFilePath(),
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Extended version=\"1.0\"><body>"
           "<outline text=\"监视室\" ExtendedType=\"Watch\"><outline text=\"W\" path=\"W\" extendedtype=\"Watch\" "
           "keywords=\"About\" location=\"11\" options=\"100\"/></outline></body></Extended>\r\n");
  const std::thread::id here = std::this_thread::get_id();
  std::mutex m;
  std::vector<std::thread::id> matchedOn, storedOn;
  FeedStages stages = DefaultFeedStages();
  stages.findWatches = [&](const std::string& feedFile) {
    std::lock_guard lock(m);
    matchedOn.push_back(std::this_thread::get_id());
    return FindWatchMatches(feedFile);
  };
  stages.storeWatchFinds = [&](const WatchFinds& finds) {
    std::lock_guard lock(m);
    storedOn.push_back(std::this_thread::get_id());
    return StoreWatchFinds(finds);
  };
  UpdateScheduler watching{tree, QueueStarter(queue), stages};
  std::vector<std::string> counts;
  hooks.watchesChanged = [&](const std::vector<EXTENDED_TREE_INFO_STRUCT>& w) { counts.push_back(w.at(0).allinfo); };
  watching.SetHooks(hooks);
  const std::string wah = ExtendedFolder() + "W.wah";
  auto update = [&] {
    ASSERT_TRUE(watching.StartChannelUpdate(tree.FindNodeByName("A")));
    ASSERT_TRUE(queue.WaitForFinished(20s));
    queue.Drain();
  };

  update();
  ASSERT_EQ(matchedOn.size(), 1u);
  EXPECT_NE(matchedOn[0], here);
  EXPECT_EQ(storedOn, std::vector<std::thread::id>{here});
  EXPECT_EQ(CountItems(wah, false), 3);
  EXPECT_EQ(counts, std::vector<std::string>{"3"});

  watching.HoldWatchStage(true);
  Serve("Mon, 14 Dec 2026 10:00:00 GMT", {"a0", "a1", "a2", "a3"});
  update();
  EXPECT_EQ(CountItems(wah, false), 3);
  EXPECT_EQ(storedOn.size(), 1u);
  EXPECT_EQ(counts.size(), 1u);
  watching.HoldWatchStage(false);
  EXPECT_EQ(CountItems(wah, false), 4);
  EXPECT_EQ(counts, (std::vector<std::string>{"3", "4"}));
}

TEST_F(UpdateEndToEnd, DownloadsWithBadBytesOrCommentsAreStoredWellFormedAndKeepMarks) {
  // A comment before <channel> (as some real feeds have) and bytes that are not
  // valid in the declared encoding, through the real download path.
  struct Case {
    const char* what;
    std::string beforeChannel, badBytes;
  } cases[] = {
      {"comment before the channel", "<!-- generator: x -->\n", ""},
      {"invalid UTF-8", "", "\xC3\x28\xFF"},
      {"both", "<?pi x?>\n<!-- c -->\n", "\x80\x01"},
  };
  int round = 0;
  for (const Case& c : cases) {
    ++round;
    auto feed = [&](int hour, const std::string& extraTitle) {
      std::string f = Feed("Mon, 14 Dec 2026 1" + std::to_string(hour) + ":00:00 GMT",
                           {"r" + std::to_string(round), "bad" + c.badBytes + extraTitle});
      f.insert(f.find("<channel>"), c.beforeChannel);
      return f;
    };
    server.ServeText("/a.xml", feed(0, ""));
    UpdateFolder();
    const std::string a = FeedOf("A");
    std::string error;
    ASSERT_TRUE(StrictlyWellFormed(ReadAll(a), &error)) << c.what << ": " << error;
    const std::string title = "r" + std::to_string(round) + " ";
    const int unread = CountItems(a, true);  // earlier rounds' items stay as history
    ASSERT_TRUE(SetItemField(a, title, "read", "Y")) << c.what;
    EXPECT_EQ(GetItemField(a, title, "read"), "Y") << c.what;
    EXPECT_EQ(CountItems(a, true), unread - 1) << c.what;
    // A new version keeps the mark and stays well-formed.
    server.ServeText("/a.xml", feed(1, "x"));
    UpdateFolder();
    EXPECT_TRUE(StrictlyWellFormed(ReadAll(a), &error)) << c.what << ": " << error;
    EXPECT_EQ(GetItemField(a, title, "read"), "Y") << c.what;
    // Earlier rounds' items stay as history; the caption counts them.
    EXPECT_EQ(GetItemField(a, title, KeptElement), "") << c.what;
    EXPECT_EQ(tree.Caption(tree.FindNodeByName("A")),
              "A(" + std::to_string(CountItems(a, true)) + "/" + std::to_string(CountItems(a, false)) + ")")
        << c.what;
  }
}

// Items that leave the feed stay in the stored file across updates: unread ones
// until read, read ones for HistoryReadDays days and at most HistoryReadMax.
TEST_F(UpdateEndToEnd, ItemsThatLeaveTheFeedAreKeptAsHistory) {
  Unwrap(StoreSettingValue(MainSetting, HistoryReadMaxKey, "2"));
  std::time_t now = 1797238800;  // 2026-12-14 09:00:00 UTC
  scheduler.SetClock([&now] { return now; });
  struct Expect {
    const char* title;
    bool kept;
    const char* read;  // "" unread
  };
  auto check = [&](const char* step, const std::vector<Expect>& want, const std::string& caption) {
    SCOPED_TRACE(step);
    const std::string file = FeedOf("A");
    std::string error;
    ASSERT_TRUE(StrictlyWellFormed(ReadAll(file), &error)) << error;
    // The program's own reader lists exactly these items, in this order.
    TRSS20Parser parser(file);
    parser.SetViewFlags(VIEW_ALL);
    ItemListResult list = FillListView(parser, now).value();
    std::vector<std::string> titles;
    for (const ItemListRow& r : list.rows) titles.push_back(r.item.title);
    std::vector<std::string> wanted;
    for (const Expect& e : want) wanted.push_back(std::string(e.title) + " ");
    EXPECT_EQ(titles, wanted);
    for (const Expect& e : want) {
      const std::string t = std::string(e.title) + " ";
      EXPECT_EQ(GetItemField(file, t, KeptElement).empty(), !e.kept) << e.title;
      EXPECT_EQ(GetItemField(file, t, "read"), e.read) << e.title;
    }
    EXPECT_EQ(tree.Caption(tree.FindNodeByName("A")), caption);
    EXPECT_EQ(std::to_string(CountItems(file, false)), Attr(R"("Folder","A")", "allinfo"));
    EXPECT_EQ(std::to_string(CountItems(file, true)), Attr(R"("Folder","A")", "unreadinfo"));
    EXPECT_EQ(TRSS20Parser(file).ReadChannel().value().title, "Site ");
    EXPECT_EQ(ReadRootInfo(file).value().version, 2.0);
  };

  // 1: five items; the user reads a2, a3, a4 and hides a3.
  Serve("Mon, 14 Dec 2026 09:00:00 GMT", {"a1", "a2", "a3", "a4", "a5"});
  UpdateFolder();
  const std::string file = FeedOf("A");
  for (const char* t : {"a2 ", "a3 ", "a4 "}) ASSERT_TRUE(SetItemField(file, t, "read", "Y"));
  ASSERT_TRUE(SetItemField(file, "a3 ", "hide", "Y"));

  // 2, a day later: a2..a5 left. The unread a5 stays; of the read ones only the
  // first two (HistoryReadMax) stay, with their marks.
  now += 24 * 60 * 60;
  Serve("Tue, 15 Dec 2026 09:00:00 GMT", {"a6", "a1"});
  UpdateFolder();
  check("second update", {{"a6", false, ""}, {"a1", false, ""}, {"a2", true, "Y"}, {"a3", true, "Y"}, {"a5", true, ""}},
        "A(3/5)");
  EXPECT_EQ(GetItemField(file, "a3 ", "hide"), "Y");

  // A watch finds kept items like any other.
  EXTENDED_TREE_INFO_STRUCT watch;
  watch.text = watch.path = "W";
  watch.extendedtype = WatchType;
  watch.keywords = "a5";
  watch.location = "11";
  watch.options = "100";
  EXPECT_EQ(SearchFileForWatch(file, watch), 1);

  // 3, 31 days later: a2 is back in the feed (a live item again, still read),
  // a1 left unread, a3's days are over, the unread a5 stays however old.
  now += 31 * 24 * 60 * 60;
  Serve("Fri, 15 Jan 2027 09:00:00 GMT", {"a7", "a6", "a2"});
  UpdateFolder();
  check("third update", {{"a7", false, ""}, {"a6", false, ""}, {"a2", false, "Y"}, {"a1", true, ""}, {"a5", true, ""}},
        "A(4/5)");

  // Once read, a5 keeps its days from the update that last saw it unread:
  // an unchanged download 31 days on drops it and the counts follow.
  ASSERT_TRUE(SetItemField(file, "a5 ", "read", "Y"));
  now += 31 * 24 * 60 * 60;
  UpdateFolder();
  check("unchanged download", {{"a7", false, ""}, {"a6", false, ""}, {"a2", false, "Y"}, {"a1", true, ""}}, "A(3/4)");
}

}  // namespace
