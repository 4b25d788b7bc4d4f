/*
 * Makes a copy of a feed file that a stylesheet can show as one page. The copy names the
 * stylesheet it was given in place of the file's own, has its item descriptions scrubbed and their
 * relative addresses completed, and is written as UTF-8. MakeWholeFeedCopy hands back the bytes,
 * or returns false for a file that is missing or not well formed. The tests parse these bytes
 * again to look at the decoded description, because that text is what ends up as live markup.
 */
#include "core/reader/WholeFeedPage.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/xml/XmlFile.h"

namespace {
// Builds a feed that already names a stylesheet of its own; head is put in front of that
// instruction. The description goes in unescaped, so a caller has to supply valid XML, as CDATA or
// with entities. The title and channel texts hold escaped characters that must come out of the
// copy unchanged.
std::string Feed(const std::string& description, const std::string& head = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + head +
         "<?xml-stylesheet type='text/xsl' href=\"..\\readall.xsl\"?>\n"
         "<rss version=\"2.0\"><channel><title>T &lt;x&gt;</title><description>channel &lt;b&gt;</description>"
         "<item><title>a &lt; b</title><link>http://example.test/1</link>"
         "<description>" +
         description + "</description></item></channel></rss>";
}

// The description of the copy's first item, as the stylesheet writes it out.
std::string CopiedDescription(const std::string& bytes) {
  // Parsing undoes entities and CDATA, so the result is the same text however the copy happened to
  // store it.
  pugi::xml_document doc;
  std::string encoding, error;
  EXPECT_TRUE(ParseXmlBytes(bytes, doc, encoding, error)) << error;
  return NodeText(doc.child("rss").child("channel").child("item").child("description"));
}
}  // namespace

// Descriptions are written out unescaped by the stylesheet: whatever they
// carry must be scrubbed as an item page is.
TEST(WholeFeedPage, DescriptionsAreScrubbed) {
  // In the "script address" row the reference &#x61; sits inside CDATA, so the XML parser leaves
  // it as it is, and the scrubber has to decode it to "a" to recognise javascript:.
  struct Case {
    const char* name;
    std::string description;  // as stored in the feed file
    std::string kept;         // must remain
    // Pieces that must not occur anywhere in the copied description; "frame" also covers iframe
    // and frameset.
    std::vector<std::string> gone;
  } cases[] = {
      {"script in CDATA", "<![CDATA[<p>text</p><script>alert(1)</script>]]>", "<p>text</p>", {"<script", "alert"}},
      {"escaped script", "&lt;b&gt;bold&lt;/b&gt;&lt;script&gt;x()&lt;/script&gt;", "<b>bold</b>", {"<script"}},
      {"refresh",
       "<![CDATA[<meta http-equiv=\"refresh\" content=\"0;url=http://127.0.0.1:9/moved\">stay]]>",
       "stay",
       {"refresh", "moved"}},
      {"handler",
       "<![CDATA[<img src=\"http://127.0.0.1:9/p.png\" onerror=\"x()\" onload='y()'>]]>",
       "src=\"http://127.0.0.1:9/p.png\"",
       {"onerror", "onload"}},
      {"frames",
       "<![CDATA[<iframe src=\"file:///etc/passwd\"></iframe><frameset><frame src=x></frameset>ok]]>",
       "ok",
       {"iframe", "frame", "passwd"}},
      {"script address", "<![CDATA[<a href=\" jav&#x61;script:x()\">l</a>]]>", ">l</a>", {"script:"}},
      {"object and embed", "<![CDATA[<object data=x></object><embed src=y>z]]>", "z", {"<object", "<embed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    std::string path = home.data() + "feeds/f.xml";
    WriteAll(path, Feed(c.description));
    std::string bytes, error;
    ASSERT_TRUE(MakeWholeFeedCopy(path, "file:///x/readall.xsl", bytes, error)) << error;
    EXPECT_TRUE(StrictlyWellFormed(bytes));
    // The raw bytes could hold a tag as "&lt;script", which a plain search would miss; the decoded
    // text cannot hide it.
    std::string d = CopiedDescription(bytes);
    EXPECT_NE(d.find(c.kept), std::string::npos) << d;
    for (const std::string& g : c.gone) EXPECT_EQ(d.find(g), std::string::npos) << g << " in " << d;
  }
}

TEST(WholeFeedPage, NamesOnlyTheGivenStylesheetAndKeepsTheRest) {
  TempHome home;
  std::string path = home.data() + "feeds/f.xml";
  // The file now names two stylesheets, the extra one here and the relative one from Feed, and
  // neither may survive in the copy.
  WriteAll(path, Feed("plain", "<?xml-stylesheet type=\"text/xsl\" href=\"http://127.0.0.1:9/evil.xsl\"?>\n"));
  std::string bytes, error;
  // The quote in the path has to become %22, or it would end the href value early.
  ASSERT_TRUE(MakeWholeFeedCopy(path, "file:///data/read\"all.xsl", bytes, error)) << error;
  EXPECT_EQ(bytes.find("evil.xsl"), std::string::npos);
  EXPECT_EQ(bytes.find("..\\readall.xsl"), std::string::npos);
  EXPECT_NE(bytes.find("<?xml-stylesheet type=\"text/xsl\" href=\"file:///data/read%22all.xsl\"?>"), std::string::npos)
      << bytes;
  // Titles and the channel's own texts stay as they are (the stylesheet escapes them).
  EXPECT_NE(bytes.find("<title>a &lt; b</title>"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("channel &lt;b&gt;"), std::string::npos);
  EXPECT_EQ(CopiedDescription(bytes), "plain");
}

TEST(WholeFeedPage, OtherEncodingsAndBrokenFiles) {
  TempHome home;
  std::string path = home.data() + "feeds/g.xml";
  // GBK bytes of 新闻 in the description.
  WriteAll(path,
           "<?xml version=\"1.0\" encoding=\"GBK\"?><rss version=\"2.0\"><channel><title>t</title>"
           "<item><title>i</title><description>\xD0\xC2\xCE\xC5</description></item></channel></rss>");
  std::string bytes, error;
  ASSERT_TRUE(MakeWholeFeedCopy(path, "file:///r.xsl", bytes, error)) << error;
  EXPECT_EQ(CopiedDescription(bytes), "新闻");
  // The declaration has to change with the bytes: the text is UTF-8 now, and a reader told GBK
  // would decode it wrongly.
  EXPECT_NE(bytes.find("encoding=\"utf-8\""), std::string::npos);
  WriteAll(path, "<rss><channel><item>");
  EXPECT_FALSE(MakeWholeFeedCopy(path, "file:///r.xsl", bytes, error));
  EXPECT_FALSE(MakeWholeFeedCopy(home.data() + "feeds/missing.xml", "file:///r.xsl", bytes, error));
}

// The copy is shown from a local file: relative addresses in a description are
// read against the item's link, else the channel's, when that is a web address.
TEST(WholeFeedPage, RelativeAddressesAreReadAgainstTheItemOrChannelLink) {
  // "../p.png" read against /a/b/c.html drops c.html, goes up from /a/b/ to /a/ and gives
  // /a/p.png. An address starting with "//" takes just the scheme of the link, and each srcset
  // candidate is completed separately with its 1x or 2x kept. A completed value stands in double
  // quotes, which is why a quote inside it turns into &quot;.
  struct Case {
    const char* name;
    std::string itemLink, channelLink, html;
    std::string kept;  // must be in the copied description
  } cases[] = {
      {"file in the item's folder", "http://s.test/news/story.html", "", R"(<img src="pic.png">)",
       R"(src="http://s.test/news/pic.png")"},
      {"site root", "http://s.test/news/story.html", "", R"(<img src='/img/a.png'>)",
       R"(src="http://s.test/img/a.png")"},
      {"unquoted, up a folder", "https://s.test/a/b/c.html", "", "<img src=../p.png>",
       R"(src="https://s.test/a/p.png")"},
      {"scheme-relative", "https://s.test/x", "", R"(<img src="//cdn.test/p.png">)", R"(src="https://cdn.test/p.png")"},
      {"link and srcset", "http://s.test/n/s", "", R"(<a href="more.html">m</a><img srcset="a.png 1x, /b.png 2x">)",
       R"(href="http://s.test/n/more.html">m</a><img srcset="http://s.test/n/a.png 1x, http://s.test/b.png 2x")"},
      {"channel link when the item has none", "", "http://c.test/blog/", R"(<img src="p.png">)",
       R"(src="http://c.test/blog/p.png")"},
      {"channel link when the item's is no web address", "file:///etc/passwd", "http://c.test/", R"(<img src="p.png">)",
       R"(src="http://c.test/p.png")"},
      {"absolute addresses stay as written", "http://s.test/", "",
       R"(<img src="HTTP://o.test/P.png"><img src="data:image/png;base64,AA">)",
       R"(src="HTTP://o.test/P.png"><img src="data:image/png;base64,AA")"},
      {"no web address to read against", "file:///etc/", "", R"(<img src="p.png">)", R"(src="p.png")"},
      {"a quote in a single-quoted address", "http://s.test/", "", R"(<img src='a"b.png'>)",
       R"(src="http://s.test/a&quot;b.png")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    std::string path = home.data() + "feeds/f.xml";
    // An empty link leaves the whole element out, so these rows test a feed without one, not one
    // with a blank link.
    std::string channelLink = c.channelLink.empty() ? "" : "<link>" + c.channelLink + "</link>";
    std::string itemLink = c.itemLink.empty() ? "" : "<link>" + c.itemLink + "</link>";
    WriteAll(path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel><title>T</title>" +
                       channelLink + "<item><title>i</title>" + itemLink + "<description><![CDATA[" + c.html +
                       "]]></description></item></channel></rss>");
    std::string bytes, error;
    ASSERT_TRUE(MakeWholeFeedCopy(path, "file:///x/readall.xsl", bytes, error)) << error;
    std::string copied = CopiedDescription(bytes);
    EXPECT_NE(copied.find(c.kept), std::string::npos) << copied;
  }
}
