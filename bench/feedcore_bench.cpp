// Speed of the feed pipeline on a 5 MB RSS 2.0 file of 5,000 items.
#include <benchmark/benchmark.h>

#include <memory>

#include "LiteralNormalizer.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/formats/FeedNormalizer.h"
#include "core/store/ItemSelection.h"
#include "core/store/LocalFeedFile.h"

namespace {

// A feed as sites write it: prefixed elements, HTML in CDATA, LF lines.
std::string MakeFeed(int items, const char* pubDate = "Mon, 01 Jan 2024 10:00:00 +0000") {
  // The pubDate argument goes into the channel only; the items carry their own dates.
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" xmlns:atom=\"http://www.w3.org/2005/Atom\">\n"
      "<channel>\n<title>Benchmark feed</title>\n<link>http://example.com/</link>\n<description>Five thousand "
      "items</description>\n<language>en</language>\n<pubDate>";
  s += pubDate;
  s += "</pubDate>\n<atom:link href=\"http://example.com/feed\" rel=\"self\" type=\"application/rss+xml\"/>\n";
  std::string para =
      "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et "
      "dolore magna aliqua. <a href=\"http://example.com/more\">Read more</a> &amp; enjoy.</p>";
  for (int i = 0; i < items; ++i) {
    std::string n = std::to_string(i);
    s += "<item>\n\t<title>Item " + n + ": a headline of ordinary length for a news item</title>\n";
    s += "\t<link>http://example.com/posts/" + n + "</link>\n";
    s += "\t<description><![CDATA[" + para + para + para + para + "]]></description>\n";
    s += "\t<dc:creator>Author Name</dc:creator>\n";
    // Starting at 10 keeps the minutes to two digits without padding: they run from 10 to 59 and
    // then repeat, so item 49 gets 10:59 and item 50 gets 10:10 again.
    s += "\t<pubDate>Mon, 01 Jan 2024 10:" + std::to_string(10 + i % 50) + ":00 +0000</pubDate>\n";
    s += "\t<guid isPermaLink=\"false\">urn:example:" + n + "</guid>\n";
    s += "\t<category>News</category>\n";
    s += "</item>\n";
  }
  s += "</channel>\n</rss>\n";
  return s;
}

// Members are initialised in the order they are declared, and later ones use earlier ones:
// normalized needs raw, and both paths need home. Reordering them would read members that are not
// yet built.
struct Fixture {
  std::unique_ptr<TempHome> home = std::make_unique<TempHome>();
  std::string raw = MakeFeed(5000);
  std::string normalized = NormalizeFeedText(raw, "2024-01-01 00:00:00");
  std::string stored = home->data() + "feeds/bench.xml";
  std::string other = home->data() + "feeds/bench.xml_";
  Fixture() {
    WriteAll(stored, normalized);
    // The same feed text normalised with a time one second later, so the two files can differ only
    // in what that time puts into them. BM_FeedUnchanged compares this pair.
    WriteAll(other, NormalizeFeedText(MakeFeed(5000), "2024-01-01 00:00:01"));
  }
};

// Built on the first call and shared by the benchmarks until the program ends, so the 5 MB feed is
// generated and normalised once. A benchmark that changes the files changes them for those that
// run after it.
Fixture& F() {
  static Fixture f;
  return f;
}

void BM_NormalizeFeedText(benchmark::State& state) {
  // Taking the reference before the loop also builds the fixture outside the timed part.
  const std::string& raw = F().raw;
  for (auto _ : state) benchmark::DoNotOptimize(NormalizeFeedText(raw, "2024-01-01 00:00:00"));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw.size()));
  state.counters["MB"] = double(raw.size()) / 1e6;
}
BENCHMARK(BM_NormalizeFeedText)->Unit(benchmark::kMillisecond);

void BM_NormalizeFeedFile(benchmark::State& state) {
  std::string path = F().home->data() + "feeds/download.xml_";
  const std::string& raw = F().raw;
  for (auto _ : state) {
    state.PauseTiming();
    // NormalizeFeedFile rewrites the file at this path, so the raw text is put back before each
    // iteration. Otherwise the second iteration would be given text that is already normalised.
    WriteAll(path, raw);
    state.ResumeTiming();
    NormalizeFeedFile(path);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw.size()));
}
BENCHMARK(BM_NormalizeFeedFile)->Unit(benchmark::kMillisecond);

// The same rewrite by whole-text regular expressions, for comparison.
void BM_LiteralNormalize(benchmark::State& state) {
  const std::string& raw = F().raw;
  for (auto _ : state) benchmark::DoNotOptimize(LiteralNormalize(raw, "2024-01-01 00:00:00"));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw.size()));
}
// A fixed count of three replaces the library's own choice of iterations, which bounds the run
// time.
BENCHMARK(BM_LiteralNormalize)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FillListViewDefault(benchmark::State& state) {
  // The parser is made and given its flags once, outside the loop; each iteration fills a new list
  // from the same parser.
  TRSS20Parser parser(F().stored);
  parser.SetViewFlags(DefaultViewFlags(""));
  size_t rows = 0;
  for (auto _ : state) {
    ItemListResult r = FillListView(parser).value();
    rows = r.rows.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_FillListViewDefault)->Unit(benchmark::kMillisecond);

// Writes to the stored file that the fixture shares, so the benchmarks registered below read it as
// this one leaves it.
void BM_SetItemFieldMarkRead(benchmark::State& state) {
  bool read = true;
  for (auto _ : state) {
    // Item 2500 lies in the middle of items 0 to 4999. The key ends in a space that MakeFeed does
    // not write, so it has to fit the title as the normalised file holds it.
    SetItemField(F().stored, "Item 2500: a headline of ordinary length for a news item ", "read", read ? "Y" : "N");
    // Switching between Y and N makes every call a real change of value rather than a repeat of
    // the last one.
    read = !read;
  }
}
BENCHMARK(BM_SetItemFieldMarkRead)->Unit(benchmark::kMillisecond);

void BM_CountItems(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) n = CountItems(F().stored, true);
  // Throughput is based on the normalised size, since the stored file holds that text and not the
  // raw feed.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(F().normalized.size()));
  state.counters["items"] = n;
}
BENCHMARK(BM_CountItems)->Unit(benchmark::kMillisecond);

void BM_FeedUnchanged(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FeedUnchanged(F().stored, F().other));
}
BENCHMARK(BM_FeedUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
