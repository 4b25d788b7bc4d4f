// Updating every channel twice when nothing changed: the second update sends
// the feeds' validators back and gets 304 answers, and fetches no site icons
// (they are younger than seven days).
//
// Each update-all downloads 200 channels from the loopback server, at most
// ThreadCount (2) at a time, and applies every finished download the way the
// finished handler does: normalise, compare and store, remember the
// validators. Counters: bytes the server sent and wall time of each update,
// and their ratios (second / first).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <map>

#include "ConditionalGet.h"
#include "DownloadQueue.h"
#include "FeedNormalizer.h"
#include "FileIo.h"
#include "LocalFeedFile.h"
#include "LoopbackHttpServer.h"
#include "Paths.h"
#include "TestSupport.h"

namespace {

constexpr int kChannels = 200;
constexpr int kParallel = 2;

// Article text that compresses about as well as real prose (not a run of one letter).
std::string Prose(unsigned seed, size_t bytes) {
  static const char* const kWords[] = {"update", "channel", "release", "notes",  "server", "reader", "news",
                                       "today",  "new",     "version", "fixed",  "with",   "the",    "and",
                                       "for",    "more",    "about",   "people", "market", "city",   "weather"};
  std::string out;
  while (out.size() < bytes) {
    seed = seed * 1103515245u + 12345u;
    out += kWords[(seed >> 16) % (sizeof kWords / sizeof kWords[0])];
    out += (seed >> 8) % 11 == 0 ? ". " : " ";
  }
  return out;
}

std::string FeedOf(int n) {
  std::string f = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n<channel>\n<title>Channel " +
                  std::to_string(n) + "</title>\n<link>http://example.org/" + std::to_string(n) +
                  "</link>\n<pubDate>Tue, 05 Mar 2024 09:30:00 GMT</pubDate>\n";
  for (int i = 0; i < 30; ++i) {
    f += "<item><title>Article " + std::to_string(i) + " of channel " + std::to_string(n) +
         "</title><link>http://example.org/" + std::to_string(n) + "/" + std::to_string(i) +
         "</link><description><![CDATA[<p>" + Prose(static_cast<unsigned>(n * 100 + i), 400) +
         "</p>]]></description><pubDate>Tue, 05 Mar 2024 09:30:00 GMT</pubDate></item>\n";
  }
  return f + "</channel>\n</rss>\n";
}

struct Channel {
  std::string url, lid, etag, lastModified;
};

// One update of every channel; returns the wall time in seconds.
double UpdateAll(std::vector<Channel>& channels, DownloadQueue& queue) {
  auto start = std::chrono::steady_clock::now();
  size_t next = 0, done = 0;
  while (done < channels.size()) {
    while (next < channels.size() && queue.Pending() < static_cast<size_t>(kParallel)) {
      Channel& ch = channels[next++];
      std::string stored = FeedsFolder() + ch.lid + ".xml";
      auto d = std::make_unique<TInetGetFileThread>(FeedsFolder() + ch.lid + ".xml_", ch.url);
      if (FileExists(stored)) d->ExtraHeaders = ConditionalHeaders(ch.etag, ch.lastModified);
      d->FetchIcon = IconNeedsFetch(GetIconFolder() + ch.lid + ".ico", std::time(nullptr));
      d->OnFinished = [&ch, &done, stored](TInetGetFileThread& t) {
        ++done;
        if (t.ResultCode != DownloadOk) return;
        if (t.Feed.written) NormalizeFeedFile(t.TargetFile);
        FeedReplaceResult r = ReplaceStoredFeed(stored, t.TargetFile);
        if (r.outcome != FeedReplaceResult::Rejected && t.Feed.httpStatus == 200) {
          ch.etag = t.Feed.Header("etag");
          ch.lastModified = t.Feed.Header("last-modified");
        }
      };
      queue.Start(std::move(d));
    }
    queue.WaitForFinished(std::chrono::milliseconds(100));
    queue.Drain();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RunTwice(benchmark::State& state, bool gzip) {
  for (auto _ : state) {
    TempHome home;
    LoopbackHttpServer server;
    server.ServeText("/favicon.ico", std::string(1150, 'i'), "image/x-icon");
    std::vector<Channel> channels;
    for (int n = 0; n < kChannels; ++n) {
      std::string path = "/feeds/" + std::to_string(n) + ".xml";
      server.ServeConditional(path, FeedOf(n), "\"v1-" + std::to_string(n) + "\"", "Tue, 05 Mar 2024 09:30:00 GMT",
                              gzip);
      channels.push_back({server.Url(path), "{LID-" + std::to_string(n) + "}", "", ""});
    }
    DownloadQueue queue;
    server.ResetBytesSent();
    double firstTime = UpdateAll(channels, queue);
    long long firstBytes = server.BytesSent();
    server.ResetBytesSent();
    double secondTime = UpdateAll(channels, queue);
    long long secondBytes = server.BytesSent();
    state.counters["first_bytes"] = static_cast<double>(firstBytes);
    state.counters["second_bytes"] = static_cast<double>(secondBytes);
    state.counters["bytes_ratio_pct"] = 100.0 * static_cast<double>(secondBytes) / static_cast<double>(firstBytes);
    state.counters["first_ms"] = firstTime * 1000;
    state.counters["second_ms"] = secondTime * 1000;
    state.counters["speedup"] = firstTime / secondTime;
  }
}

}  // namespace

static void BM_SecondUpdateAllOf200UnchangedChannels(benchmark::State& state) { RunTwice(state, false); }
BENCHMARK(BM_SecondUpdateAllOf200UnchangedChannels)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_SecondUpdateAllOf200UnchangedChannelsGzip(benchmark::State& state) { RunTwice(state, true); }
BENCHMARK(BM_SecondUpdateAllOf200UnchangedChannelsGzip)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
