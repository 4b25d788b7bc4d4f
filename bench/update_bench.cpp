// Channel updating under load through the real scheduler, downloads and feed
// stages, from the batch command to the end of the last finished handler:
// 200 channels of 50 items each from a loopback server that honours ETag and
// Last-Modified and keeps connections open as web servers do, UpdateLimit 5.
// Each iteration updates every channel twice in a fresh home: the first
// update stores every feed (and fetches every site icon), the second sends
// the validators back and gets 304 answers.
// Arguments: added latency per request (ms), gzip-compressed answers (0/1).
// Also: reading the top level of a channel list of 10,000 channels in 100 folders.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>

#include "LoopbackHttpServer.h"
#include "ResultCheck.h"
#include "TestSupport.h"
#include "UpdateBenchFeeds.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelTree.h"
#include "core/net/DownloadQueue.h"
#include "core/settings/Settings.h"
#include "core/update/UpdateScheduler.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kChannels = 200;
constexpr int kItems = 50;

long PeakRssKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

struct RunFigures {
  double seconds = 0;
  long long bytes = 0;
  int requests = 0;
  int connections = 0;
};

// A fresh home whose channels are served by a loopback server (UpdateBenchFeeds.h),
// and the scheduler with its download queue.
class SchedulerBed {
 protected:
  SchedulerBed(int channels, int perFolder, int items, size_t proseBytes, int latencyMs, bool gzip, int downloads) {
    ServeBenchFeeds(server, channels, items, latencyMs, gzip, proseBytes);
    WriteImportedChannelList(channels, perFolder, [&](int c) { return server.Url(BenchFeedPath(c)); });
    Unwrap(StoreSettingValue(MainSetting, "ThreadCount", std::to_string(downloads)));
    tree.LoadChannelTree();
    scheduler.ReadUpdateLimit();
    UpdateSchedulerHooks hooks;
    hooks.desktopNotice = [](const std::string&) {};
    scheduler.SetHooks(hooks);
  }

  // The update-all command, run the way the main window runs it: finished
  // downloads drained as they come, the batch timer ticking every second.
  // Returns the seconds until the last download was applied; the batch has
  // ended (and saved the list) on return.
  double RunUpdateAll() {
    const auto start = Clock::now();
    auto nextTick = start + std::chrono::seconds(1);
    scheduler.UpdateAllChannelMenuClick();
    while (scheduler.RunningUpdates() > 0 || scheduler.NextToUpdate() != NoNode) {
      if (queue.WaitForFinished(std::chrono::milliseconds(100))) queue.Drain();
      if (Clock::now() >= nextTick) {
        scheduler.ThreadCheckTimerTimer();
        nextTick += std::chrono::seconds(1);
      }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    scheduler.ThreadCheckTimerTimer();  // ends the batch
    return seconds;
  }

  TempHome home;
  LoopbackHttpServer server;
  ChannelTree tree{ChannelsFilePath()};
  DownloadQueue queue;
  UpdateScheduler scheduler{tree, QueueStarter(queue)};
};

// 200 channels in four folders, UpdateLimit 5; every site has an icon.
class UpdateBed : SchedulerBed {
 public:
  UpdateBed(int latencyMs, bool gzip) : SchedulerBed(kChannels, 50, kItems, 300, latencyMs, gzip, 5) {
    server.ServeText("/favicon.ico", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(1134, 'i'),
                     "image/x-icon");
  }

  RunFigures UpdateAll() {
    server.ResetBytesSent();
    const int requestsBefore = server.TotalRequests();
    const int connectionsBefore = server.ConnectionsAccepted();
    RunFigures f;
    f.seconds = RunUpdateAll();
    f.bytes = server.BytesSent();
    f.requests = server.TotalRequests() - requestsBefore;
    f.connections = server.ConnectionsAccepted() - connectionsBefore;
    return f;
  }
};

void BM_UpdateAllChannelsTwice(benchmark::State& state) {
  RunFigures first, second;
  for (auto _ : state) {
    UpdateBed bed(static_cast<int>(state.range(0)), state.range(1) != 0);
    first = bed.UpdateAll();
    second = bed.UpdateAll();
    state.SetIterationTime(first.seconds);
  }
  state.counters["first_ch_per_s"] = kChannels / first.seconds;
  state.counters["second_ch_per_s"] = kChannels / second.seconds;
  state.counters["first_KiB"] = static_cast<double>(first.bytes) / 1024.0;
  state.counters["second_KiB"] = static_cast<double>(second.bytes) / 1024.0;
  state.counters["bytes_pct"] = 100.0 * static_cast<double>(second.bytes) / static_cast<double>(first.bytes);
  state.counters["speedup"] = first.seconds / second.seconds;
  state.counters["first_requests"] = first.requests;
  state.counters["second_requests"] = second.requests;
  state.counters["second_connections"] = second.connections;
  state.counters["peak_rss_MiB"] = static_cast<double>(PeakRssKiB()) / 1024.0;
}
// The time shown is the first update's; the counters are of the last iteration.
BENCHMARK(BM_UpdateAllChannelsTwice)
    ->ArgNames({"latency_ms", "gzip"})
    ->Args({50, 0})
    ->Args({0, 0})
    ->Args({0, 1})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// An imported list of N channels (no lids, no stored feeds) of 10 items each,
// at the top level, from a loopback server with a fixed latency per request
// and sites without icons: the first update-all after the import, then a
// second one where every answer is a 304. The floor is what the network
// alone needs: channels x latency / downloads.
class ImportBed : SchedulerBed {
 public:
  ImportBed(int channels, int latencyMs, int downloads)
      : SchedulerBed(channels, 0, 10, 200, latencyMs, false, downloads) {}

  struct Figures {
    double seconds = 0, cpuSeconds = 0, mainThreadCpuSeconds = 0;
  };
  Figures UpdateAll() {
    const double cpu0 = CpuSeconds(RUSAGE_SELF), main0 = CpuSeconds(RUSAGE_THREAD);
    Figures f;
    f.seconds = RunUpdateAll();
    f.cpuSeconds = CpuSeconds(RUSAGE_SELF) - cpu0;
    f.mainThreadCpuSeconds = CpuSeconds(RUSAGE_THREAD) - main0;
    return f;
  }
};

void BM_UpdateAfterImport(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0)), latencyMs = static_cast<int>(state.range(1)),
            downloads = static_cast<int>(state.range(2));
  ImportBed::Figures first, second;
  for (auto _ : state) {
    ImportBed bed(channels, latencyMs, downloads);
    first = bed.UpdateAll();
    second = bed.UpdateAll();
    state.SetIterationTime(first.seconds);
  }
  const double floor = static_cast<double>(channels) * latencyMs / 1000.0 / downloads;
  // CPU of the whole process (the loopback server's threads included).
  state.counters["first_s"] = first.seconds;
  state.counters["first_cpu_ms_per_ch"] = 1000.0 * first.cpuSeconds / channels;
  state.counters["first_main_cpu_ms_per_ch"] = 1000.0 * first.mainThreadCpuSeconds / channels;
  state.counters["all304_s"] = second.seconds;
  state.counters["all304_vs_floor"] = second.seconds / floor;
  state.counters["all304_cpu_ms_per_ch"] = 1000.0 * second.cpuSeconds / channels;
  state.counters["all304_main_cpu_ms_per_ch"] = 1000.0 * second.mainThreadCpuSeconds / channels;
}
// Compare the CPU per channel at 1,000 and 5,000: the cost per channel must
// not grow with the size of the list.
BENCHMARK(BM_UpdateAfterImport)
    ->ArgNames({"channels", "latency_ms", "downloads"})
    ->Args({1000, 10, 5})
    ->Args({5000, 10, 5})
    ->Args({2000, 10, 10})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A 30 MB feed stored while the window's thread keeps draining: what that
// thread spends in the handler (the longest it is held up) against the
// whole update. The stored feed already exists, so the new version is
// merged with it (read marks carried over).
void BM_HandlerTimeOfA30MBFeed(benchmark::State& state) {
  TempHome home;
  LoopbackHttpServer server;
  auto feed = [](const std::string& date) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel><title>Big</title>"
        "<link>http://127.0.0.1/</link><description>d</description><pubDate>" +
        date + "</pubDate>\n";
    for (int i = 0; s.size() < 30u * 1000 * 1000; ++i) {
      const std::string n = std::to_string(i);
      s += "<item><title>Item " + n + "</title><link>http://127.0.0.1/" + n + "</link><guid>g" + n +
           "</guid><description>" + Prose(static_cast<unsigned>(i), 3000) + "</description></item>\n";
    }
    return s + "</channel></rss>\n";
  };
  WriteAll(ChannelsFilePath(),
           "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\"><body>"
           "<outline text=\"Big\" xmlUrl=\"" +
               server.Url("/big.xml") + "\"/></body></opml>\n");
  ChannelTree tree(ChannelsFilePath());
  tree.LoadChannelTree();
  DownloadQueue queue;
  UpdateScheduler scheduler(tree, QueueStarter(queue));
  UpdateSchedulerHooks hooks;
  hooks.desktopNotice = [](const std::string&) {};
  scheduler.SetHooks(hooks);
  const NodeId big = tree.FindNodeByName("Big");
  double longestMs = 0, wholeMs = 0;
  int version = 0;
  auto update = [&] {
    server.ServeText("/big.xml", feed("Mon, 14 Dec 2026 10:" + std::to_string(10 + version++ % 50) + ":00 GMT"));
    const auto start = Clock::now();
    scheduler.StartChannelUpdate(big);
    double longest = 0;
    while (scheduler.RunningUpdates() > 0) {
      if (!queue.WaitForFinished(std::chrono::milliseconds(100))) continue;
      const auto before = Clock::now();
      queue.Drain();
      longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    }
    wholeMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return longest;
  };
  update();  // the first version is stored; the measured ones are merged with it
  for (auto _ : state) {
    longestMs = update();
    state.SetIterationTime(longestMs / 1000.0);
  }
  state.counters["handler_ms"] = longestMs;
  state.counters["whole_update_ms"] = wholeMs;
}
BENCHMARK(BM_HandlerTimeOfA30MBFeed)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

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
