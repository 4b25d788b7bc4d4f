#include "core/reader/WholeFeedPage.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/xml/XmlFile.h"

namespace {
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
  pugi::xml_document doc;
  std::string encoding, error;
  EXPECT_TRUE(ParseXmlBytes(bytes, doc, encoding, error)) << error;
  return NodeText(doc.child("rss").child("channel").child("item").child("description"));
}
}  // namespace

// Descriptions are written out unescaped by the stylesheet: whatever they
// carry must be scrubbed as an item page is.
TEST(WholeFeedPage, DescriptionsAreScrubbed) {
  struct Case {
    const char* name;
    std::string description;  // as stored in the feed file
    std::string kept;         // must remain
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
    std::string d = CopiedDescription(bytes);
    EXPECT_NE(d.find(c.kept), std::string::npos) << d;
    for (const std::string& g : c.gone) EXPECT_EQ(d.find(g), std::string::npos) << g << " in " << d;
  }
}

TEST(WholeFeedPage, NamesOnlyTheGivenStylesheetAndKeepsTheRest) {
  TempHome home;
  std::string path = home.data() + "feeds/f.xml";
  WriteAll(path, Feed("plain", "<?xml-stylesheet type=\"text/xsl\" href=\"http://127.0.0.1:9/evil.xsl\"?>\n"));
  std::string bytes, error;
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
  EXPECT_NE(bytes.find("encoding=\"utf-8\""), std::string::npos);
  WriteAll(path, "<rss><channel><item>");
  EXPECT_FALSE(MakeWholeFeedCopy(path, "file:///r.xsl", bytes, error));
  EXPECT_FALSE(MakeWholeFeedCopy(home.data() + "feeds/missing.xml", "file:///r.xsl", bytes, error));
}
