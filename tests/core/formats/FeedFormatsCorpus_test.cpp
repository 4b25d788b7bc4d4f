// Every Atom, RSS 1.0 and RSS 0.9x feed of the real-world corpus that the XML
// reader accepts (all the well-formed ones, and those whose only fault is white
// space before the declaration) converts to RSS 2.0 that the program's reader
// loads, with its entries' titles, links and dates.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/formats/FeedFormats.h"
#include "core/formats/FeedNormalizer.h"
#include "core/formats/HtmlText.h"
#include "core/store/ItemSelection.h"
#include "core/xml/XmlFile.h"

namespace {

struct Row {
  std::string file, kind, encoding, wellformed;
};

std::vector<Row> Manifest(const std::string& corpus) {
  std::vector<Row> rows;
  std::ifstream in(corpus + "MANIFEST.tsv");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::stringstream ss(line);
    Row r;
    std::getline(ss, r.file, '\t');
    std::getline(ss, r.kind, '\t');
    std::getline(ss, r.encoding, '\t');
    std::getline(ss, r.wellformed, '\t');
    rows.push_back(r);
  }
  return rows;
}

void CollectTexts(pugi::xml_node n, const char* local, std::set<std::string>& out) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (std::strcmp(LocalName(c.name()), local) == 0) out.insert(CollapseSpace(c.child_value()));
    CollectTexts(c, local, out);
  }
}

// Entries of the source counted by local name, whatever their namespace prefix.
int CountElements(pugi::xml_node n, const char* local) {
  int count = 0;
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (std::strcmp(LocalName(c.name()), local) == 0) ++count;
    count += CountElements(c, local);
  }
  return count;
}

bool IsRfc822(const std::string& d) {
  // "Sat, 13 Dec 2003 18:30:02 GMT"
  return d.size() >= 29 && d[3] == ',' && d[4] == ' ' && d[7] == ' ' && d[11] == ' ' && d[16] == ' ' && d[19] == ':';
}

}  // namespace

TEST(FeedFormatsCorpus, ConvertsEveryReadableNonRss2Feed) {
  std::string corpus = CorpusFolder();
  if (corpus.empty()) GTEST_SKIP() << "real-world corpus not present";
  TempHome home;
  int converted = 0, withDates = 0;
  for (const Row& r : Manifest(corpus)) {
    if (r.kind != "atom10" && r.kind != "atom03" && r.kind != "rss1" && r.kind != "rss09") continue;
    SCOPED_TRACE(r.file);
    std::string bytes = ReadAll(corpus + r.file);
    pugi::xml_document src, out;
    std::string enc, outEnc, error;
    if (!ParseXmlBytes(bytes, src, enc, error)) {
      EXPECT_NE(r.wellformed, "yes") << error;
      continue;
    }
    FeedConversion c = ConvertFeedToRss20(bytes, "http://feeds.example.com/source.xml");
    ASSERT_TRUE(c.converted) << FeedKindName(c.kind);
    FeedKind want = r.kind == "atom10"   ? FeedKind::Atom10
                    : r.kind == "atom03" ? FeedKind::Atom03
                    : r.kind == "rss1"   ? FeedKind::Rss10
                                         : FeedKind::Rss09;
    EXPECT_EQ(c.kind, want);

    ASSERT_TRUE(ParseXmlBytes(c.bytes, out, outEnc, error)) << error;

    if (want != FeedKind::Atom10 && want != FeedKind::Atom03 && std::string(src.document_element().name()) == "rss") {
      ++converted;
      continue;  // RSS 0.91-0.94: only the version changed, checked in the unit tests
    }
    if (r.wellformed == "yes") {
      EXPECT_TRUE(StrictlyWellFormed(c.bytes, &error)) << error;  // libxml2's strict reading
    }
    // The declared encoding is kept (UTF-16 feeds become UTF-8).
    if (!enc.empty() && enc.rfind("UTF-16", 0) != 0) {
      EXPECT_EQ(outEnc, enc);
    }
    pugi::xml_node rss = out.document_element();
    ASSERT_STREQ(rss.name(), "rss");
    pugi::xml_node ch = rss.first_child();
    ASSERT_STREQ(ch.name(), "channel");
    EXPECT_FALSE(NodeText(ch.child("title")).empty());
    int entries = CountElements(src, want == FeedKind::Atom10 || want == FeedKind::Atom03 ? "entry" : "item");
    std::set<std::string> sourceDates;
    for (const char* d : {"published", "updated", "issued", "modified", "date"}) CollectTexts(src, d, sourceDates);
    int items = 0, titled = 0, linked = 0, dated = 0, sourceDated = 0;
    for (pugi::xml_node it = ch.child("item"); it; it = it.next_sibling("item")) {
      ++items;
      if (!NodeText(it.child("title")).empty()) ++titled;
      std::string link = NodeText(it.child("link"));
      if (!link.empty()) {
        ++linked;
        EXPECT_EQ(link.rfind("http", 0), 0u) << link;
      }
      std::string date = NodeText(it.child("pubDate"));
      if (!date.empty()) {
        ++dated;
        // ISO dates become RFC 822; others (already RFC 822 or unreadable) stay as written.
        EXPECT_TRUE(IsRfc822(date) || sourceDates.count(date)) << date;
      }
    }
    for (const char* d : {"published", "updated", "issued", "modified", "date"}) sourceDated += CountElements(src, d);
    EXPECT_EQ(items, entries);
    EXPECT_EQ(titled, items);
    EXPECT_EQ(linked, items);
    // Through the normaliser into the item list: every entry is a row with its title.
    std::string stored = home.data() + "feeds/corpus.xml";
    WriteAll(stored, NormalizeFeedText(c.bytes, "2026-01-01 00:00:00"));
    if (r.wellformed == "yes") {
      EXPECT_TRUE(StrictlyWellFormed(ReadAll(stored), &error)) << error;
    }
    TRSS20Parser parser(stored);
    parser.SetViewFlags(VIEW_ALL);
    ItemListResult list = FillListView(parser).value();
    EXPECT_EQ(static_cast<int>(list.rows.size()), items);
    EXPECT_FALSE(list.channel.title.empty());
    for (const ItemListRow& row : list.rows) EXPECT_FALSE(row.item.title.empty());
    if (sourceDated > 0 && items > 0) {
      EXPECT_GT(dated, 0);
      ++withDates;
    }
    ++converted;
  }
  EXPECT_GT(converted, 60);
  EXPECT_GT(withDates, 30);
}

TEST(FeedFormatsCorpus, Rss2FeedsAreNeverTouched) {
  std::string corpus = CorpusFolder();
  if (corpus.empty()) GTEST_SKIP() << "real-world corpus not present";
  for (const Row& r : Manifest(corpus)) {
    if (r.kind != "rss2") continue;
    SCOPED_TRACE(r.file);
    FeedConversion c = ConvertFeedToRss20(ReadAll(corpus + r.file), "");
    EXPECT_FALSE(c.converted);
  }
}
