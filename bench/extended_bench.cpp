// Watch searches: one watch over a full feeds folder, and every watch over one
// changed feed.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/Encoding.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/OpmlFile.h"
#include "core/extended/Watch.h"

namespace {
// A feed of about `bytes` bytes: items of about 1 KB, one in `every` mentions Linux.
std::string MakeFeed(size_t bytes, int seed, int every, const std::string& encoding = "UTF-8") {
  std::string text = "<?xml version=\"1.0\" encoding=\"" + encoding +
                     "\"?>\r\n<rss version=\"2.0\">\r\n<channel>\r\n<title><![CDATA[Feed " + std::to_string(seed) +
                     " ]]></title>\r\n";
  std::string filler;
  for (int i = 0; i < 14; ++i) filler += "Lorem ipsum dolor sit amet, 新闻 consectetur adipiscing elit. ";
  for (int n = 0; text.size() < bytes; ++n) {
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

EXTENDED_TREE_INFO_STRUCT Watch(const std::string& name, const std::string& keywords) {
  EXTENDED_TREE_INFO_STRUCT w;
  w.text = w.path = name;
  w.extendedtype = WatchType;
  w.keywords = keywords;
  w.location = "11";
  w.options = "100";
  return w;
}

void BM_SearchWatch200Feeds(benchmark::State& state) {
  TempHome home;
  EnsureExtendedFile(ExtendedFilePath());
  Unwrap(AddOutline(ExtendedFilePath(), WatchRootText, "W"));
  for (int i = 0; i < 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "{%04d}.xml", i);
    WriteAll(FeedsFolder() + name, MakeFeed(100 * 1024, i, 40, i % 4 == 0 ? "gb2312" : "UTF-8"));
  }
  EXTENDED_TREE_INFO_STRUCT w = Watch("W", "linux,kernel,\"open source\"");
  for (auto _ : state) {
    state.PauseTiming();
    std::remove((ExtendedFolder() + "W.wah").c_str());
    state.ResumeTiming();
    SearchWatch(w);
  }
  state.counters["items"] = std::stod(w.allinfo);
}
BENCHMARK(BM_SearchWatch200Feeds)->Unit(benchmark::kMillisecond);

void BM_SearchWatchesInFileTenWatches(benchmark::State& state) {
  TempHome home;
  EnsureExtendedFile(ExtendedFilePath());
  const char* keywords[] = {"linux",  "kernel", "\"open source\"", "rust",    "新闻",
                            "python", "gnome",  "debian",          "release", "security"};
  for (int i = 0; i < 10; ++i) {
    std::string name = "W" + std::to_string(i);
    Unwrap(AddOutline(ExtendedFilePath(), WatchRootText, name));
    std::string path = WatchOutlinePath(name);
    Unwrap(SetOutlineAttr(ExtendedFilePath(), path, "path", name));
    Unwrap(SetOutlineAttr(ExtendedFilePath(), path, "extendedtype", WatchType));
    Unwrap(SetOutlineAttr(ExtendedFilePath(), path, "keywords", keywords[i]));
    Unwrap(SetOutlineAttr(ExtendedFilePath(), path, "location", "11"));
    Unwrap(SetOutlineAttr(ExtendedFilePath(), path, "options", "100"));
  }
  std::string feed = FeedsFolder() + "{BIG}.xml";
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
}  // namespace

BENCHMARK_MAIN();
