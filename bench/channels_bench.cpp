// The channel list at size: importing every OPML file of the corpus into an
// empty list (one save; goal under 1 s), and one channel's write with 10,000
// channels in the tree (goal under 20 ms).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "TestSupport.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelTree.h"
#include "core/channels/OpmlFile.h"
#include "core/channels/OpmlImport.h"
#include "core/channels/OpmlMerge.h"
#include "core/xml/XmlFile.h"

namespace {

const char* const EmptyList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"1.0\"><head/><body></body></opml>\n";

std::string BigList(int channels) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"1.0\"><head/><body>\n";
  for (int f = 0; f < channels / 100; ++f) {
    s += "<outline text=\"Folder " + std::to_string(f) + "\" title=\"Folder\">\n";
    for (int c = 0; c < 100; ++c) {
      std::string n = std::to_string(f * 100 + c);
      s += "<outline text=\"Channel " + n + "\" title=\"Channel " + n + "\" type=\"rss\" xmlUrl=\"http://c" + n +
           ".example/rss\" htmlUrl=\"http://c" + n + ".example/\" allinfo=\"20\" unreadinfo=\"3\" lid=\"{" + n +
           "}\" LastFreshTime=\"2026-12-14 10:00:00\" autoupdate=\"N\" updateinterval=\"\"/>\n";
    }
    s += "</outline>\n";
  }
  return s + "</body></opml>\n";
}

}  // namespace

// Every corpus OPML file imported into one empty channel list, saved once.
static void BM_ImportCorpusIntoEmptyList(benchmark::State& state) {
  std::string corpus = CorpusFolder();
  if (corpus.empty() || !std::filesystem::exists(corpus + "opml")) {
    state.SkipWithError("no corpus of OPML files");
    return;
  }
  std::vector<std::shared_ptr<pugi::xml_document>> sources;
  for (const auto& e : std::filesystem::recursive_directory_iterator(corpus + "opml")) {
    if (e.path().extension() != ".opml") continue;
    auto doc = std::make_shared<pugi::xml_document>();
    std::string error;
    if (LoadOpmlSource(e.path().string(), *doc, error)) sources.push_back(doc);
  }
  TempHome home;
  std::string file = home.data() + "channels.opml";
  size_t added = 0;
  for (auto _ : state) {
    pugi::xml_document list;
    list.load_string(EmptyList);
    pugi::xml_node body = FindOutlineBody(list);
    OpmlMerger merger(body);
    for (const auto& doc : sources) merger.ImportChildren(OpmlBody(*doc), body);
    std::string error;
    SaveXmlFile(list, file, "UTF-8", error);
    added = merger.Summary().added.size();
  }
  state.counters["feeds"] = static_cast<double>(added);
}
BENCHMARK(BM_ImportCorpusIntoEmptyList)->Unit(benchmark::kMillisecond);

// The same from the files, as the command line does it (parsing included).
static void BM_ImportCorpusFilesIntoEmptyList(benchmark::State& state) {
  std::string corpus = CorpusFolder();
  if (corpus.empty() || !std::filesystem::exists(corpus + "opml")) {
    state.SkipWithError("no corpus of OPML files");
    return;
  }
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(corpus + "opml"))
    if (e.path().extension() == ".opml") files.push_back(e.path().string());
  TempHome home;
  std::string file = home.data() + "channels.opml";
  for (auto _ : state) {
    state.PauseTiming();
    WriteAll(file, EmptyList);
    state.ResumeTiming();
    pugi::xml_document list;
    std::string enc, error;
    LoadXmlFile(file, list, enc, error);
    pugi::xml_node body = FindOutlineBody(list);
    OpmlMerger merger(body);
    for (const std::string& f : files) {
      pugi::xml_document doc;
      if (LoadOpmlSource(f, doc, error)) merger.ImportChildren(OpmlBody(doc), body);
    }
    SaveXmlFile(list, file, enc, error);
  }
}
BENCHMARK(BM_ImportCorpusFilesIntoEmptyList)->Unit(benchmark::kMillisecond);

// One channel's attributes written (as an update's results are) with 10,000
// channels in the tree: the outline edited in place and the file saved.
static void BM_SingleChannelWriteIn10000(benchmark::State& state) {
  TempHome home;
  std::string file = home.data() + "channels.opml";
  WriteAll(file, BigList(10000));
  ChannelTree tree(file);
  tree.LoadChannelTree();
  tree.LoadAllFolders();
  NodeId last = tree.ChildAt(tree.ChildAt(tree.Root(), 99), 99);
  int n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        tree.SetAttrs(last, {{"unreadinfo", std::to_string(n++ % 20)}, {"LastFreshTime", "2026-12-15 01:00:00"}}).ok());
  }
}
BENCHMARK(BM_SingleChannelWriteIn10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
