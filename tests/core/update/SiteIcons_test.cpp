// Site icons through the real scheduler and downloads from a loopback server:
// a site without an icon is not asked again until the icons' age has passed
// by the scheduler's clock, and the icon goes over the worker's own
// connections.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "LoopbackHttpServer.h"
#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelTree.h"
#include "core/net/DownloadQueue.h"
#include "core/settings/Settings.h"
#include "core/update/UpdateScheduler.h"

namespace {

using namespace std::chrono_literals;

const std::string kFeed =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel><title>S</title>"
    "<link>http://127.0.0.1/</link><description>d</description>"
    "<item><title>a</title><guid>a</guid></item></channel></rss>\n";
const std::string kIcon = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(64, 'i');

class SiteIcons : public ::testing::Test {
 protected:
  void SetUp() override {
    server.SetKeepAlive(true);
    server.ServeText("/a.xml", kFeed);
    WriteAll(ChannelsFilePath(),
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\"><body>\n<outline text=\"A\" xmlUrl=\"" +
                 server.Url("/a.xml") + "\"/>\n</body></opml>\n");
    Unwrap(StoreSettingValue(MainSetting, "ThreadCount", "1"));
    ASSERT_TRUE(tree.LoadChannelTree());
    UpdateSchedulerHooks hooks;
    hooks.desktopNotice = [](const std::string&) {};
    hooks.channelUpdated = [this](const ChannelUpdateNotice& n) { updates.push_back(n); };
    scheduler.SetHooks(hooks);
    scheduler.SetClock([this] { return now; });
  }

  // Updates the channel and waits until its download was applied.
  void Update() {
    const size_t before = updates.size();
    ASSERT_TRUE(scheduler.StartChannelUpdate(tree.FindNodeByName("A")));
    auto until = std::chrono::steady_clock::now() + 20s;
    while (updates.size() == before && std::chrono::steady_clock::now() < until) {
      if (queue.WaitForFinished(50ms)) queue.Drain();
    }
    ASSERT_EQ(updates.size(), before + 1) << "the download was not applied";
    ASSERT_TRUE(updates.back().succeeded);
  }
  std::string IconFile() { return GetIconFolder() + tree.Node(tree.FindNodeByName("A"))->info.lid + ".ico"; }

  TempHome home;
  LoopbackHttpServer server;
  ChannelTree tree{ChannelsFilePath()};
  DownloadQueue queue;
  UpdateScheduler scheduler{tree, QueueStarter(queue)};
  std::vector<ChannelUpdateNotice> updates;
  std::time_t now = 1800000000;
};

TEST_F(SiteIcons, SiteWithoutIconIsAskedAgainOnlyAfterTheIconAge) {
  constexpr std::time_t kDay = 24 * 60 * 60;
  // Updates one after another: days after the first, icon served from then on
  // (false: 404), favicon requests counted so far.
  struct Step {
    std::time_t day;
    bool served;
    int iconRequests;
  };
  const Step steps[] = {
      {0, false, 1},                      // first update: asked, 404 remembered
      {1, false, 1},                      // a day later: not asked
      {IconMaxAgeDays, false, 1},         // at the age limit: still remembered
      {IconMaxAgeDays + 1, false, 2},     // past it: asked again, remembered again
      {IconMaxAgeDays + 2, true, 2},      // the site has one now, but the memory holds
      {2 * IconMaxAgeDays + 2, true, 3},  // asked again: the icon is stored
  };
  const std::time_t start = now;
  for (const Step& step : steps) {
    SCOPED_TRACE("day " + std::to_string(step.day));
    now = start + step.day * kDay;
    if (step.served) server.ServeText("/favicon.ico", kIcon, "image/x-icon");
    Update();
    EXPECT_EQ(server.RequestCount("/favicon.ico"), step.iconRequests);
  }
  EXPECT_EQ(server.RequestCount("/a.xml"), static_cast<int>(std::size(steps)));
  EXPECT_EQ(ReadAll(IconFile()), kIcon);
  const ChannelNode* a = tree.Node(tree.FindNodeByName("A"));
  EXPECT_EQ(a->state, NodeState::OwnIcon);
  EXPECT_EQ(a->iconFile, IconFile());
  // A stored icon ages by its own file from now on.
  Update();
  EXPECT_EQ(server.RequestCount("/favicon.ico"), 3);
}

TEST_F(SiteIcons, IconAndFeedReuseTheWorkersConnections) {
  server.ServeText("/favicon.ico", kIcon, "image/x-icon");
  Update();
  const int afterFirst = server.ConnectionsAccepted();
  EXPECT_LE(afterFirst, 2);
  EXPECT_EQ(server.RequestCount("/favicon.ico"), 1);
  // The icon is old again: both are asked once more, over the same connections.
  // (Icon files age by the file system's clock.)
  const std::time_t monthAgo = std::time(nullptr) - 30 * 24 * 60 * 60;
  struct timespec old[2] = {{monthAgo, 0}, {monthAgo, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, IconFile().c_str(), old, 0), 0);
  Update();
  EXPECT_EQ(server.RequestCount("/favicon.ico"), 2);
  EXPECT_EQ(server.ConnectionsAccepted(), afterFirst);
}

}  // namespace
