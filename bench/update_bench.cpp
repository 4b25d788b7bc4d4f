// Channel updating under load, from the batch command to the end of the last
// finished handler: 200 channels of 50 items each from a loopback server that
// adds 50 ms to every request (site icons included), UpdateLimit 5.
// Also: reading the top level of a channel list of 10,000 channels in 100 folders.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>

#include "ChannelTree.h"
#include "DownloadQueue.h"
#include "FileIo.h"
#include "LoopbackHttpServer.h"
#include "Paths.h"
#include "Settings.h"
#include "TestSupport.h"
#include "UpdateScheduler.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kChannels = 200;
constexpr int kItems = 50;

std::string FeedText(int channel, int version) {
  std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n<channel>\n<title>Channel " +
                  std::to_string(channel) +
                  "</title>\n<link>http://127.0.0.1/</link>\n<description>Bench</description>\n"
                  "<pubDate>Mon, 14 Dec 2026 10:" +
                  std::to_string(10 + version % 50) + ":00 GMT</pubDate>\n";
  for (int i = 0; i < kItems; ++i) {
    std::string n = std::to_string(i);
    s += "<item>\n<title>Item " + n + " of channel " + std::to_string(channel) + "</title>\n<link>http://127.0.0.1/" +
         std::to_string(channel) + "/" + n + "</link>\n<guid>c" + std::to_string(channel) + "i" + n +
         "</guid>\n<description><![CDATA[<p>Body text of item " + n +
         " with <b>markup</b> and enough words to look like a real summary of an article.</p>]]></description>\n"
         "<pubDate>Mon, 14 Dec 2026 09:00:00 GMT</pubDate>\n</item>\n";
  }
  return s + "</channel>\n</rss>\n";
}

long PeakRssKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_UpdateAllChannels(benchmark::State& state) {
  TempHome home;
  LoopbackHttpServer server;
  server.SetLatency(std::chrono::milliseconds(50));
  std::atomic<int> version{0};
  std::string opml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\"><body>\n";
  for (int folder = 0; folder < 4; ++folder) {
    opml += "<outline text=\"Folder " + std::to_string(folder) + "\">\n";
    for (int c = folder * 50; c < folder * 50 + 50; ++c) {
      std::string path = "/feed" + std::to_string(c) + ".xml";
      server.Handle(path, [c, &version](const HttpRequest&) { return HttpResponse::Text(FeedText(c, version)); });
      opml += "<outline text=\"Channel " + std::to_string(c) + "\" xmlUrl=\"" + server.Url(path) + "\"/>\n";
    }
    opml += "</outline>\n";
  }
  opml += "</body></opml>\n";
  server.ServeText("/favicon.ico", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/x-icon");
  WriteAll(ChannelsFilePath(), opml);
  WriteSetting(MainSetting, "ThreadCount", "5");

  ChannelTree tree(ChannelsFilePath());
  tree.LoadChannelTree();
  DownloadQueue queue;
  UpdateScheduler scheduler(tree, QueueStarter(queue));
  UpdateSchedulerHooks hooks;
  hooks.desktopNotice = [](const std::string&) {};
  scheduler.SetHooks(hooks);
  const long rssBefore = PeakRssKiB();

  for (auto _ : state) {
    ++version;  // every download carries a new feed version
    auto start = Clock::now();
    auto nextTick = start + std::chrono::seconds(1);
    scheduler.UpdateAllChannelMenuClick();
    while (scheduler.RunningUpdates() > 0 || scheduler.NextToUpdate() != NoNode) {
      queue.WaitForFinished(std::chrono::milliseconds(20));
      queue.Drain();
      if (Clock::now() >= nextTick) {  // the GUI's one-second timer
        scheduler.ThreadCheckTimerTimer();
        nextTick += std::chrono::seconds(1);
      }
    }
    auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(elapsed);
    scheduler.ThreadCheckTimerTimer();  // ends the batch
  }
  state.counters["channels_per_s"] =
      benchmark::Counter(static_cast<double>(kChannels) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak_rss_MiB"] = static_cast<double>(PeakRssKiB()) / 1024.0;
  state.counters["rss_growth_MiB"] = static_cast<double>(PeakRssKiB() - rssBefore) / 1024.0;
  state.counters["requests"] = server.TotalRequests();
}
BENCHMARK(BM_UpdateAllChannels)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LoadTopLevelOf10000Channels(benchmark::State& state) {
  TempHome home;
  std::string opml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\"><head/><body>\n";
  for (int f = 0; f < 100; ++f) {
    opml += "\t<outline text=\"文件夹 Folder " + std::to_string(f) + "\" title=\"Folder\">\n";
    for (int c = 0; c < 100; ++c) {
      std::string n = std::to_string(f * 100 + c);
      opml += "\t\t<outline text=\"Channel " + n + "\" title=\"Channel " + n +
              "\" type=\"rss\" xmlUrl=\"http://127.0.0.1/" + n + ".xml\" htmlUrl=\"http://127.0.0.1/" + n +
              "\" allinfo=\"50\" unreadinfo=\"12\" LastFreshTime=\"2026-12-14 10:00:00\" "
              "lid=\"{0000" +
              n + "-1111-2222-3333-444444444444}\" autoupdate=\"Y\" updateinterval=\"60\"/>\n";
    }
    opml += "\t</outline>\n";
  }
  opml += "</body></opml>\n";
  WriteAll(ChannelsFilePath(), opml);
  ChannelTree tree(ChannelsFilePath());
  for (auto _ : state) {
    bool ok = tree.LoadChannelTree();
    benchmark::DoNotOptimize(ok);
  }
  state.counters["nodes"] = static_cast<double>(tree.NodeCount());
  state.counters["file_KiB"] = static_cast<double>(opml.size()) / 1024.0;
}
BENCHMARK(BM_LoadTopLevelOf10000Channels)->Unit(benchmark::kMillisecond);

void BM_ReadEveryFolderOf10000Channels(benchmark::State& state) {
  TempHome home;
  std::string opml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\"><body>\n";
  for (int f = 0; f < 100; ++f) {
    opml += "<outline text=\"Folder " + std::to_string(f) + "\">\n";
    for (int c = 0; c < 100; ++c)
      opml += "<outline text=\"Channel " + std::to_string(c) + "\" xmlUrl=\"http://127.0.0.1/x.xml\"/>\n";
    opml += "</outline>\n";
  }
  WriteAll(ChannelsFilePath(), opml + "</body></opml>\n");
  ChannelTree tree(ChannelsFilePath());
  for (auto _ : state) {
    tree.LoadChannelTree();
    tree.LoadAllFolders();
  }
  state.counters["nodes"] = static_cast<double>(tree.NodeCount());
}
BENCHMARK(BM_ReadEveryFolderOf10000Channels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
