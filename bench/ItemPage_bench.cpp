// Building an item page: reading the item from its feed file, filling the
// template and removing active content.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "core/base/Paths.h"
#include "core/reader/HtmlScrub.h"
#include "core/reader/ItemPage.h"

namespace {

// Each paragraph carries an onclick, an onerror and a script element, all entity-escaped, so the
// work of removing them grows with the paragraph count.
std::string Description(size_t paragraphs) {
  std::string d;
  for (size_t i = 0; i < paragraphs; ++i)
    d += "&lt;p class=\"x\" onclick=\"f()\"&gt;Paragraph &amp;amp; text with a "
         "&lt;a href=\"http://127.0.0.1/" +
         std::to_string(i) +
         "\"&gt;link&lt;/a&gt; and &lt;img src=\"i.png\" onerror=\"g()\"&gt;&lt;/p&gt;"
         "&lt;script&gt;h()&lt;/script&gt;\n";
  return d;
}

void BM_RemoveActiveContent(benchmark::State& state) {
  ItemPageFields f;
  f.description = Description(static_cast<size_t>(state.range(0)));
  // The page is filled once, outside the timed loop, so only the removal is measured; the byte
  // rate counts this input, not the cleaned result.
  std::string page = FillItemTemplate("<html><body>%TAG_DESCRIPTION%</body></html>", f);
  for (auto _ : state) benchmark::DoNotOptimize(RemoveActiveContent(page));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_RemoveActiveContent)->Arg(10)->Arg(1000);

// The whole page of one item of a 500-item feed file.
void BM_PlanItemPage(benchmark::State& state) {
  TempHome home;
  std::string feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>c</title>";
  // CDATA keeps the entities as they stand: the XML parser hands on "&lt;p", not "<p".
  for (int i = 0; i < 500; ++i)
    feed += "<item><title>Item " + std::to_string(i) + "</title><link>http://127.0.0.1/" + std::to_string(i) +
            "</link><description><![CDATA[" + Description(5) + "]]></description></item>";
  feed += "</channel></rss>";
  WriteAll(home.data() + "feeds/f.xml", feed);
  WriteAll(ViewStylesFolder() + "default.html",
           "<html><head><title>%TAG_TITLE%</title></head><body>%TAG_DESCRIPTION%</body></html>");
  for (auto _ : state) {
    // Items run from 0 to 499, so this is the last one in the file, and a search from the front
    // passes all others. The feed is read anew in each iteration, so that cost is part of the
    // time.
    ItemPageFields fields = ReadItemPageFields(home.data() + "feeds/f.xml", "Item 499");
    benchmark::DoNotOptimize(PlanItemPage(ViewStylesFolder(), "default", "", fields));
  }
}
BENCHMARK(BM_PlanItemPage)->Unit(benchmark::kMillisecond);

}  // namespace

// The stock main is enough, since no window is made here.
BENCHMARK_MAIN();
