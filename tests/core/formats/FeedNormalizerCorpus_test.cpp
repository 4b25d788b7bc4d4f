// The rewrite over the real-world feeds: every well-formed feed stays
// well-formed, and wherever the literal replacements give a sound result the
// bytes are exactly theirs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "LiteralNormalizer.h"
#include "TestSupport.h"
#include "core/formats/FeedNormalizer.h"
#include "core/store/ItemSelection.h"
#include "core/xml/XmlFile.h"

namespace {

// One manifest row: file is a path below the corpus folder, kind the feed format as written there,
// such as "rss2".
struct CorpusFeed {
  std::string file;
  std::string kind;
  bool wellFormed;
};

// The folder must end in a separator, since names are appended to it directly. A manifest that
// cannot be opened gives an empty list, because getline fails at once.
std::vector<CorpusFeed> Manifest(const std::string& folder) {
  std::vector<CorpusFeed> feeds;
  std::ifstream in(folder + "MANIFEST.tsv");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    // The size test comes first so that an empty row never reaches cols[0]; rfind from position 0
    // is a prefix test. The third column is not used.
    if (cols.size() < 4 || cols[0].rfind("feeds/", 0) != 0) continue;
    feeds.push_back({cols[0], cols[1], cols[3] == "yes"});
  }
  return feeds;
}

bool WellFormed(const std::string& bytes, std::string& error) { return StrictlyWellFormed(bytes, &error); }

// All text of the document, in order, with CDATA and text alike.
void CollectText(pugi::xml_node n, std::string& out) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
    if (c.type() == pugi::node_element) CollectText(c, out);
  }
}

}  // namespace

TEST(FeedNormalizerCorpus, WellFormedFeedsStayWellFormedAndMatchTheLiteralRewriteWhereItIsSound) {
  std::string folder = CorpusFolder();
  if (folder.empty()) GTEST_SKIP() << "corpus absent";
  int wellFormed = 0, literalBroken = 0, compared = 0, differing = 0;
  for (const CorpusFeed& f : Manifest(folder)) {
    if (!f.wellFormed) continue;
    std::string bytes = ReadAll(folder + f.file);
    if (bytes.size() < 50) continue;
    ++wellFormed;
    // Both rewrites get the same fixed time, as the header they write contains it and would
    // otherwise make the bytes differ.
    std::string mine = NormalizeFeedText(bytes, "2026-01-02 03:04:05");
    std::string error;
    EXPECT_TRUE(WellFormed(mine, error)) << f.file << ": " << error;
    std::string literal = LiteralNormalize(bytes, "2026-01-02 03:04:05");
    std::string literalError;
    // Sound: well-formed, and no text turned into elements (markup of a CDATA
    // section left bare).
    if (!WellFormed(literal, literalError) || StrictElementCount(literal) != StrictElementCount(bytes)) {
      // The element count catches what parsing cannot: a section holding <p>a</p> that loses its
      // markers still parses, but with one element more than the source.
      ++literalBroken;
      continue;
    }
    ++compared;
    if (mine != literal) {
      ++differing;
      size_t i = 0;
      while (i < mine.size() && i < literal.size() && mine[i] == literal[i]) ++i;
      // The failure is recorded without leaving the loop, so later feeds are still checked. Here i
      // is the first differing byte, or the shorter length if one text is a prefix of the other.
      // The excerpt starts 80 bytes earlier: at 20 for i = 100, and at 0 for i = 30, where the
      // unsigned subtraction would wrap.
      ADD_FAILURE() << f.file << " differs at " << i << "\n mine:    " << mine.substr(i > 80 ? i - 80 : 0, 240)
                    << "\n literal: " << literal.substr(i > 80 ? i - 80 : 0, 240);
    }
  }
  std::cout << wellFormed << " well-formed feeds, " << literalBroken << " broken by the literal rewrite, " << compared
            << " compared, " << differing << " differing\n";
}

// Every well-formed RSS 2.0 feed, once normalised, lists all its items with the
// channel's title.
TEST(FeedNormalizerCorpus, NormalisedRss2FeedsListAllTheirItems) {
  std::string folder = CorpusFolder();
  if (folder.empty()) GTEST_SKIP() << "corpus absent";
  TempHome home;
  int feeds = 0;
  for (const CorpusFeed& f : Manifest(folder)) {
    if (!f.wellFormed || f.kind != "rss2") continue;
    std::string bytes = ReadAll(folder + f.file);
    pugi::xml_document original;
    std::string enc, err;
    if (bytes.size() < 50 || !ParseXmlBytes(bytes, original, enc, err)) continue;
    pugi::xml_node channel = original.document_element().child("channel");
    size_t items = 0;
    // The expected count comes from the feed before normalising, and takes in only direct item
    // children of the channel.
    for (pugi::xml_node i = channel.child("item"); i; i = i.next_sibling("item")) ++items;
    std::string path = home.data() + "feeds/corpus.xml";
    WriteAll(path, NormalizeFeedText(bytes, "2026-01-02 03:04:05"));
    TRSS20Parser parser(path);
    parser.SetViewFlags(VIEW_ALL);
    Result<ItemListResult> read = FillListView(parser);
    EXPECT_TRUE(read.ok()) << f.file << ": " << read.reason();
    // A failed read becomes an empty result, so the loop goes on to the next feed.
    ItemListResult r = std::move(read).value_or({});
    EXPECT_EQ(r.rows.size(), items) << f.file;
    // Only emptiness is compared, because normalising adds a blank to the title: "x" becomes "x ".
    if (!NodeText(channel.child("title")).empty()) {
      EXPECT_FALSE(r.channel.title.empty()) << f.file;
    }
    ++feeds;
  }
  std::cout << feeds << " RSS 2.0 feeds listed\n";
}
