/*
 * Builds the page on which the user picks an RSS address, from the links of a web page and the
 * feeds it announces. Page links are kept when their address contains "rss" in any case, while
 * announced feeds are taken whatever their address and come first. No candidate means an empty
 * string instead of an empty page. Link texts and addresses come from outside, so they are escaped
 * before they enter the markup.
 */
#include "core/reader/RssLinkPage.h"

#include <gtest/gtest.h>

TEST(RssLinkPage, NoRssLinkGivesNoPage) {
  EXPECT_EQ(BuildRssLinkPage({}), "");
  EXPECT_EQ(BuildRssLinkPage({{"http://a/feed.xml", "Feed"}, {"http://a/atom", ""}}), "");
}

// Positions count from 0 in the list handed in, links that get no row included: "News" is at 1 and
// grey, "Rss2" at 2 and white. Counted by the rows shown, these two would swap colours.
TEST(RssLinkPage, ListsRssLinksInAnyCaseWithRowColoursByPosition) {
  std::string page = BuildRssLinkPage({{"http://a/index.html", "home"},
                                       {"http://a/RSS/news.xml", "News"},
                                       {"http://a/Rss2", ""},
                                       {"http://a/about", "about"},
                                       {"http://a/x.rss", "X"}});
  EXPECT_NE(page.find("<title>Get all RSS links</title>"), std::string::npos);
  EXPECT_NE(page.find("Please select a RSS link below:"), std::string::npos);
  // Link 1 (odd position) grey, link 2 white, link 4 white.
  EXPECT_NE(page.find("<tr bgcolor=\"#F4F4F4\"><td width=\"29\" align=\"center\"><input type=\"radio\" "
                      "name=\"RSSAddCheck\" value=\"http://a/RSS/news.xml\""),
            std::string::npos);
  EXPECT_NE(page.find("<tr bgcolor=\"#FFFFFF\"><td width=\"29\" align=\"center\"><input type=\"radio\" "
                      "name=\"RSSAddCheck\" value=\"http://a/Rss2\""),
            std::string::npos);
  // A link without text shows its address as title.
  EXPECT_NE(page.find(">http://a/Rss2</a>"), std::string::npos);
  EXPECT_EQ(page.find("index.html"), std::string::npos);
  EXPECT_NE(page.find("value=\"  OK  \""), std::string::npos);
  EXPECT_NE(page.find("value=\"Cancel\""), std::string::npos);
  EXPECT_NE(page.find("Please select a RSS item first!"), std::string::npos);
}

TEST(RssLinkPage, PageTextsCannotAddMarkupOrScript) {
  std::string evilHref = "http://a/rss?\"><script>alert(1)</script>'+alert(2)+'";
  std::string evilText = "<img src=x onerror=alert(3)>\"&";
  // The second address contains "rss" so that it passes the filter and gets a row.
  std::string page = BuildRssLinkPage({{evilHref, evilText}, {"javascript:alert('rss')", "js"}});
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("'+alert(2)+'"), std::string::npos);
  EXPECT_NE(page.find("&lt;img src=x onerror=alert(3)&gt;&quot;&amp;"), std::string::npos);
  // A javascript: address is listed as text, never as a link.
  EXPECT_EQ(page.find("href=\"javascript:"), std::string::npos);
  EXPECT_NE(page.find("javascript:alert(&#39;rss&#39;)"), std::string::npos);
  // Only the page's own script element exists.
  size_t scripts = 0;
  for (size_t pos = page.find("<script"); pos != std::string::npos; pos = page.find("<script", pos + 1)) ++scripts;
  EXPECT_EQ(scripts, 1u);
}

TEST(RssLinkPage, ScriptEscapeCoversQuotesAndLineEnds) {
  // Writing "<" as \x3C keeps an end tag inside a string from closing the script element in the
  // HTML parser.
  EXPECT_EQ(ScriptStringEscape("a'b\"c\\d<e>&\n"), "a\\x27b\\x22c\\x5Cd\\x3Ce\\x3E\\x26\\x0A");
  // The three UTF-8 bytes E2 80 A8 are U+2028, a separator that JavaScript counts as a line end;
  // they become one escape, not three.
  EXPECT_EQ(ScriptStringEscape("x\xE2\x80\xA8y"), "x\\u2028y");
  EXPECT_EQ(HtmlEscape("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

// An address found both among the announced feeds and on the page is listed once, with the
// announced title: "Page RSS" gives way to "Announced".
TEST(RssLinkPage, AnnouncedFeedsComeFirstWhateverTheirAddress) {
  std::string page = BuildRssLinkPage({{"http://a/rss.xml", "Page RSS"}, {"http://a/about", "about"}},
                                      {{"http://a/atom.xml", "Atom <posts>"}, {"http://a/rss.xml", "Announced"}});
  size_t atom = page.find("value=\"http://a/atom.xml\"");
  size_t rss = page.find("value=\"http://a/rss.xml\"");
  ASSERT_NE(atom, std::string::npos);
  ASSERT_NE(rss, std::string::npos);
  EXPECT_LT(atom, rss);
  // The page's own link to an announced feed is not listed a second time.
  EXPECT_EQ(page.find("value=\"http://a/rss.xml\"", rss + 1), std::string::npos);
  EXPECT_NE(page.find(">Announced</a>"), std::string::npos);
  EXPECT_EQ(page.find("Page RSS"), std::string::npos);
  EXPECT_NE(page.find("Atom &lt;posts&gt;"), std::string::npos);
  EXPECT_EQ(page.find("about"), std::string::npos);
  // Announced feeds alone make a page.
  EXPECT_NE(BuildRssLinkPage({}, {{"http://a/feed", ""}}), "");
  EXPECT_EQ(BuildRssLinkPage({{"http://a/x", "x"}}, {}), "");
}
