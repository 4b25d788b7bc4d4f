// Conversion of Atom, RDF, RSS 0.9x and JSON feeds into the stored RSS 2.0 form.
#include "core/formats/FeedFormats.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "core/base/Encoding.h"
#include "core/base/FileIo.h"
#include "core/xml/XmlFile.h"

namespace {

std::string Fixture(const std::string& name) { return ReadAll(FixturePath("formats/" + name)); }

// The converted document, read the way every reader of stored feeds does.
struct Stored {
  pugi::xml_document doc;
  std::string encoding;
  // These nodes are handles into doc and are valid only while this object lives.
  pugi::xml_node channel;
  std::vector<pugi::xml_node> items;
};

// Parses the converted bytes and collects the nodes the tests look at. It returns void and fills a
// parameter because the ASSERT macros need a void function. A failed ASSERT leaves only this
// function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
void Load(const FeedConversion& c, Stored& s) {
  ASSERT_TRUE(c.converted);
  std::string error;
  ASSERT_TRUE(ParseXmlBytes(c.bytes, s.doc, s.encoding, error)) << error << "\n" << c.bytes;
  pugi::xml_node rss = s.doc.document_element();
  ASSERT_STREQ(rss.name(), "rss");
  ASSERT_STREQ(rss.attribute("version").value(), "2.0");
  // Taken by position, not by name, so that a comment or other node written ahead of the channel
  // fails the next check.
  s.channel = rss.first_child();
  ASSERT_STREQ(s.channel.name(), "channel") << "the channel must be the root's first child node";
  // Only direct children of the channel count, in document order; an item left beside the channel
  // would be missing here.
  for (pugi::xml_node i = s.channel.child("item"); i; i = i.next_sibling("item")) s.items.push_back(i);
}

// Reads the first child of that name; later ones with the same name are not looked at.
std::string Text(pugi::xml_node parent, const char* name) { return NodeText(parent.child(name)); }

}  // namespace

// The kind follows from the content alone, since no file name or content type is passed in.
// Namespaces decide for Atom, whatever the prefix, and an rss root without a version counts as
// 2.0. Input that does not parse to its end is Unknown even if its start looks like a feed. JSON
// needs the jsonfeed.org version address, not just a version and items.
TEST(FeedFormats, DetectsEachKind) {
  const std::pair<std::string, FeedKind> cases[] = {
      {Fixture("atom10-xmlbase.xml"), FeedKind::Atom10},
      {Fixture("atom10-latin1.xml"), FeedKind::Atom10},
      {Fixture("atom03-big5.xml"), FeedKind::Atom03},
      {Fixture("rss10-gb2312.xml"), FeedKind::Rss10},
      {Fixture("rss090-rdf.xml"), FeedKind::Rss09},
      {Fixture("rss091-latin1.xml"), FeedKind::Rss09},
      {Fixture("jsonfeed-1.1.json"), FeedKind::JsonFeed},
      {Fixture("jsonfeed-1.0.json"), FeedKind::JsonFeed},
      {"<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>x</title></channel></rss>", FeedKind::Rss20},
      {"<rss><channel/></rss>", FeedKind::Rss20},
      {"<?xml version='1.0'?><!-- c --><!DOCTYPE rss [<!ENTITY x 'y'>]>\n<rss version='0.92'><channel/></rss>",
       FeedKind::Rss09},
      {"<feed xmlns='http://www.w3.org/2005/Atom'><title>t</title>", FeedKind::Unknown},  // malformed
      {"<atom:feed xmlns:atom='http://www.w3.org/2005/Atom'><atom:title>t</atom:title></atom:feed>", FeedKind::Atom10},
      {"<feed xmlns='http://example.com/other'/>", FeedKind::Unknown},
      {Fixture("discovery-page.html"), FeedKind::Unknown},
      {"{\"version\": \"1.0\", \"items\": []}", FeedKind::Unknown},
      {"{\"version\": \"https://jsonfeed.org/version/1\", \"items\": [", FeedKind::Unknown},
      {"", FeedKind::Unknown},
  };
  // The message shows only the first 120 bytes, as the fixtures are whole files.
  for (const auto& c : cases) EXPECT_EQ(DetectFeedKind(c.first), c.second) << c.first.substr(0, 120);
}

// Empty bytes mean there is nothing to write, so a caller must test converted before using them
// and otherwise keep its own input.
TEST(FeedFormats, Rss20IsLeftAlone) {
  FeedConversion c = ConvertFeedToRss20("<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel/></rss>");
  EXPECT_EQ(c.kind, FeedKind::Rss20);
  EXPECT_FALSE(c.converted);
  EXPECT_TRUE(c.bytes.empty());
}

// Covers the channel and three entries that differ in their links, text types and dates. The feed
// address is passed as the outermost base, which the xml:base values in the document refine.
TEST(FeedFormats, Atom10WithXmlBase) {
  FeedConversion c = ConvertFeedToRss20(Fixture("atom10-xmlbase.xml"), "http://example.org/feeds/main.atom");
  EXPECT_EQ(c.kind, FeedKind::Atom10);
  Stored s;
  ASSERT_NO_FATAL_FAILURE(Load(c, s));
  EXPECT_EQ(s.encoding, "utf-8");
  EXPECT_EQ(Text(s.channel, "title"), "Caf\xC3\xA9 Notes");
  EXPECT_EQ(Text(s.channel, "link"), "http://example.org/blog/");
  EXPECT_EQ(Text(s.channel, "description"), "Short notes & longer essays");
  EXPECT_EQ(Text(s.channel, "lastBuildDate"), "Tue, 05 Mar 2024 09:30:00 +0100");
  EXPECT_EQ(Text(s.channel, "language"), "en-GB");
  EXPECT_EQ(Text(s.channel, "generator"), "ExampleGen");
  ASSERT_EQ(s.items.size(), 3u);
  // The converter's own count has to agree with the items really written.
  EXPECT_EQ(c.items, 3);

  pugi::xml_node a = s.items[0];
  EXPECT_EQ(Text(a, "title"), "Release 2.0 & more");
  EXPECT_EQ(Text(a, "link"), "http://example.org/archive/posts/2");
  // A description is HTML, so its ampersands stay escaped after the XML is read, whereas the title
  // above is plain text with a bare "&".
  EXPECT_EQ(Text(a, "description"),
            "<p>Hello <b>world</b> &amp; friends</p><br /><a href=\"http://example.org/x?a=1&amp;b=2\">link</a>");
  EXPECT_EQ(Text(a, "author"), "Ann Author");
  EXPECT_EQ(Text(a, "pubDate"), "Mon, 04 Mar 2024 23:15:00 -0500");  // published wins over updated
  EXPECT_EQ(Text(a, "guid"), "tag:example.org,2024:post-2");
  // RSS takes a guid for a web address unless told otherwise, and a tag: id cannot be opened.
  EXPECT_STREQ(a.child("guid").attribute("isPermaLink").value(), "false");
  EXPECT_EQ(Text(a, "category"), "releases");
  EXPECT_STREQ(a.child("enclosure").attribute("url").value(), "http://example.org/archive/media/ep2.mp3");
  EXPECT_STREQ(a.child("enclosure").attribute("length").value(), "12345");
  EXPECT_STREQ(a.child("enclosure").attribute("type").value(), "audio/mpeg");

  pugi::xml_node b = s.items[1];
  EXPECT_EQ(Text(b, "title"), "Styled title");
  EXPECT_EQ(Text(b, "link"), "http://other.example.net/story");
  EXPECT_EQ(Text(b, "description"), "a &lt; b &amp; c");  // text summary shown as text
  EXPECT_EQ(Text(b, "author"), "Blog Team");              // the feed's author
  EXPECT_EQ(Text(b, "pubDate"), "Mon, 04 Mar 2024 08:00:00 GMT");
  // A missing child is a null node, which tests false, so these two check that the element is
  // absent and not merely empty.
  EXPECT_FALSE(b.child("enclosure"));
  EXPECT_FALSE(b.child("category"));

  pugi::xml_node d = s.items[2];
  EXPECT_EQ(Text(d, "title"), "Plain ]]&gt; title");            // "]]>" cannot stand in a CDATA section
  EXPECT_EQ(Text(d, "link"), "http://example.org/paper.html");  // the HTML alternate
  EXPECT_EQ(Text(d, "description"), "<p>An <i>escaped</i> body</p>");
  EXPECT_EQ(Text(d, "pubDate"), "Thu, 29 Feb 2024 00:00:00 GMT");
}

// Looks at the raw bytes, because a parsed document no longer shows whether a text was escaped or
// stood in a CDATA section.
TEST(FeedFormats, StoredTextsSitInCdataSoTheStoredLayoutKeepsThemAsWritten) {
  FeedConversion c = ConvertFeedToRss20(Fixture("atom10-xmlbase.xml"), "");
  ASSERT_TRUE(c.converted);
  EXPECT_NE(c.bytes.find("<title><![CDATA[Release 2.0 & more]]></title>"), std::string::npos) << c.bytes;
  // "]]>" would close the section early, so its last character is written as "&gt;". Inside CDATA
  // that is not decoded, which is why the title reads back as "Plain ]]&gt; title" in the test
  // above.
  EXPECT_NE(c.bytes.find("<![CDATA[Plain ]]&gt; title]]>"), std::string::npos);
  // Dates and ids are plain text.
  EXPECT_NE(c.bytes.find("<pubDate>Mon, 04 Mar 2024 23:15:00 -0500</pubDate>"), std::string::npos);
  // More than two lines, no prefixes left for the normaliser to strip.
  EXPECT_GT(std::count(c.bytes.begin(), c.bytes.end(), '\n'), 10);
  EXPECT_EQ(c.bytes.find("xmlns"), std::string::npos);
}

// Without an address the first link has no base and stays "rel/1". The second has its entry's
// xml:base, where "../2" climbs out of /dir/ to give /2. Given the feed address, "rel/1" replaces
// the last path part, atom.xml, and becomes /feeds/rel/1.
TEST(FeedFormats, WithoutTheFeedAddressRelativeLinksResolveAgainstXmlBaseOnly) {
  FeedConversion c = ConvertFeedToRss20(
      "<feed xmlns='http://www.w3.org/2005/Atom'><title>t</title><updated>2024-01-01T00:00:00Z</updated>"
      "<entry><title>e</title><link href='rel/1'/></entry>"
      "<entry xml:base='http://b.example/dir/'><title>f</title><link href='../2'/></entry></feed>",
      "");
  Stored s;
  ASSERT_NO_FATAL_FAILURE(Load(c, s));
  ASSERT_EQ(s.items.size(), 2u);
  EXPECT_EQ(Text(s.items[0], "link"), "rel/1");
  EXPECT_EQ(Text(s.items[1], "link"), "http://b.example/2");
  FeedConversion withUrl = ConvertFeedToRss20(
      "<feed xmlns='http://www.w3.org/2005/Atom'><title>t</title><entry><title>e</title><link href='rel/1'/></entry>"
      "</feed>",
      "https://site.example/feeds/atom.xml");
  Stored s2;
  ASSERT_NO_FATAL_FAILURE(Load(withUrl, s2));
  EXPECT_EQ(Text(s2.items[0], "link"), "https://site.example/feeds/rel/1");
}

// The output stays in Big5, so the declaration and the bytes have to agree. Text returns UTF-8
// whatever the file's encoding, hence the separate checks on the raw bytes.
TEST(FeedFormats, Atom03InBig5KeepsItsEncoding) {
  std::string in = Fixture("atom03-big5.xml");
  FeedConversion c = ConvertFeedToRss20(in, "http://diary.example.com.tw/atom.xml");
  EXPECT_EQ(c.kind, FeedKind::Atom03);
  Stored s;
  ASSERT_NO_FATAL_FAILURE(Load(c, s));
  EXPECT_EQ(s.encoding, "BIG5");
  // rfind with position 0 can match only at the start, so this tests that the file begins with the
  // declaration.
  EXPECT_EQ(c.bytes.rfind("<?xml version=\"1.0\" encoding=\"BIG5\"?>", 0), 0u);
  // The Chinese title is stored as Big5 bytes, not as character references.
  std::string big5Title;
  ASSERT_TRUE(FromUtf8("旅行日記", "BIG5", big5Title));
  EXPECT_NE(c.bytes.find(big5Title), std::string::npos);
  // Big5 can hold every character of this fixture, so no numeric reference may appear anywhere.
  EXPECT_EQ(c.bytes.find("&#"), std::string::npos);
  EXPECT_EQ(Text(s.channel, "title"), "旅行日記 & 照片");
  EXPECT_EQ(Text(s.channel, "description"), "每天的小事");
  EXPECT_EQ(Text(s.channel, "link"), "http://diary.example.com.tw");
  EXPECT_EQ(Text(s.channel, "lastBuildDate"), "Fri, 21 Oct 2005 00:12:34 GMT");
  ASSERT_EQ(s.items.size(), 2u);
  EXPECT_EQ(Text(s.items[0], "title"), "第一篇：台北");
  EXPECT_EQ(Text(s.items[0], "link"), "http://diary.example.com.tw/2005/10/entry-one.html");
  EXPECT_EQ(Text(s.items[0], "author"), "小明");
  // The written offset is kept; the item list later shows this same time as 09:06 in UTC.
  EXPECT_EQ(Text(s.items[0], "pubDate"), "Thu, 20 Oct 2005 17:06:00 +0800");  // issued
  EXPECT_EQ(Text(s.items[0], "description"), "今天去了<b>台北</b>。<img src=\"http://photos.example.com/1.jpg\" />");
  EXPECT_EQ(Text(s.items[1], "description"), "<p>下雨了。</p>");
  EXPECT_EQ(Text(s.items[1], "guid"), "tag:example.com,1999:blog-81890.post-2");
}

// A numeric reference is not decoded inside CDATA, and closing the section around it would split
// the text into several nodes. A title therefore gets a plain apostrophe for the curly one, while
// HTML can keep the reference for the page to decode.
TEST(FeedFormats, CharactersTheEncodingCannotHoldDoNotSplitStoredTexts) {
  FeedConversion c = ConvertFeedToRss20(Fixture("atom10-latin1.xml"), "");
  Stored s;
  ASSERT_NO_FATAL_FAILURE(Load(c, s));
  EXPECT_EQ(s.encoding, "iso-8859-1");
  ASSERT_EQ(s.items.size(), 1u);
  // One text node each: a plain text gets the nearest character, HTML a reference the page shows.
  EXPECT_EQ(Text(s.items[0], "title"), "It's \xC3\xA9t\xC3\xA9 again");
  // The accented letters exist in Latin-1 and stay characters. The curly apostrophe, the dash and
  // the Chinese character do not, and remain as the literal references &#8217;, &#8212; and
  // &#20013;.
  EXPECT_EQ(Text(s.items[0], "description"), "<p>L&#8217;\xC3\xA9t\xC3\xA9 &#8212; d\xC3\xA9j\xC3\xA0 &#20013;</p>");
  EXPECT_EQ(Text(s.items[0], "author"), "Zo\xC3\xAB");
  EXPECT_EQ(Text(s.channel, "title"), "Caf\xC3\xA9 du Monde");
}

// RSS 1.0 puts its items beside the channel, where the readers of stored feeds would not find
// them.
TEST(FeedFormats, Rss10ItemsMoveIntoTheChannel) {
  FeedConversion c = ConvertFeedToRss20(Fixture("rss10-gb2312.xml"), "");
  EXPECT_EQ(c.kind, FeedKind::Rss10);
  Stored s;
  ASSERT_NO_FATAL_FAILURE(Load(c, s));
  EXPECT_EQ(s.encoding, "gb2312");
  EXPECT_EQ(Text(s.channel, "title"), "技术博客");
  EXPECT_EQ(Text(s.channel, "language"), "zh-cn");
  EXPECT_EQ(Text(s.channel, "lastBuildDate"), "Tue, 02 May 2006 10:20:30 +0800");
  EXPECT_FALSE(s.channel.child("items")) << "the rdf:Seq table of contents is not an item";
  ASSERT_EQ(s.items.size(), 2u);
  // The items have to be moved, not copied, so none may remain directly under the root.
  EXPECT_FALSE(s.doc.document_element().child("item"));
  EXPECT_EQ(Text(s.items[0], "title"), "第二篇：编码");
  EXPECT_EQ(Text(s.items[0], "description"), "<p>全文：<b>编码</b>问题</p>");  // content:encoded first
  EXPECT_EQ(Text(s.items[0], "author"), "张三");
  EXPECT_EQ(Text(s.items[0], "category"), "软件");
  EXPECT_EQ(Text(s.items[0], "guid"), "http://blog.example.cn/archives/2.html");
  EXPECT_EQ(Text(s.items[1], "description"), "<p>只有摘要</p>");
  EXPECT_EQ(Text(s.items[1], "pubDate"), "Mon, 01 May 2006 00:00:00 GMT");
}

TEST(FeedFormats, Rss10ItemsInsideTheChannelAndChannelWithoutDate) {
  // One item stands inside the channel, two beside it; all three must come out, the inner one
  // first. The last has no date and must not disturb the choice of the latest: 03:04:05 +0200 on 3
  // January is 01:04:05 UTC, still later than the inner item's 2 January.
  FeedConversion c = ConvertFeedToRss20(
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' xmlns='http://purl.org/rss/1.0/' "
      "xmlns:dc='http://purl.org/dc/elements/1.1/'><channel rdf:about='x'><title>C</title>"
      "<item rdf:about='http://i/1'><title>inner</title><dc:date>2020-01-02T03:04:05Z</dc:date></item></channel>"
      "<item rdf:about='http://i/2'><title>outer</title><dc:date>2020-01-03T03:04:05+02:00</dc:date></item>"
      "<item rdf:about='http://i/3'><title>undated</title></item></rdf:RDF>",
      "");
  Stored s;
  ASSERT_NO_FATAL_FAILURE(Load(c, s));
  ASSERT_EQ(s.items.size(), 3u);
  EXPECT_EQ(Text(s.items[0], "title"), "inner");
  EXPECT_EQ(Text(s.items[1], "link"), "http://i/2");  // rdf:about stands in for a missing link
  // No channel date: the latest item's date keeps unchanged downloads recognisable.
  EXPECT_EQ(Text(s.channel, "lastBuildDate"), "Fri, 03 Jan 2020 03:04:05 +0200");
}

TEST(FeedFormats, Rss090) {
  FeedConversion c = ConvertFeedToRss20(Fixture("rss090-rdf.xml"), "http://ticker.example.de/news/rdf");
  EXPECT_EQ(c.kind, FeedKind::Rss09);
  Stored s;
  ASSERT_NO_FATAL_FAILURE(Load(c, s));
  EXPECT_EQ(Text(s.channel, "title"), "Ticker News");
  ASSERT_EQ(s.items.size(), 2u);
  EXPECT_EQ(Text(s.items[0], "title"), "Größere Speicher für alle");
  EXPECT_EQ(Text(s.items[1], "link"), "http://ticker.example.de/news/meldung/102");
  // The channel gets no image element in the converted form.
  EXPECT_FALSE(s.channel.child("image"));
}

// An rss root already has the right layout, so the input is patched and not rebuilt, and its
// encoding and white space stay as they were.
TEST(FeedFormats, Rss091OnlyChangesItsVersion) {
  std::string in = Fixture("rss091-latin1.xml");
  FeedConversion c = ConvertFeedToRss20(in, "");
  EXPECT_EQ(c.kind, FeedKind::Rss09);
  ASSERT_TRUE(c.converted);
  std::string expected = in;
  // The search includes the closing quote and bracket to hit the version attribute and not some
  // other 0.91. Only the four version characters are replaced, which makes the result one byte
  // shorter.
  expected.replace(expected.find("0.91\">"), 4, "2.0");
  EXPECT_EQ(c.bytes, expected);
  EXPECT_EQ(c.items, 2);
  Stored s;
  ASSERT_NO_FATAL_FAILURE(Load(c, s));
  EXPECT_EQ(Text(s.channel, "title"), "Linux-Nachrichten f\xC3\xBCr Entwickler");
}

// JSON has no declared encoding to keep, so the result is UTF-8. The channel and items then pass
// the same checks as the XML formats.
TEST(FeedFormats, JsonFeed11) {
  FeedConversion c = ConvertFeedToRss20(Fixture("jsonfeed-1.1.json"), "");
  EXPECT_EQ(c.kind, FeedKind::JsonFeed);
  Stored s;
  ASSERT_NO_FATAL_FAILURE(Load(c, s));
  EXPECT_EQ(s.encoding, "utf-8");
  EXPECT_EQ(Text(s.channel, "title"), "Micro & Macro");
  EXPECT_EQ(Text(s.channel, "link"), "https://micro.example.com/");
  EXPECT_EQ(Text(s.channel, "language"), "en-US");
  // The latest item date stands for the feed, which has none of its own.
  EXPECT_EQ(Text(s.channel, "lastBuildDate"), "Tue, 05 Mar 2024 10:00:00 -0800");
  ASSERT_EQ(s.items.size(), 2u);
  pugi::xml_node a = s.items[0];
  EXPECT_EQ(Text(a, "title"), "Second post");
  EXPECT_EQ(Text(a, "link"), "https://micro.example.com/2024/03/05/second");
  // The last character takes four bytes in UTF-8 and must come through whole.
  EXPECT_EQ(Text(a, "description"), "<p>Hello, <em>world</em> \xF0\x9F\x98\x80</p>");
  EXPECT_EQ(Text(a, "author"), "Writer One");
  EXPECT_EQ(Text(a, "category"), "greetings");
  EXPECT_STREQ(a.child("enclosure").attribute("length").value(), "4096");
  EXPECT_STREQ(a.child("enclosure").attribute("type").value(), "audio/mpeg");
  pugi::xml_node b = s.items[1];
  // An item without a title gets one made from its text, cut short and ended with three dots, so
  // that its row in the list is not blank.
  EXPECT_EQ(Text(b, "title"), "A status update without a title, long enough to be shortened...");
  EXPECT_EQ(Text(b, "link"), "https://elsewhere.example.org/article");
  EXPECT_EQ(Text(b, "guid"), "1");
  EXPECT_EQ(Text(b, "author"), "Feed Author");
  EXPECT_EQ(Text(b, "pubDate"), "Mon, 04 Mar 2024 09:00:00 GMT");
}

TEST(FeedFormats, JsonFeed10) {
  FeedConversion c = ConvertFeedToRss20(Fixture("jsonfeed-1.0.json"), "");
  Stored s;
  ASSERT_NO_FATAL_FAILURE(Load(c, s));
  ASSERT_EQ(s.items.size(), 1u);
  // The title is plain text and keeps its bare "&" and "<". The description on the next line is
  // shown as HTML, so there a "<" from plain text becomes "&lt;".
  EXPECT_EQ(Text(s.items[0], "title"), "Tom & Jerry <3");
  EXPECT_EQ(Text(s.items[0], "description"), "1 &lt; 2");
  EXPECT_EQ(Text(s.items[0], "author"), "Solo");
  EXPECT_EQ(Text(s.items[0], "pubDate"), "Wed, 17 May 2017 08:02:12 +0200");
}

// JSON escapes can name characters XML cannot carry, and a JSON Feed served
// in another encoding holds bytes that are not UTF-8: the stored file stays
// well-formed for a strict parser, bad bytes shown as U+FFFD.
TEST(FeedFormats, JsonFeedTextsThatXmlCannotCarry) {
  const std::string json =
      "{\"version\": \"https://jsonfeed.org/version/1.1\", \"title\": \"Caf\xE9 \\u0001bell\\u0000\",\n"
      " \"items\": [{\"id\": \"1\\uFFFE\", \"title\": \"M\xFCnchen \xED\xA0\x80 \xC0\xAF end\",\n"
      " \"content_html\": \"<p>\\u001b]]> \xF0\x9F\x98</p>\", \"url\": \"https://example.test/\\u0007a\"}]}";
  FeedConversion c = ConvertFeedToRss20(json, "");
  ASSERT_EQ(c.kind, FeedKind::JsonFeed);
  std::string error;
  // The strict parser checks this because pugixml, used by Load, accepts documents that a strict
  // one refuses.
  EXPECT_TRUE(StrictlyWellFormed(c.bytes, &error)) << error << "\n" << c.bytes;
  Stored s;
  ASSERT_NO_FATAL_FAILURE(Load(c, s));
  const std::string bad = "\xEF\xBF\xBD";
  EXPECT_EQ(Text(s.channel, "title"), "Caf" + bad + " bell" + bad);  // NUL too
  ASSERT_EQ(s.items.size(), 1u);
  // The stray byte in the first word gives one U+FFFD, the three-byte surrogate also one, and the
  // overlong pair one for each byte.
  EXPECT_EQ(Text(s.items[0], "title"), "M" + bad + "nchen " + bad + " " + bad + bad + " end");
  // U+FFFE is dropped without a replacement, as are the escape character in the description and
  // the bell in the link.
  EXPECT_EQ(Text(s.items[0], "guid"), "1");
  EXPECT_EQ(Text(s.items[0], "description"), "<p>]]&gt; " + bad + "</p>");
  EXPECT_EQ(Text(s.items[0], "link"), "https://example.test/a");
}

// The source declares UTF-16, so the declaration has to change along with the bytes; left as it
// was, it would contradict the UTF-8 text.
TEST(FeedFormats, Utf16AtomIsStoredAsUtf8) {
  std::string utf8 =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Wide "
      "\xE2\x82\xAC</title><entry><title>One</title></entry></feed>";
  std::string wide;
  ASSERT_TRUE(FromUtf8Plain(utf8, "UTF-16", wide));  // with a byte-order mark
  FeedConversion c = ConvertFeedToRss20(wide, "");
  EXPECT_EQ(c.kind, FeedKind::Atom10);
  Stored s;
  ASSERT_NO_FATAL_FAILURE(Load(c, s));
  EXPECT_EQ(s.encoding, "utf-8");
  EXPECT_EQ(Text(s.channel, "title"), "Wide \xE2\x82\xAC");
}

// A UTF-16 RSS 0.9x feed is stored as the document re-saved: one nested
// 100,000 levels deep must not come out with a tab a level on every line.
TEST(FeedFormats, DeeplyNestedUtf16Rss091IsStoredWithoutIndentation) {
  std::string utf8 =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?><rss version=\"0.91\"><channel><title>T</title>"
      "<item><title>x</title><description>";
  // With one tab for each level, the opening lines alone would need about 100,000 * 100,000 / 2,
  // or five billion, tabs.
  for (int i = 0; i < 100000; ++i) utf8 += "<b>";
  for (int i = 0; i < 100000; ++i) utf8 += "</b>";
  utf8 += "</description></item></channel></rss>";
  std::string wide;
  ASSERT_TRUE(FromUtf8Plain(utf8, "UTF-16", wide));
  FeedConversion c = ConvertFeedToRss20(wide, "");
  ASSERT_TRUE(c.converted);
  EXPECT_EQ(c.kind, FeedKind::Rss09);
  // The source is about 700,000 bytes as UTF-8, so the limit of twice that leaves room for line
  // breaks but not for indentation.
  EXPECT_LT(c.bytes.size(), 2 * utf8.size());
  EXPECT_NE(c.bytes.find("<rss version=\"2.0\">"), std::string::npos);
}

// The return value tells the kind found, and the file changes only if a conversion took place.
// Atom is rewritten under the same name, while RSS 2.0 must keep its exact bytes.
TEST(FeedFormats, FileIsRewrittenInPlaceOnlyWhenConverted) {
  TempHome home;
  std::string atom = home.data() + "feeds/a.xml_";
  WriteAll(atom, Fixture("atom10-xmlbase.xml"));
  EXPECT_EQ(ConvertFeedFileToRss20(atom, "http://example.org/feeds/main.atom"), FeedKind::Atom10);
  EXPECT_NE(ReadAll(atom).find("<rss version=\"2.0\">"), std::string::npos);

  std::string rss = home.data() + "feeds/b.xml_";
  std::string rssBytes = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>x</title></channel></rss>\n";
  WriteAll(rss, rssBytes);
  EXPECT_EQ(ConvertFeedFileToRss20(rss, ""), FeedKind::Rss20);
  EXPECT_EQ(ReadAll(rss), rssBytes);

  std::string tiny = home.data() + "feeds/c.xml_";
  // An Atom root with nothing in it is reported as Unknown and the file is left as it was.
  WriteAll(tiny, "<feed xmlns='http://www.w3.org/2005/Atom'/>");
  EXPECT_EQ(ConvertFeedFileToRss20(tiny, ""), FeedKind::Unknown);
  EXPECT_EQ(ReadAll(tiny), "<feed xmlns='http://www.w3.org/2005/Atom'/>");
  // A file that does not exist also gives Unknown, so this result alone does not prove that a file
  // was read.
  EXPECT_EQ(ConvertFeedFileToRss20(home.data() + "feeds/missing.xml_", ""), FeedKind::Unknown);
}

// A function that calls itself once for each level would need 100,000 nested calls here.
TEST(FeedFormats, DeeplyNestedContentDoesNotExhaustTheStack) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<b>";
  deep += "x";
  for (int i = 0; i < 100000; ++i) deep += "</b>";
  // The nest stands in both title and content because they are treated differently: an xhtml title
  // is reduced to its text, while xhtml content is written out again as markup.
  std::string feed = "<feed xmlns='http://www.w3.org/2005/Atom'><title>t</title><entry><title type='xhtml'>" + deep +
                     "</title><content type='xhtml'><div xmlns='http://www.w3.org/1999/xhtml'>" + deep +
                     "</div></content></entry></feed>";
  FeedConversion c = ConvertFeedToRss20(feed, "");
  Stored s;
  ASSERT_NO_FATAL_FAILURE(Load(c, s));
  EXPECT_EQ(s.items.size(), 1u);
}

TEST(FeedFormats, TruncatedFeedsNeverConvertHalfway) {
  // Every prefix of a feed either converts to a loadable document or is left alone.
  std::string atom = Fixture("atom10-xmlbase.xml");
  // Steps of 7 bytes keep the run short while still cutting inside tags, attributes and texts. The
  // first prefix is empty.
  for (size_t n = 0; n < atom.size(); n += 7) {
    FeedConversion c = ConvertFeedToRss20(atom.substr(0, n), "");
    // Leaving a cut feed unconverted is a correct outcome; only a conversion that cannot be loaded
    // again is an error.
    if (!c.converted) continue;
    pugi::xml_document doc;
    std::string enc, error;
    EXPECT_TRUE(ParseXmlBytes(c.bytes, doc, enc, error)) << n << ": " << error;
  }
  std::string json = Fixture("jsonfeed-1.1.json");
  // No cut JSON may convert at all, since its outer brace is still open. The bound leaves out the
  // prefix that lacks just the last byte, which would be complete JSON if that byte is a line
  // break. Writing n + 1 also avoids the wrap of size() - 1 on an empty text.
  for (size_t n = 0; n + 1 < json.size(); n += 5) EXPECT_FALSE(ConvertFeedToRss20(json.substr(0, n), "").converted);
}
