// Watch searches: one watch over a full feeds folder, and every watch over one
// changed feed; the update's watch stage over every feed of the corpus.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/Encoding.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/OpmlFile.h"
#include "core/extended/Watch.h"
#include "core/formats/FeedNormalizer.h"
#include "core/update/UpdateScheduler.h"

namespace {
// A feed of about `bytes` bytes: items of about 1 KB, one in `every` mentions Linux.
std::string MakeFeed(size_t bytes, int seed, int every, const std::string& encoding = "UTF-8") {
  // The declaration names the target encoding while the text is still UTF-8; the conversion at the
  // end makes the two agree.
  std::string text = "<?xml version=\"1.0\" encoding=\"" + encoding +
                     "\"?>\r\n<rss version=\"2.0\">\r\n<channel>\r\n<title><![CDATA[Feed " + std::to_string(seed) +
                     " ]]></title>\r\n";
  std::string filler;
  // One sentence is 64 bytes in UTF-8, so 14 copies make 896 bytes, which is most of an item's 1
  // KB. The Chinese word puts non-ASCII text into every item, so a gb2312 feed has something to
  // convert.
  for (int i = 0; i < 14; ++i) filler += "Lorem ipsum dolor sit amet, 新闻 consectetur adipiscing elit. ";
  // The size is tested before an item is added, so the feed passes `bytes` by up to one item plus
  // the closing tags. It counts UTF-8 bytes, so a feed converted to gb2312 comes out smaller, at
  // two bytes per Chinese character instead of three.
  for (int n = 0; text.size() < bytes; ++n) {
    // The seed shifts which items match, so feeds do not all hit at the same positions. With every
    // = 40, seed 0 hits items 0, 40 and 80, and seed 1 hits items 39 and 79.
    bool hit = (n + seed) % every == 0;
    text += "<item>\r\n<title><![CDATA[Story " + std::to_string(n) + (hit ? " about Linux kernels" : " of the day") +
            " ]]></title>\r\n<link><![CDATA[http://example.org/" + std::to_string(seed) + "/" + std::to_string(n) +
            " ]]></link>\r\n<description><![CDATA[" + filler + (hit ? " open source" : "") +
            " ]]></description>\r\n<pubDate>Mon, 14 Dec 2026 10:00:00 GMT</pubDate>\r\n</item>\r\n";
  }
  text += "</channel>\r\n</rss>\r\n";
  if (encoding == "UTF-8") return text;
  std::string out;
  FromUtf8(text, encoding, out);
  return out;
}

// Builds a watch in memory with the same location and options that the other benchmarks store as
// outline attributes. The name serves as both text and path, and the results file the benchmarks
// delete is that name plus .wah.
EXTENDED_TREE_INFO_STRUCT Watch(const std::string& name, const std::string& keywords) {
  EXTENDED_TREE_INFO_STRUCT w;
  w.text = w.path = name;
  w.extendedtype = WatchType;
  w.keywords = keywords;
  w.location = "11";
  w.options = "100";
  return w;
}

// Times one watch against 200 feeds of about 100 KB, some 20 MB in all. The feeds are written once
// before the loop, so only the search is measured.
void BM_SearchWatch200Feeds(benchmark::State& state) {
  TempHome home;
  EnsureExtendedFile(ExtendedFilePath());
  // The outline has the same name as the watch passed to SearchWatch below.
  Unwrap(AddOutline(ExtendedFilePath(), WatchRootText, "W"));
  for (int i = 0; i < 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "{%04d}.xml", i);
    // Every fourth feed is gb2312, 50 of the 200, so the time includes decoding as well as
    // matching.
    WriteAll(FeedsFolder() + name, MakeFeed(100 * 1024, i, 40, i % 4 == 0 ? "gb2312" : "UTF-8"));
  }
  EXTENDED_TREE_INFO_STRUCT w = Watch("W", "linux,kernel,\"open source\"");
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration must start without the results file of the one before, or later rounds would
    // measure a search over results already stored. The deletion stays outside the timed part.
    std::remove((ExtendedFolder() + "W.wah").c_str());
    state.ResumeTiming();
    SearchWatch(w);
  }
  // The watch starts with no count of its own, so the number comes from the search. std::stod
  // throws if allinfo does not hold a number by now.
  state.counters["items"] = std::stod(w.allinfo);
}
BENCHMARK(BM_SearchWatch200Feeds)->Unit(benchmark::kMillisecond);

void BM_SearchWatchesInFileTenWatches(benchmark::State& state) {
  TempHome home;
  EnsureExtendedFile(ExtendedFilePath());
  // Ignoring case, linux, kernel, "open source" and 新闻 occur in the text MakeFeed writes; the
  // other six do not, so the run mixes watches that match with watches that find nothing. The list
  // must keep one entry for each of the ten watches.
  const char* keywords[] = {"linux",  "kernel", "\"open source\"", "rust",    "新闻",
                            "python", "gnome",  "debian",          "release", "security"};
  for (int i = 0; i < 10; ++i) {
    std::string name = "W" + std::to_string(i);
    Unwrap(AddOutline(ExtendedFilePath(), WatchRootText, name));
    std::string path = WatchOutlinePath(name);
    // The path attribute equals the outline's name, which gives the W0.wah to W9.wah names deleted
    // before each iteration.
    Unwrap(SetOutlineAttr(ExtendedFilePath(), path, "path", name));
    Unwrap(SetOutlineAttr(ExtendedFilePath(), path, "extendedtype", WatchType));
    Unwrap(SetOutlineAttr(ExtendedFilePath(), path, "keywords", keywords[i]));
    Unwrap(SetOutlineAttr(ExtendedFilePath(), path, "location", "11"));
    Unwrap(SetOutlineAttr(ExtendedFilePath(), path, "options", "100"));
  }
  std::string feed = FeedsFolder() + "{BIG}.xml";
  // With seed 1 and one hit in 50, the first matching items are 49, 99 and 149.
  WriteAll(feed, MakeFeed(1024 * 1024, 1, 50));
  size_t watches = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 10; ++i) std::remove((ExtendedFolder() + "W" + std::to_string(i) + ".wah").c_str());
    state.ResumeTiming();
    watches = SearchWatchesInFile(feed).size();
  }
  state.counters["watches"] = static_cast<double>(watches);
}
BENCHMARK(BM_SearchWatchesInFileTenWatches)->Unit(benchmark::kMillisecond);

// The update's watch stage as the scheduler runs it after a download changed a
// feed, with 20 watches, over every feed of the corpus as the store stage
// leaves it (normalised): the matching on the download's worker, then the
// writes on the thread that applies the download. Argument: whether the
// keywords are common words (1) or match nothing (0), which leaves the frame
// alone. Counters (means over the corpus unless slowest): worker_ms_per_feed,
// gui_ms_per_feed, slowest_gui_ms, and whole_ms_per_feed for the whole search
// on one thread (what runs when the watches changed meanwhile or the stage
// was held).
void BM_WatchStageOverCorpus(benchmark::State& state) {
  const std::string corpus = CorpusFolder();
  if (corpus.empty()) {
    state.SkipWithError("no corpus (PELINOR_CORPUS)");
    return;
  }
  TempHome home;
  EnsureExtendedFile(ExtendedFilePath());
  // One entry for each of the 20 watches made below; the loop indexes this array directly.
  const char* common[] = {"linux",   "kernel", "\"open source\"", "rust",      "python",  "security",
                          "release", "apple",  "google",          "microsoft", "podcast", "music",
                          "news",    "update", "video",           "science",   "game",    "election",
                          "新闻",    "world"};
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) {
    std::string name = "W" + std::to_string(i);
    names.push_back(name);
    Unwrap(AddOutline(ExtendedFilePath(), WatchRootText, name));
    std::string path = WatchOutlinePath(name);
    // All five attributes go in with one call. With argument 0, watch 7 gets the keyword
    // zqxjv7wkpf, a different nonsense word for each watch.
    Unwrap(SetOutlineAttrs(ExtendedFilePath(), path,
                           {{"path", name},
                            {"extendedtype", WatchType},
                            {"keywords", state.range(0) ? common[i] : "zqxjv" + std::to_string(i) + "wkpf"},
                            {"location", "11"},
                            {"options", "100"}}));
  }
  std::vector<std::string> feeds;
  std::error_code ec;
  // With the error code, a feeds folder that cannot be opened gives an empty loop instead of an
  // exception.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus + "feeds", ec)) {
    if (!entry.is_regular_file()) continue;
    // The number of feeds stored so far names the copy, {0}.xml, {1}.xml and so on, so files of
    // the same name in different corpus folders do not overwrite each other.
    std::string stored = FeedsFolder() + "{" + std::to_string(feeds.size()) + "}.xml";
    WriteAll(stored, ReadAll(entry.path().string()));
    // Done here, before the timed loop, so the stages read normalised feeds and the cost of
    // normalising stays out of their times.
    NormalizeFeedFile(stored);
    feeds.push_back(stored);
  }
  const FeedStages stages = DefaultFeedStages();
  double workerMs = 0, guiMs = 0, slowestGuiMs = 0, wholeMs = 0;
  size_t watches = 0;
  // The stages are timed by hand because the benchmark's own clock gives one total for the loop,
  // which cannot be split into matching, storing and the whole search.
  auto since = [](std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    state.PauseTiming();
    for (const std::string& name : names) std::remove((ExtendedFolder() + name + ".wah").c_str());
    state.ResumeTiming();
    workerMs = guiMs = slowestGuiMs = wholeMs = 0;
    // First pass: each feed is matched and its finds stored before the next feed is read, so the
    // results files grow over the pass as they would during a real update.
    for (const std::string& feed : feeds) {
      auto start = std::chrono::steady_clock::now();
      WatchFinds finds = stages.findWatches(feed);
      workerMs += since(start);
      start = std::chrono::steady_clock::now();
      watches = stages.storeWatchFinds(finds).size();
      const double ms = since(start);
      guiMs += ms;
      // The mean hides a single long stall, so the worst store of the pass is kept beside it.
      slowestGuiMs = std::max(slowestGuiMs, ms);
    }
    state.PauseTiming();
    // The second pass searches the same feeds again. Without this it would meet the results the
    // first pass stored, and whole_ms_per_feed could not be compared with the worker and GUI
    // times.
    for (const std::string& name : names) std::remove((ExtendedFolder() + name + ".wah").c_str());
    state.ResumeTiming();
    for (const std::string& feed : feeds) {
      const auto start = std::chrono::steady_clock::now();
      stages.watches(feed);
      wholeMs += since(start);
    }
  }
  const double n = static_cast<double>(feeds.size());
  state.counters["feeds"] = n;
  state.counters["watches"] = static_cast<double>(watches);
  state.counters["worker_ms_per_feed"] = workerMs / n;
  state.counters["gui_ms_per_feed"] = guiMs / n;
  state.counters["slowest_gui_ms"] = slowestGuiMs;
  state.counters["whole_ms_per_feed"] = wholeMs / n;
}
// One iteration already walks the whole corpus twice. Each argument is a run of its own, with a
// new home and its own normalised copies of the feeds.
BENCHMARK(BM_WatchStageOverCorpus)->ArgName("common_words")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

BENCHMARK_MAIN();
