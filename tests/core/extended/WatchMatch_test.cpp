/*
 * Pins down when a watch's keywords match an item, and the text forms used for keywords and flags.
 * The table feeds one parameterised test, which builds a WatchMatcher from a row's keywords and
 * parsed flags and asks Matches about one title and description. The tests after it cover the
 * conversions, the quick check, the splitting of an item and very long input.
 */
#include "core/extended/WatchMatch.h"

#include <gtest/gtest.h>

namespace {
struct MatchCase {
  const char* name;
  std::vector<std::string> keywords;
  const char* location;
  // Three digits in the order whole words, match case, all words; location likewise holds title,
  // then description.
  const char* options;
  const char* title;
  const char* description;
  bool expected;
};

// Keyword rules: whole words judged on ASCII letters and digits, letter case,
// all keywords against one place at a time.
const MatchCase kCases[] = {
    {"whole word at start followed by blank", {"Linux"}, "10", "100", "Linux kernel", "", true},
    {"letter after", {"Linux"}, "10", "100", "Linuxes abound", "", false},
    {"letter before", {"Linux"}, "10", "100", "GNULinux", "", false},
    {"digit after", {"Linux"}, "10", "100", "Linux2 out", "", false},
    {"single last letter after", {"Linu"}, "10", "100", "Linux", "", false},
    {"punctuation around", {"Linux"}, "10", "100", "(Linux).", "", true},
    {"whole words off accepts part", {"Linux"}, "10", "000", "GNULinuxes", "", true},
    {"chinese next to chinese", {"新闻"}, "10", "100", "今日新闻报道", "", true},
    {"chinese next to ascii letters", {"新闻"}, "10", "100", "a新闻b", "", false},
    {"case ignored", {"linux"}, "10", "100", "LINUX news", "", true},
    {"case matched", {"linux"}, "10", "110", "LINUX news", "", false},
    {"case matched exact", {"LINUX"}, "10", "110", "LINUX news", "", true},
    {"only first occurrence judged", {"cat"}, "10", "100", "concat cat", "", false},
    {"all words split over places", {"alpha", "beta"}, "11", "101", "alpha", "beta", false},
    {"all words in description", {"alpha", "beta"}, "11", "101", "x", "alpha and beta", true},
    {"any word", {"alpha", "beta"}, "11", "100", "x", "only beta", true},
    {"titles only ignores description", {"beta"}, "10", "100", "x", "beta", false},
    {"descriptions only ignores title", {"beta"}, "01", "100", "beta", "x", false},
    {"missing flag characters count as 0", {"beta"}, "1", "", "xbetax", "", true},
    {"empty entry keeps all-words count", {"alpha", ""}, "11", "101", "alpha", "alpha", false},
    {"raw markup is not decoded", {"A&B"}, "10", "000", "A&amp;B", "", false},
    {"keyword longer than title", {"longer keyword"}, "10", "100", "long", "", false},
};

class WatchMatchTable : public ::testing::TestWithParam<MatchCase> {};

// An example from the rows: in "concat cat" the first cat follows an n, so it is not a whole word,
// and the separate cat after it is not tried.
TEST_P(WatchMatchTable, Matches) {
  const MatchCase& c = GetParam();
  WatchMatcher m(c.keywords, ParseWatchFlags(c.location, c.options));
  EXPECT_EQ(m.Matches(c.title, c.description), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Rules, WatchMatchTable, ::testing::ValuesIn(kCases));
}  // namespace

TEST(WatchMatch, FlagsRoundTrip) {
  WatchFlags f = ParseWatchFlags("01", "101");
  EXPECT_FALSE(f.inTitle);
  EXPECT_TRUE(f.inDesc);
  EXPECT_TRUE(f.wholeWords);
  EXPECT_FALSE(f.matchCase);
  EXPECT_TRUE(f.allWords);
  EXPECT_EQ(LocationText(f), "01");
  EXPECT_EQ(OptionsText(f), "101");
}

TEST(WatchMatch, KeywordsCommaTextQuotesWhatNeedsIt) {
  std::vector<std::string> words = {"plain", "two words", "a,b", "say \"hi\"", "tab\there", "中文"};
  // An entry is put in quotes when it holds a blank, comma, quote or tab, and quotes inside it are
  // doubled; otherwise reading the text back would split it.
  std::string text = KeywordsToCommaText(words);
  EXPECT_EQ(text, "plain,\"two words\",\"a,b\",\"say \"\"hi\"\"\",\"tab\there\",中文");
  EXPECT_EQ(CommaTextToKeywords(text), words);
}

TEST(WatchMatch, CommaTextReadingRules) {
  EXPECT_EQ(CommaTextToKeywords("a b,c"), (std::vector<std::string>{"a", "b", "c"}));
  // The empty entry is kept. It matters under all words, where the table has alpha plus an empty
  // keyword failing on a text that holds alpha.
  EXPECT_EQ(CommaTextToKeywords("a,,b"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(CommaTextToKeywords("a,"), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(CommaTextToKeywords("").empty());
  EXPECT_EQ(CommaTextToKeywords("\"open"), (std::vector<std::string>{"open"}));
}

TEST(WatchMatch, QuickTestIgnoresCaseAndEmptyKeywords) {
  // Match case is on here, yet QuickTest still finds Kernel: it compares without case, against
  // text the caller has already put in lower case.
  WatchMatcher m({"", "Kernel"}, ParseWatchFlags("11", "110"));
  EXPECT_TRUE(m.QuickTest(AsciiLower("The KERNEL")));
  EXPECT_FALSE(m.QuickTest(AsciiLower("nothing here")));
  // An empty string is found in any text, so QuickTest has to skip it or every item would pass.
  WatchMatcher none({""}, ParseWatchFlags("11", "000"));
  EXPECT_FALSE(none.QuickTest("anything"));
  EXPECT_FALSE(none.HasKeyword());
}

TEST(WatchMatch, SplitItemNeedsBothTagPairs) {
  std::string_view t, d;
  EXPECT_TRUE(WatchMatcher::SplitItem("<item><TITLE>T</Title><description>D</description></item>", t, d));
  EXPECT_EQ(t, "T");
  EXPECT_EQ(d, "D");
  EXPECT_FALSE(WatchMatcher::SplitItem("<item><title>T</title></item>", t, d));
  // The self-closed description is no tag pair, so the pair after the item's end is what satisfies
  // the check. The title comes back raw, with its CDATA marks and entity.
  EXPECT_TRUE(
      WatchMatcher::SplitItem("<item><title><![CDATA[a &amp; b ]]></title><description/></item>"
                              "<description></description>",
                              t, d));
  EXPECT_EQ(t, "<![CDATA[a &amp; b ]]>");
}

TEST(WatchMatch, AbsurdKeywordsDoNotHang) {
  // The keyword fits at 90001 places in the title. Comparing it at each of them would take about
  // 900 million character steps, which judging only the first occurrence avoids.
  std::string huge(10000, 'x');
  std::string title(100000, 'x');
  WatchMatcher m({huge, "   "}, ParseWatchFlags("11", "111"));
  EXPECT_FALSE(m.Matches(title, title));  // found, but not whole (x on both sides)
  WatchMatcher spaces({"   "}, ParseWatchFlags("11", "000"));
  EXPECT_FALSE(spaces.Matches("a b", "c"));
}
