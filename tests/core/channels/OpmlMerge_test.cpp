/*
 * Imports OPML files into a channel list and checks which feeds arrive, in which folders, and how
 * the summary counts them. Feeds are told apart by a normalized address key and not by name, so
 * the key rules are tested first and the import cases build on them. Results are read back from
 * the list file as plain lines. The last test compares imports of a corpus with the outlines found
 * by a separate strict reader.
 */
#include "core/channels/OpmlMerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/channels/OpmlFile.h"
#include "core/channels/OpmlImport.h"
#include "core/xml/XmlFile.h"

namespace {

// Failed imports are checked by comparing the list with this text byte for byte.
const char* const EmptyList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"1.0\"><head/><body></body></opml>\n";

std::string Opml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\"><head><title>t</title></head><body>" +
         body + "</body></opml>\n";
}

// Every channel of a list file as "Folder/Sub|name|address", in document order.
std::vector<std::string> Channels(const std::string& file) {
  pugi::xml_document doc;
  std::string enc, err;
  EXPECT_TRUE(LoadXmlFile(file, doc, enc, err)) << err;
  std::vector<std::string> out;
  // A std::function, because the lambda has to call itself for nested outlines.
  std::function<void(pugi::xml_node, std::string)> walk = [&](pugi::xml_node n, std::string folder) {
    for (pugi::xml_node c = n.child("outline"); c; c = c.next_sibling("outline")) {
      std::string url = c.attribute("xmlUrl").value();
      // An outline without an address counts as a folder and adds its name and "/" to the prefix.
      // It writes no line of its own, so a folder with no channels in it does not show in the
      // result.
      if (url.empty()) {
        walk(c, folder + c.attribute("text").value() + "/");
      } else {
        out.push_back(folder + "|" + c.attribute("text").value() + "|" + url);
        // Outlines inside a channel are listed under the channel's own folder, since a channel
        // adds nothing to the prefix.
        walk(c, folder);
      }
    }
  };
  walk(FindOutlineBody(doc), "");
  return out;
}

}  // namespace

TEST(OpmlMerge, AddressKeys) {
  struct Case {
    const char* in;
    const char* key;
  };
  // The key lowers scheme and host, drops the fragment and the scheme's own default port, and
  // gives a bare host the path "/". Path, query and user name keep their case. Port 443 goes only
  // with https: on http it names a different server port and stays. A "feed:" prefix is removed,
  // or becomes http when no other scheme follows.
  for (const Case& c : std::initializer_list<Case>{
           {"http://Example.COM/Feed.xml", "http://example.com/Feed.xml"},
           {"HTTP://example.com:80/a", "http://example.com/a"},
           {"https://example.com:443/a?b=C#top", "https://example.com/a?b=C"},
           {"https://example.com:8443/a", "https://example.com:8443/a"},
           {"http://example.com:443/a", "http://example.com:443/a"},
           {"feed://example.com/rss", "http://example.com/rss"},
           {"feed:https://example.com/rss", "https://example.com/rss"},
           {"  http://example.com  ", "http://example.com/"},
           {"http://User@Example.com/x", "http://User@example.com/x"},
           {"http://[::1]:80/x", "http://[::1]/x"},
       }) {
    EXPECT_EQ(FeedAddressKey(c.in), c.key) << c.in;
  }
  // Gives the address to store, or an empty string when it is not http or https or has no host.
  EXPECT_EQ(ImportableFeedAddress("feed://example.com/rss"), "http://example.com/rss");
  EXPECT_EQ(ImportableFeedAddress("ftp://example.com/rss"), "");
  EXPECT_EQ(ImportableFeedAddress("javascript:alert(1)"), "");
  EXPECT_EQ(ImportableFeedAddress("http:///nohost"), "");
  // The limit counts characters, not bytes: the three kept here take 3 + 3 + 1 = 7 bytes in UTF-8.
  EXPECT_EQ(CutUtf8("中文ab", 3), "中文a");
}

TEST(OpmlMerge, ImportsKeepFoldersAndJudgeDuplicatesByAddress) {
  const std::string longName(1500, 'x');
  struct Case {
    const char* name;
    std::string list;    // the channel list before
    std::string source;  // the imported file
    // Folder names from the top down, under which the import is placed; empty means the top level.
    std::vector<std::string> into;
    std::vector<std::string> channels;  // the list afterwards
    size_t added, present, skipped;
  };
  const std::string list =
      Opml("<outline text=\"Tech\" title=\"Tech\"><outline text=\"Old\" xmlUrl=\"http://old.example/rss\"/></outline>");
  const std::vector<Case> cases = {
      {"nested folders, placed under the chosen folder",
       Opml(""),
       Opml("<outline text=\"A\"><outline text=\"B\"><outline text=\"one\" xmlUrl=\"http://a.example/1\"/></outline>"
            "<outline text=\"two\" xmlUrl=\"http://a.example/2\"/></outline>"
            "<outline text=\"top\" xmlUrl=\"http://a.example/3\"/>"),
       {"Mine", "Sub"},
       {"Mine/Sub/A/B/|one|http://a.example/1", "Mine/Sub/A/|two|http://a.example/2",
        "Mine/Sub/|top|http://a.example/3"},
       3,
       0,
       0},
      {"outlines with only an address take the host as their name",
       Opml(""),
       Opml("<outline xmlUrl=\"http://one.example/rss\"/><outline type=\"rss\" xmlUrl=\"https://Two.example:443/a\"/>"
            "<outline title=\"Titled\" xmlUrl=\"http://three.example/\"/>"),
       {},
       {"|one.example|http://one.example/rss", "|two.example|https://Two.example:443/a",
        "|Titled|http://three.example/"},
       3,
       0,
       0},
      {"an address subscribed anywhere is present, whatever its name",
       list,
       Opml("<outline text=\"Other name\" xmlUrl=\"HTTP://OLD.example:80/rss#x\"/>"
            "<outline text=\"Old\" xmlUrl=\"http://new.example/rss\"/>"
            "<outline text=\"Again\" xmlUrl=\"http://new.example/rss\"/>"),
       {},
       {"Tech/|Old|http://old.example/rss", "|Old|http://new.example/rss"},
       1,
       2,
       0},
      {"folders merge into a folder of their name; empty ones are not made",
       list,
       Opml("<outline text=\"Tech\"><outline text=\"New\" xmlUrl=\"feed://new.example/rss\"/></outline>"
            "<outline text=\"Dup\"><outline text=\"Old\" xmlUrl=\"http://old.example/rss\"/></outline>"),
       {},
       {"Tech/|Old|http://old.example/rss", "Tech/|New|http://new.example/rss"},
       1,
       1,
       0},
      {"outlines without an http address are skipped",
       Opml(""),
       Opml("<outline text=\"mail\" xmlUrl=\"mailto:a@b.c\"/><outline text=\"bare\"/>"
            "<outline text=\"js\" xmlUrl=\"javascript:x\"/><outline text=\"ok\" xmlUrl=\"http://ok.example/\"/>"),
       {},
       {"|ok|http://ok.example/"},
       1,
       0,
       3},
      {"names past 1,000 characters are cut",
       Opml(""),
       Opml("<outline text=\"" + longName + "\"><outline text=\"" + longName +
            "\" xmlUrl=\"http://long.example/\"/></outline>"),
       {},
       {std::string(1000, 'x') + "/|" + std::string(1000, 'x') + "|http://long.example/"},
       1,
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new home for each case, so that no case sees feeds subscribed by an earlier one.
    TempHome home;
    std::string listFile = home.data() + "channels.opml", source = home.path() + "in.opml";
    WriteAll(listFile, c.list);
    WriteAll(source, c.source);
    ImportSummary summary;
    std::string error;
    ASSERT_TRUE(ImportOpmlIntoFile(listFile, source, c.into, summary, error)) << error;
    EXPECT_EQ(Channels(listFile), c.channels);
    EXPECT_EQ(summary.added.size(), c.added);
    EXPECT_EQ(summary.present.size(), c.present);
    EXPECT_EQ(summary.skipped.size(), c.skipped);
    // A second import of the same file adds nothing and says why.
    std::string before = ReadAll(listFile);
    ImportSummary again;
    ASSERT_TRUE(ImportOpmlIntoFile(listFile, source, c.into, again, error)) << error;
    EXPECT_TRUE(again.added.empty());
    // What the first run added is now subscribed, so it moves to present: 1 added and 2 present
    // become 3 present. Skipped outlines stay out of this sum.
    EXPECT_EQ(again.present.size(), c.added + c.present);
    EXPECT_EQ(ReadAll(listFile), before);
  }
}

// A data folder that has no channel list yet (before the program's first
// start, as "pelinor --import" meets it) gets one holding the import.
TEST(OpmlMerge, ImportWithoutAChannelListStartsFromAnEmptyOne) {
  TempHome home;
  std::string listFile = home.data() + "channels.opml", source = home.path() + "in.opml";
  // Makes sure the list really is missing, since otherwise the test would prove nothing about
  // starting without one.
  ASSERT_FALSE(FileExists(listFile));
  WriteAll(source,
           "<opml version=\"2.0\"><body><outline text=\"Tech\"><outline text=\"A\" xmlUrl=\"http://a.example/\"/>"
           "</outline></body></opml>");
  ImportSummary summary;
  std::string error;
  ASSERT_TRUE(ImportOpmlIntoFile(listFile, source, {"Sub"}, summary, error)) << error;
  // The chosen folder "Sub" and the file's own "Tech" are both created, one inside the other.
  EXPECT_EQ(Channels(listFile), std::vector<std::string>{"Sub/Tech/|A|http://a.example/"});
  EXPECT_EQ(summary.added.size(), 1u);
}

TEST(OpmlMerge, MalformedFilesChangeNothingAndSayWhy) {
  TempHome home;
  std::string listFile = home.data() + "channels.opml", source = home.path() + "broken.opml";
  WriteAll(listFile, EmptyList);
  // A missing end tag, a well-formed file without a body, and text that is no XML.
  for (const char* bytes : {"<opml><body><outline text=\"a\" xmlUrl=\"http://x/\"></body></opml>",
                            "<opml><head/></opml>", "not xml at all"}) {
    SCOPED_TRACE(bytes);
    WriteAll(source, bytes);
    ImportSummary summary;
    std::string error;
    EXPECT_FALSE(ImportOpmlIntoFile(listFile, source, {}, summary, error));
    EXPECT_NE(error.find(source), std::string::npos) << error;
    // The path and a separator such as ": " take source.size() + 2 characters, so a longer message
    // must also hold some cause.
    EXPECT_GT(error.size(), source.size() + 2) << error;
    EXPECT_EQ(ReadAll(listFile), EmptyList);
  }
}

TEST(OpmlMerge, SummaryListsEveryOutcome) {
  ImportSummary s;
  // An entry is a name, an address and a reason; the reason is filled only for skipped ones.
  s.added.push_back({"A", "http://a/", ""});
  s.present.push_back({"B", "http://b/", ""});
  s.skipped.push_back({"C", "mailto:c", SkipNotHttp});
  s.skipped.push_back({"D", "", SkipNoAddress});
  s.foldersAdded = 2;
  std::string text = s.Text({});
  // Each part is searched on its own, so the order of the sections is not checked. The entry
  // without an address is shown without angle brackets.
  for (const char* part :
       {"1 added, 1 already subscribed, 2 skipped, 2 new folders", "Added:\n  A <http://a/>",
        "Already subscribed:\n  B <http://b/>", "C <mailto:c>: not an http or https address", "D: no feed address"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
}

// Every OPML file of the corpus arrives whole: its feeds are the unique http(s)
// addresses of the file, each in the folders it stood in.
TEST(OpmlMerge, CorpusFilesArriveWhole) {
  std::string corpus = CorpusFolder();
  if (corpus.empty() || !std::filesystem::exists(corpus + "opml")) GTEST_SKIP() << "no corpus of OPML files";
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus + "opml")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".opml") continue;
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    std::string bytes = ReadAll(path);
    TempHome home;
    std::string listFile = home.data() + "channels.opml";
    // The list starts empty, so a feed reported as present can only be a repeat within the
    // imported file.
    WriteAll(listFile, EmptyList);
    ImportSummary summary;
    std::string error;
    std::vector<StrictOutline> outlines;
    if (!StrictOpmlOutlines(bytes, outlines)) {
      // Not well-formed: the reader may still make sense of it (a bare "&"),
      // or it says which file and why, and changes nothing.
      if (!ImportOpmlIntoFile(listFile, path, {}, summary, error)) {
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(ReadAll(listFile), EmptyList);
      }
      // Files the strict reader rejects are not counted, because there is no independent reading
      // to compare them with.
      continue;
    }
    ++files;
    // The independent reading: first place of every unique http(s) address.
    std::vector<std::string> expected;
    std::set<std::string> seen;
    for (const StrictOutline& o : outlines) {
      std::string address = ImportableFeedAddress(o.xmlUrl);
      // insert reports false for a key already seen, so only the first place of an address is
      // expected, just as the import keeps the first and calls later ones present.
      if (address.empty() || !seen.insert(FeedAddressKey(address)).second) continue;
      std::string folder;
      // Folder names are cut to the import's own limit, or long ones would differ from what the
      // list holds.
      for (const std::string& f : o.folders) folder += CutUtf8(f, MaxImportedNameChars) + "/";
      expected.push_back(folder + "|" + FeedAddressKey(address));
    }
    ASSERT_TRUE(ImportOpmlIntoFile(listFile, path, {}, summary, error)) << error;
    std::vector<std::string> got;
    for (const std::string& line : Channels(listFile)) {
      // The first bar ends the folder and the last one starts the address, so a bar inside the
      // channel name does no harm. The name itself is left out of the comparison.
      size_t bar = line.find('|'), last = line.rfind('|');
      got.push_back(line.substr(0, bar) + "|" + FeedAddressKey(line.substr(last + 1)));
    }
    // Sorted because folders of the same name are merged, which can move a channel ahead of others
    // that came before it in the file.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(summary.added.size(), expected.size());
    size_t notHttp = std::count_if(summary.skipped.begin(), summary.skipped.end(),
                                   [](const ImportSummary::Entry& e) { return e.reason == SkipNotHttp; });
    // Accounts for each outline of the strict reading: with 3 new feeds, 1 repeat and 1 mailto
    // address, 3 + 1 + 1 = 5 outlines. Entries skipped for having no address are left out of the
    // sum.
    EXPECT_EQ(summary.added.size() + summary.present.size() + notHttp, outlines.size());
  }
  // Without this the test would pass on a corpus in which no file could be compared.
  EXPECT_GT(files, 0u);
}
