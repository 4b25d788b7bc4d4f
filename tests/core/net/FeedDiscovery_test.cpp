#include "core/net/FeedDiscovery.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/base/Encoding.h"

TEST(FeedDiscovery, FindsAnnouncedFeedsInPageOrder) {
  std::string page = ReadAll(FixturePath("formats/discovery-page.html"));
  EXPECT_TRUE(LooksLikeHtml(page));
  std::vector<DiscoveredFeed> f = FindFeedLinks(page, "https://www.example.com/blog/index.html");
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0].url, "https://www.example.com/feeds/posts.rss");
  EXPECT_EQ(f[0].title, "Posts (RSS)");
  EXPECT_EQ(f[0].type, "application/rss+xml");
  EXPECT_EQ(f[1].url, "https://www.example.com/blog/feeds/all.atom?x=1&y=2");
  EXPECT_EQ(f[1].title, "Posts & comments (Atom)");
  EXPECT_EQ(f[1].type, "application/atom+xml");
  EXPECT_EQ(f[2].url, "https://cdn.example.net/feed.json");
  EXPECT_EQ(f[3].url, "https://rdf.example.org/index.rdf");
  EXPECT_EQ(f[4].url, "https://www.example.com/late.xml");
}

TEST(FeedDiscovery, BaseElementAndPageCharset) {
  std::string utf8 =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
      "<link rel=\"alternate\" type=\"application/rss+xml\" title=\"新闻\" href=\"rss.xml\">"
      "<base href=\"http://cdn.example.cn/site/\"></head></html>";
  std::string gb;
  ASSERT_TRUE(FromUtf8Plain(utf8, "GB2312", gb));
  std::vector<DiscoveredFeed> f = FindFeedLinks(gb, "http://www.example.cn/");
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].url, "http://cdn.example.cn/site/rss.xml");
  EXPECT_EQ(f[0].title, "新闻");
}

TEST(FeedDiscovery, NothingAnnounced) {
  const char* pages[] = {
      "<html><head><title>x</title><link rel=\"stylesheet\" href=\"a.css\"></head></html>",
      "<html><script>var s = '<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/x\">';</script></html>",
      "<link rel=\"alternate\" type=\"application/rss+xml\">",  // no address
      "<link rel=\"alternate\" type=\"application/rss+xml\" href=\"/unterminated",
      "",
  };
  for (const char* p : pages) EXPECT_TRUE(FindFeedLinks(p, "http://h/").empty()) << p;
  EXPECT_FALSE(LooksLikeHtml("<?xml version=\"1.0\"?><rss version=\"2.0\"/>"));
}

TEST(FeedDiscovery, AnnouncesFeedByRelAndType) {
  struct Case {
    const char* rel;
    const char* type;
    bool feed;
  } cases[] = {
      {"alternate", "application/rss+xml", true},   {"Alternate home", " Application/Atom+XML; charset=utf-8", true},
      {"alternate", "application/feed+json", true}, {"alternate", "text/html", false},
      {"alternates", "application/rss+xml", false}, {"stylesheet", "application/rss+xml", false},
      {"", "application/atom+xml", false},
  };
  for (const Case& c : cases) EXPECT_EQ(AnnouncesFeed(c.rel, c.type), c.feed) << c.rel << " / " << c.type;
}
