// Channel updates that reuse what the reader already has: validators sent back
// and 304 answers, site icons kept for a week, and feed addresses that moved
// for good. Real downloads from a loopback server through the scheduler.
#include <gtest/gtest.h>
#include <utime.h>

#include <chrono>
#include <ctime>

#include "LoopbackHttpServer.h"
#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelTree.h"
#include "core/channels/OpmlFile.h"
#include "core/net/DownloadQueue.h"
#include "core/settings/Settings.h"
#include "core/store/LocalFeedFile.h"
#include "core/update/UpdateScheduler.h"

namespace {

using namespace std::chrono_literals;

// The tests compare this text exactly, both in the stored Last-Modified attribute and in the
// if-modified-since header sent back, so the date must travel as a plain string and never be
// reformatted.
const std::string kModified = "Tue, 05 Mar 2024 09:30:00 GMT";
const std::string kPath = R"("News")";

// Items are numbered from t0, and one word serves as title, guid and end of the link: Feed(d, 3)
// yields t0, t1 and t2. The date belongs to the channel; the items carry none.
std::string Feed(const std::string& pubDate, int items) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n<channel>\n<title>Site</title>\n"
      "<link>http://127.0.0.1/</link>\n<description>d</description>\n<pubDate>" +
      pubDate + "</pubDate>\n";
  for (int i = 0; i < items; ++i) {
    std::string t = "t" + std::to_string(i);
    s += "<item>\n<title>" + t + "</title>\n<link>http://127.0.0.1/" + t + "</link>\n<guid>" + t +
         "</guid>\n<description>About " + t + "</description>\n</item>\n";
  }
  return s + "</channel>\n</rss>\n";
}

// Runs a real scheduler and download queue against a loopback server. A test serves a feed, calls
// UseChannel to write and load a one-channel list, then calls Update as often as needed. Results
// are read from three places: the collected notices, the files on disk and the tree in memory.
class ConditionalUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    // The length is given because the data holds NUL bytes: built from the bare literal, the
    // string would end after 8 of its 16 bytes.
    server.ServeText("/favicon.ico", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/x-icon");
    Unwrap(StoreSettingValue(MainSetting, "ThreadCount", "2"));
    // The lambda reads the member at call time, so a test moves the scheduler's time simply by
    // changing now.
    scheduler.SetClock([this] { return now; });
    UpdateSchedulerHooks hooks;
    hooks.desktopNotice = [](const std::string&) {};
    hooks.channelUpdated = [this](const ChannelUpdateNotice& n) { updates.push_back(n); };
    scheduler.SetHooks(hooks);
  }
  // The lid written here is also the base name in feedFile and iconFile, and the text must stay
  // "News" for kPath and Node to find the channel.
  void UseChannel(const std::string& url) {
    WriteAll(ChannelsFilePath(),
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\"><body>\n"
             "<outline text=\"News\" xmlUrl=\"" +
                 url + "\" lid=\"{LID-NEWS}\"/>\n</body></opml>\n");
    ASSERT_TRUE(tree.LoadChannelTree());
  }
  // One update of the channel, run to the end of its finished handler.
  void Update() {
    // The updateFinished count is compared with this value afterwards, so a missing notice and a
    // doubled one both fail.
    const size_t before = updates.size();
    ASSERT_TRUE(scheduler.StartChannelUpdate(Node()));
    // The limit uses the steady clock, not the test's now, so a stuck download ends the loop after
    // ten seconds instead of hanging the run.
    auto until = std::chrono::steady_clock::now() + 10s;
    while (scheduler.RunningUpdates() > 0 && std::chrono::steady_clock::now() < until) {
      if (queue.WaitForFinished(50ms)) queue.Drain();
    }
    ASSERT_EQ(updates.size(), before + 1) << "the download did not finish";
  }
  // Looked up afresh on each call, so no id is carried over a reload of the tree.
  NodeId Node() { return tree.FindNodeByName("News"); }
  // Reads the channel list on disk, not the tree, so it shows what was really saved.
  std::string Attr(const char* attr) { return Unwrap(GetOutlineAttr(ChannelsFilePath(), kPath, attr)); }
  // The last matching request wins. An empty result can mean a request without the header or no
  // request at all, so the tests also check request counts or notices.
  std::string LastRequestHeader(const std::string& path, const std::string& header) {
    std::string value;
    for (const HttpRequest& r : server.Requests())
      if (r.path == path) value = r.Header(header);
    return value;
  }

  // Declared first, so it is built before the members whose initialisers ask for paths, and
  // destroyed after them.
  TempHome home;
  LoopbackHttpServer server;
  ChannelTree tree{ChannelsFilePath()};
  DownloadQueue queue;
  UpdateScheduler scheduler{tree, QueueStarter(queue)};
  std::time_t now = 1765700000;
  std::vector<ChannelUpdateNotice> updates;
  const std::string feedFile = FeedsFolder() + "{LID-NEWS}.xml";
  const std::string iconFile = GetIconFolder() + "{LID-NEWS}.ico";
};

TEST_F(ConditionalUpdate, UnchangedFeedAnswers304AndLeavesFileMarksAndCounts) {
  server.ServeConditional("/feed.xml", Feed("Mon, 14 Dec 2026 09:00:00 GMT", 3), "\"v1\"", kModified);
  UseChannel(server.Url("/feed.xml"));
  Update();
  ASSERT_TRUE(updates.back().changed);
  EXPECT_TRUE(LastRequestHeader("/feed.xml", "if-none-match").empty());
  EXPECT_EQ(Attr("ETag"), "\"v1\"");
  EXPECT_EQ(Attr("Last-Modified"), kModified);
  // The title is passed with a trailing space although the feed sends "t1"; the assertion holds
  // only if an item is found under that form.
  ASSERT_TRUE(SetItemField(feedFile, "t1 ", "read", "Y"));
  // What the reader's list reports after the item was read.
  ASSERT_TRUE(Unwrap(SetOutlineAttr(ChannelsFilePath(), kPath, "unreadinfo", "2")));
  // The count was written straight to the file, so the tree has to load it before the next update;
  // the caption check below relies on it.
  ASSERT_TRUE(tree.LoadChannelTree());
  const std::string stored = ReadAll(feedFile);

  // Moves time on by an hour, so the LastFreshTime check cannot pass on the value left by the
  // first update.
  now += 3600;
  server.ResetBytesSent();
  Update();
  EXPECT_EQ(LastRequestHeader("/feed.xml", "if-none-match"), "\"v1\"");
  EXPECT_EQ(LastRequestHeader("/feed.xml", "if-modified-since"), kModified);
  // The three items alone take 354 bytes (118 each), so a total under 300 rules out a repeated
  // body while leaving room for headers.
  EXPECT_LT(server.BytesSent(), 300) << "the feed was sent again";
  const ChannelUpdateNotice& n = updates.back();
  EXPECT_TRUE(n.succeeded);
  EXPECT_FALSE(n.changed);
  EXPECT_FALSE(n.rejected);
  EXPECT_TRUE(n.feedExists);
  EXPECT_EQ(ReadAll(feedFile), stored);
  EXPECT_FALSE(FileExists(feedFile + "_"));
  EXPECT_EQ(Attr("unreadinfo"), "2");
  EXPECT_EQ(Attr("allinfo"), "3");
  EXPECT_EQ(Attr("LastFreshTime"), FormatLocalTime(now));
  EXPECT_EQ(tree.Caption(Node()), "News(2/3)");
  EXPECT_NE(tree.Node(Node())->state, NodeState::Failed);

  // Without a stored feed no validator is sent: a 304 would leave nothing to show.
  ASSERT_TRUE(RemoveFile(feedFile));
  Update();
  EXPECT_TRUE(LastRequestHeader("/feed.xml", "if-none-match").empty());
  EXPECT_TRUE(updates.back().changed);
  EXPECT_EQ(CountItems(feedFile, false), 3);
  // One full answer, one 304 and one full answer after the file was removed.
  EXPECT_EQ(server.RequestCount("/feed.xml"), 3);
}

TEST_F(ConditionalUpdate, OnlyAnAcceptedFeedReplacesTheValidators) {
  server.ServeConditional("/feed.xml", Feed("Mon, 14 Dec 2026 09:00:00 GMT", 3), "\"v1\"", kModified);
  UseChannel(server.Url("/feed.xml"));
  Update();

  const std::string modified2 = "Wed, 06 Mar 2024 10:00:00 GMT";
  server.ServeConditional("/feed.xml", Feed("Mon, 14 Dec 2026 10:00:00 GMT", 4), "\"v2\"", modified2);
  Update();
  EXPECT_TRUE(updates.back().changed);
  EXPECT_EQ(Attr("ETag"), "\"v2\"");
  EXPECT_EQ(Attr("Last-Modified"), modified2);
  EXPECT_EQ(Attr("allinfo"), "4");
  // The tree must hold the new validator as well as the file.
  EXPECT_EQ(tree.Node(Node())->info.ETag, "\"v2\"");

  // An error page with status 200 is no feed: the stored feed and its validators stay.
  server.ServeConditional("/feed.xml", "<html><body>Maintenance</body></html>", "\"v3\"",
                          "Thu, 07 Mar 2024 10:00:00 GMT", false, "text/html");
  Update();
  EXPECT_TRUE(updates.back().rejected);
  EXPECT_EQ(tree.Node(Node())->state, NodeState::Failed);
  EXPECT_EQ(Attr("ETag"), "\"v2\"");
  EXPECT_EQ(Attr("Last-Modified"), modified2);
  EXPECT_EQ(CountItems(feedFile, false), 4);
  // The next request still asks about the stored version.
  Update();
  EXPECT_EQ(LastRequestHeader("/feed.xml", "if-none-match"), "\"v2\"");
}

TEST_F(ConditionalUpdate, SiteIconIsFetchedWhenMissingOrOlderThanAWeek) {
  server.ServeConditional("/feed.xml", Feed("Mon, 14 Dec 2026 09:00:00 GMT", 1), "\"v1\"", kModified);
  UseChannel(server.Url("/feed.xml"));
  Update();
  EXPECT_EQ(server.RequestCount("/favicon.ico"), 1);
  ASSERT_TRUE(FileExists(iconFile));
  EXPECT_EQ(tree.Node(Node())->state, NodeState::OwnIcon);

  auto ageIcon = [this](int days) {
    // Ages count back from the system clock, not from now. Six and eight days lie one day either
    // side of the week.
    std::time_t t = std::time(nullptr) - days * 24 * 3600;
    utimbuf times{t, t};
    ASSERT_EQ(::utime(iconFile.c_str(), &times), 0);
  };
  ageIcon(6);
  Update();
  EXPECT_EQ(server.RequestCount("/favicon.ico"), 1) << "an icon younger than a week was fetched again";
  EXPECT_NE(tree.Node(Node())->state, NodeState::Failed);

  ageIcon(8);
  Update();
  EXPECT_EQ(server.RequestCount("/favicon.ico"), 2);

  // The icon has just been fetched again, so only its absence can cause the third request.
  ASSERT_TRUE(RemoveFile(iconFile));
  Update();
  EXPECT_EQ(server.RequestCount("/favicon.ico"), 3);
  EXPECT_TRUE(FileExists(iconFile));
}

struct MoveCase {
  const char* name;
  int status;         // of the redirect
  bool targetIsFeed;  // the new address serves a feed (else an HTML page)
  bool moves;         // the channel's address becomes the new one
};

// Adds the parameter to the same fixture, so SetUp and the helpers work unchanged.
class FeedAddressMoves : public ConditionalUpdate, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(FeedAddressMoves, OnlyAPermanentRedirectToAFeedChangesTheAddress) {
  const MoveCase& c = GetParam();
  // A second server keeps its own request counts, which shows which address an update really
  // asked.
  LoopbackHttpServer other;
  if (c.targetIsFeed) {
    other.ServeText("/new.xml", Feed("Mon, 14 Dec 2026 09:00:00 GMT", 2));
  } else {
    other.ServeText("/new.xml", "<html><body>Moved</body></html>", "text/html");
  }
  server.Redirect("/old.xml", other.Url("/new.xml", "localhost"), c.status);
  const std::string oldUrl = server.Url("/old.xml");
  UseChannel(oldUrl);
  Update();
  EXPECT_EQ(updates.back().rejected, !c.targetIsFeed);
  const std::string expected = c.moves ? other.Url("/new.xml", "localhost") : oldUrl;
  EXPECT_EQ(Attr("xmlUrl"), expected);
  EXPECT_EQ(tree.Node(Node())->info.xmlUrl, expected);

  Update();
  // After a move the second update goes straight to the new address, leaving the old count at 1.
  // Otherwise it passes through the redirect again, making 2. The new address is asked twice
  // either way.
  EXPECT_EQ(server.RequestCount("/old.xml"), c.moves ? 1 : 2);
  EXPECT_EQ(other.RequestCount("/new.xml"), 2);
}

// The last case pairs a permanent status with a page, proving that the status alone does not move
// the channel.
INSTANTIATE_TEST_SUITE_P(Redirects, FeedAddressMoves,
                         ::testing::Values(MoveCase{"Moved301", 301, true, true}, MoveCase{"Moved308", 308, true, true},
                                           MoveCase{"Found302", 302, true, false},
                                           MoveCase{"Temporary307", 307, true, false},
                                           MoveCase{"Moved301ToAPage", 301, false, false}),
                         [](const ::testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.name); });

}  // namespace
