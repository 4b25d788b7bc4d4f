#include "core/desktop/LocalFeedAddress.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {
struct Case {
  const char* name;
  const char* bytes;
  const char* address;  // "" when the file must be refused
};

const Case Cases[] = {
    {"rss with atom self link",
     "<?xml version='1.0'?><rss version='2.0' xmlns:atom='http://www.w3.org/2005/Atom'><channel>"
     "<link>http://site.example/</link><atom:link rel='self' href=' https://site.example/feed.xml '/>"
     "</channel></rss>",
     "https://site.example/feed.xml"},
    {"self link under another prefix wins over the site",
     "<rss xmlns:a10='http://www.w3.org/2005/Atom'><channel><link>http://site.example/</link>"
     "<a10:link rel='alternate' href='http://site.example/other'/><a10:link rel='self' href='http://s.example/r'/>"
     "</channel></rss>",
     "http://s.example/r"},
    {"rss without self link falls back to the site",
     "<rss><channel><title>t</title><link>\n http://site.example/blog \n</link></channel></rss>",
     "http://site.example/blog"},
    {"atom feed",
     "<feed xmlns='http://www.w3.org/2005/Atom'><link href='http://a.example/'/>"
     "<link rel='self' href='http://a.example/atom'/></feed>",
     "http://a.example/atom"},
    {"atom feed without self link", "<feed xmlns='http://www.w3.org/2005/Atom'><link href='http://a.example/'/></feed>",
     ""},
    {"rss 1.0 channel about",
     "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' xmlns='http://purl.org/rss/1.0/'>"
     "<channel rdf:about='http://r.example/index.rdf'><link>http://r.example/</link></channel></rdf:RDF>",
     "http://r.example/index.rdf"},
    {"self link to a local file is no web address",
     "<rss><channel><atom:link xmlns:atom='http://www.w3.org/2005/Atom' rel='self' href='file:///etc/passwd'/>"
     "<link>javascript:alert(1)</link></channel></rss>",
     ""},
    {"not a feed", "<html><body>hi</body></html>", ""},
    {"not XML", "hello", ""},
};
}  // namespace

TEST(LocalFeedAddress, ReadsTheFeedsOwnAddressOrRefuses) {
  TempHome home;
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    std::string file = home.path() + "feed.xml";
    WriteAll(file, c.bytes);
    std::string error;
    EXPECT_EQ(LocalFeedAddress(file, &error), c.address);
    EXPECT_EQ(error.empty(), *c.address != 0) << error;
  }
  std::string error;
  EXPECT_EQ(LocalFeedAddress(home.path() + "missing.xml", &error), "");
  EXPECT_FALSE(error.empty());
}
