#include "core/formats/FeedNormalizer.h"

#include <gtest/gtest.h>

#include "LiteralNormalizer.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/xml/XmlFile.h"

namespace {

constexpr const char* kNow = "2026-05-06 07:08:09";
const std::string kHeader =
    "<!-- Created By Torvane Studio Rss Reader 2026-05-06 07:08:09 -->\r\n"
    "<?xml-stylesheet type='text/xsl' href=\"..\\readall.xsl\"?>\r\n";
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

std::string Norm(const std::string& in) { return NormalizeFeedText(in, kNow); }

// A feed of several lines around body.
std::string Feed(const std::string& body) {
  return kDecl + "\n<rss version=\"2.0\" xmlns:dc=\"d\" xmlns:content=\"c\" xmlns:media=\"m\">\n<channel>\n" + body +
         "\n</channel>\n</rss>\n";
}

std::string Expected(const std::string& body) {
  return kDecl + "\r\n" + kHeader + "\r\n" +
         "<rss version=\"2.0\" xmlns:dc=\"d\" xmlns:content=\"c\" xmlns:media=\"m\">\r\n<channel>\r\n" + body +
         "\r\n</channel>\r\n</rss>\r\n";
}

}  // namespace

// Elements the replacements handle soundly come out exactly as they write them.
TEST(FeedNormalizer, SoundCasesAreWrittenExactlyAsTheReplacementsWriteThem) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"<title>Hello</title>", "<title><![CDATA[Hello ]]></title>"},
      {"<title><![CDATA[Hello]]></title>", "<title><![CDATA[Hello ]]></title>"},
      {"<title>\n  <![CDATA[Hello]]>\n</title>", "<title><![CDATA[Hello ]]></title>"},
      {"<TITLE>x</TITLE>", "<title><![CDATA[x ]]></title>"},
      {"<title></title>", "<title><![CDATA[ ]]></title>"},
      {"<title/>", "<title/>"},
      {"<title>Tom &amp; Jerry</title>", "<title><![CDATA[Tom &amp; Jerry ]]></title>"},
      {"<dc:creator>A</dc:creator><dc:date>B</dc:date>", "<creator>A</creator><date>B</date>"},
      {"<dc:title>T</dc:title>", "<title><![CDATA[T ]]></title>"},
      {"<a:b:c>x</a:b:c>", "<c>x</c>"},
      {"<pubDate><![CDATA[Mon, 01 Jan 2024]]></pubDate>", "<pubDate>Mon, 01 Jan 2024</pubDate>"},
      {"<content:encoded>\n<![CDATA[plain words]]>\n</content:encoded>", "<encoded>plain words</encoded>"},
      {"<media:thumbnail url=\"u\"/>", "<media:thumbnail url=\"u\"/>"},
      {"<atom:link href=\"h\" rel=\"self\"/>", "<atom:link href=\"h\" rel=\"self\"/>"},
      {"<rdf:li rdf:resource=\"x\"/>", "<li rdf:resource=\"x\"/>"},
      {"<rdf:Seq>\n</rdf:Seq>", "<Seq>\r\n</Seq>"},
      {"<item>\n<guid>g</guid>\n</item>", "<item>\r\n<guid>g</guid>\r\n</item>"},
      {"<!-- a <dc:creator> -->", "<!-- a <creator> -->"},
  };
  for (const Case& c : cases) {
    std::string out = Norm(Feed(c.in));
    EXPECT_EQ(out, Expected(c.out)) << c.in;
    EXPECT_EQ(out, LiteralNormalize(Feed(c.in), kNow)) << c.in;
    EXPECT_TRUE(StrictlyWellFormed(out)) << c.in;
  }
}

// Where the replacements would break the document or lose text.
TEST(FeedNormalizer, MendsWhatTheReplacementsWouldBreak) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      // HTML in a CDATA section of an element outside the list keeps its markers.
      {"<content:encoded><![CDATA[<p>a &amp; b</p>]]></content:encoded>",
       "<encoded><![CDATA[<p>a &amp; b</p>]]></encoded>"},
      {"<description>x</description><content:encoded>\n  <![CDATA[<b>y</b>]]>\n</content:encoded>",
       "<description><![CDATA[x ]]></description><encoded><![CDATA[<b>y</b>]]></encoded>"},
      // A prefixed opening tag with attributes keeps its prefix, so its closing tag does too.
      {"<media:title type=\"plain\">T</media:title>", "<media:title type=\"plain\">T</media:title>"},
      {"<dc:subject>a</dc:subject><dc:subject scheme=\"s\">b</dc:subject>",
       "<subject>a</subject><dc:subject scheme=\"s\">b</dc:subject>"},
      // A listed element with attributes is wrapped like one without.
      {"<category domain=\"d\">News</category>", "<category domain=\"d\"><![CDATA[News ]]></category>"},
      {"<Category domain=\"d\"><![CDATA[News]]></Category>", "<category domain=\"d\"><![CDATA[News ]]></category>"},
      // Holding child elements that carry sections of their own: not wrapped.
      {"<author><name>X</name></author>", "<author><name><![CDATA[X ]]></name></author>"},
      // Holding plain markup: the markup becomes its text.
      {"<description><p>x</p></description>", "<description><![CDATA[<p>x</p> ]]></description>"},
      // Text and sections mixed end up in one section.
      {"<title>a <![CDATA[b]]> c</title>", "<title><![CDATA[a b c ]]></title>"},
      {"<title><![CDATA[a]]><![CDATA[b]]></title>", "<title><![CDATA[ab ]]></title>"},
      // A closing tag with blanks.
      {"<dc:creator>A</dc:creator >", "<creator>A</creator >"},
  };
  for (const Case& c : cases) {
    std::string out = Norm(Feed(c.in));
    EXPECT_EQ(out, Expected(c.out)) << c.in;
    EXPECT_TRUE(StrictlyWellFormed(out)) << c.in;
  }
}

TEST(FeedNormalizer, TextHoldingTheSectionEndIsSplitAcrossTwoSections) {
  std::string out = Norm(Feed("<title><![CDATA[a]]]]><![CDATA[>b]]></title>"));
  ASSERT_TRUE(StrictlyWellFormed(out));
  pugi::xml_document doc;
  std::string enc, err;
  ASSERT_TRUE(ParseXmlBytes(out, doc, enc, err));
  std::string text;
  for (pugi::xml_node n : doc.document_element().child("channel").child("title").children()) text += n.value();
  EXPECT_EQ(text, "a]]>b ");
}

TEST(FeedNormalizer, HeaderPlacement) {
  // Declaration on line 3 after two empty lines.
  std::string in = "\n\n" + kDecl + "\n<rss>\n<channel/>\n</rss>\n";
  EXPECT_EQ(Norm(in), kDecl + "\r\n" + kHeader + "\r\n<rss>\r\n<channel/>\r\n</rss>\r\n");
  EXPECT_EQ(Norm(in), LiteralNormalize(in, kNow));
  // One or two lines: no header, leading empty lines stay.
  std::string two = "\n" + kDecl + "<rss><channel><title>t</title></channel></rss>";
  EXPECT_EQ(Norm(two), "\r\n" + kDecl + "<rss><channel><title><![CDATA[t ]]></title></channel></rss>\r\n");
  EXPECT_EQ(Norm(two), LiteralNormalize(two, kNow));
  // A byte-order mark before the declaration on the first line goes.
  std::string bom = "\xEF\xBB\xBF" + kDecl + "\n<rss>\n<channel/>\n</rss>\n";
  EXPECT_EQ(Norm(bom), kDecl + "\r\n" + kHeader + "\r\n<rss>\r\n<channel/>\r\n</rss>\r\n");
  // The first line goes on with the root element: after the whole line is fine...
  std::string goesOn = kDecl + "<rss>\n<channel/>\n</rss>\n";
  EXPECT_EQ(Norm(goesOn), kDecl + "<rss>\r\n" + kHeader + "\r\n<channel/>\r\n</rss>\r\n");
  EXPECT_EQ(Norm(goesOn), LiteralNormalize(goesOn, kNow));
  // ...but not when the line ends inside the root element's start tag.
  std::string inTag = kDecl + "<rss version=\"2.0\"\nxmlns:a=\"b\">\n<channel/>\n</rss>\n";
  std::string out = Norm(inTag);
  EXPECT_EQ(out, kDecl + "\r\n" + kHeader + "\r\n<rss version=\"2.0\"\r\nxmlns:a=\"b\">\r\n<channel/>\r\n</rss>\r\n");
  EXPECT_TRUE(StrictlyWellFormed(out));
  EXPECT_FALSE(StrictlyWellFormed(LiteralNormalize(inTag, kNow)));
  // Without a declaration, "<?xml " inside a CDATA section gets no header.
  std::string noDecl =
      "<rss>\n<channel>\n<description><![CDATA[<?xml version=\"1.0\"?> x]]></description>\n</channel>\n</rss>\n";
  out = Norm(noDecl);
  EXPECT_EQ(out.find("Created By"), std::string::npos);
  EXPECT_TRUE(StrictlyWellFormed(out));
}

TEST(FeedNormalizer, LineBreaksBecomeCrLf) {
  std::string in = kDecl + "\r\n<rss>\r<channel>\n\r\n<title>a\rb</title></channel>\n</rss>";
  EXPECT_EQ(Norm(in), kDecl + "\r\n" + kHeader +
                          "\r\n<rss>\r\n<channel>\r\n\r\n<title><![CDATA[a\r\nb ]]></title></channel>\r\n</rss>\r\n");
  EXPECT_EQ(Norm(in), LiteralNormalize(in, kNow));
}

TEST(FeedNormalizer, Utf16FeedsAreRewrittenInUtf16) {
  std::string utf8 =
      "<?xml version=\"1.0\" "
      "encoding=\"utf-16\"?>\n<rss>\n<channel>\n<title>\xE4\xB8\xAD</title>\n</channel>\n</rss>\n";
  std::string le = "\xFF\xFE";
  for (unsigned char c : std::string("<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<rss>\n<channel>\n<title>")) {
    le += static_cast<char>(c);
    le += '\0';
  }
  le += std::string("\x2D\x4E", 2);  // U+4E2D
  for (unsigned char c : std::string("</title>\n</channel>\n</rss>\n")) {
    le += static_cast<char>(c);
    le += '\0';
  }
  std::string out = Norm(le);
  ASSERT_EQ(out.compare(0, 2, "\xFF\xFE"), 0);
  ASSERT_TRUE(StrictlyWellFormed(out));
  pugi::xml_document doc;
  std::string enc, err;
  ASSERT_TRUE(ParseXmlBytes(out, doc, enc, err)) << err;
  EXPECT_EQ(NodeText(doc.document_element().child("channel").child("title")), "\xE4\xB8\xAD ");
  (void)utf8;
}

TEST(FeedNormalizer, FileEntryPoint) {
  TempHome home;
  std::string small = home.data() + "feeds/small.xml";
  std::string tiny(49, 'x');
  tiny.replace(0, 5, "<rss>");
  WriteAll(small, tiny);
  EXPECT_TRUE(NormalizeFeedFile(small));
  EXPECT_EQ(ReadAll(small), tiny);

  std::string path = home.data() + "feeds/f.xml_";
  WriteAll(path, Feed("<title>T</title>"));
  EXPECT_TRUE(NormalizeFeedFile(path));
  std::string out = ReadAll(path);
  EXPECT_NE(out.find("<title><![CDATA[T ]]></title>"), std::string::npos);
  EXPECT_NE(out.find("<!-- Created By Torvane Studio Rss Reader "), std::string::npos);

  std::string error;
  EXPECT_FALSE(NormalizeFeedFile(home.data() + "feeds/missing.xml_", &error));
  EXPECT_FALSE(error.empty());
}

// Hostile input ends in time and never crashes; well-formed input stays so.
TEST(FeedNormalizer, BadInput) {
  std::string deep = kDecl + "\n<rss>\n";
  for (int i = 0; i < 100000; ++i) deep += "<dc:a>";
  for (int i = 0; i < 100000; ++i) deep += "</dc:a>";
  deep += "\n</rss>\n";
  std::string out = Norm(deep);
  EXPECT_NE(out.find("<a><a></a></a>"), std::string::npos);

  std::string huge = Feed("<title>" + std::string(50 << 20, 'y') + "</title>");
  out = Norm(huge);
  EXPECT_NE(out.find("<title><![CDATA[yyy"), std::string::npos);
  EXPECT_NE(out.find("yyy ]]></title>"), std::string::npos);

  // Listed elements that never close, unterminated markup of every kind.
  std::string open = kDecl + "\n";
  for (int i = 0; i < 50000; ++i) open += "<title><description x=\"";
  Norm(open);
  for (const char* tail : {"<![CDATA[", "<!--", "<?pi", "<a b=\"", "</", "<!DOCTYPE x [", "<"}) {
    std::string t = Feed("<title>x</title>") + tail + std::string(1000, 'z');
    Norm(t);
  }
  std::string binary;
  for (int i = 0; i < (1 << 20); ++i) binary += static_cast<char>((i * 2654435761u) >> 24);
  Norm(binary);
  Norm(std::string(1 << 20, '<'));
  Norm(std::string(1 << 20, '>'));
}
