/*
 * Writes small RSS files into a temporary home and reads them back through TRSS20Parser and
 * ReadRootInfo. The Rss helper puts a declaration, root and channel around a body, so a case
 * spells out only what it is about. A missing, tiny or oddly shaped file counts as read, with
 * empty fields, while one that cannot be parsed gives a reason: a fixed notice followed by the
 * parser's message. The view flags are tested on parsers alone, with no file behind them.
 */
#include "core/formats/Rss20parser.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "core/base/FileIo.h"

namespace {

// The root attributes follow "<rss" directly, so rootAttrs has to begin with a blank.
std::string Rss(const std::string& channelBody, const std::string& decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
                const std::string& rootAttrs = " version=\"2.0\"") {
  return decl + "\r\n<rss" + rootAttrs + ">\r\n<channel>\r\n" + channelBody + "\r\n</channel>\r\n</rss>\r\n";
}

}  // namespace

TEST(Rss20parser, ReadsEveryChannelField) {
  TempHome home;
  std::string path = home.data() + "feeds/a.xml";
  WriteAll(path, Rss("<title><![CDATA[T ]]></title><link><![CDATA[http://l ]]></link>"
                     "<description><![CDATA[D ]]></description><language>zh-cn</language>"
                     "<copyright>C</copyright><managingEditor>M</managingEditor><webMaster>W</webMaster>"
                     "<pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate><lastBuildDate>L</lastBuildDate>"
                     "<category domain=\"dom\">cat1</category><category>cat2</category>"
                     "<generator>G</generator><docs>Doc</docs><rating>R</rating>"
                     "<skipHours><hour>1</hour><hour>2</hour></skipHours><skipDays><day>Monday</day></skipDays>"
                     "<cloud domain=\"rpc.sys.com\" port=\"80\"/><ttl>60</ttl>"
                     "<image url=\"a.png\" width=\"88\" title=\"it\"/>"
                     "<textInput title=\"t\" description=\"d\" name=\"n\" link=\"l\"/>"));
  RSS20_ChannelStruct c = TRSS20Parser(path).ReadChannel().value();
  // The reader does not trim: the blank that normalising puts at the end of a section is still
  // there.
  EXPECT_EQ(c.title, "T ");
  EXPECT_EQ(c.link, "http://l ");
  EXPECT_EQ(c.description, "D ");
  EXPECT_EQ(c.language, "zh-cn");
  EXPECT_EQ(c.copyright, "C");
  EXPECT_EQ(c.managingEditor, "M");
  EXPECT_EQ(c.webMaster, "W");
  EXPECT_EQ(c.pubDate, "Tue, 10 Jun 2003 04:00:00 GMT");
  EXPECT_EQ(c.lastBuildDate, "L");
  // Of repeated elements the first one counts: cat1 wins over cat2 here, and hour 1 over hour 2
  // below.
  EXPECT_EQ(c.category.value, "cat1");
  EXPECT_EQ(c.category.domain, "dom");
  EXPECT_EQ(c.generator, "G");
  EXPECT_EQ(c.docs, "Doc");
  EXPECT_EQ(c.rating, "R");
  EXPECT_EQ(c.skipHours, "1");
  EXPECT_EQ(c.skipDays, "Monday");
  // The cloud element is kept whole, as its markup, instead of being split into fields.
  EXPECT_EQ(c.cloud, "<cloud domain=\"rpc.sys.com\" port=\"80\"/>");
  EXPECT_EQ(c.ttl, "60");
  EXPECT_EQ(c.image.url, "a.png");
  EXPECT_EQ(c.image.width, 88);
  // The image above has no height attribute, and a missing size reads as 0.
  EXPECT_EQ(c.image.height, 0);
  EXPECT_EQ(c.image.title, "it");
  EXPECT_EQ(c.textInput.name, "n");
  EXPECT_EQ(c.textInput.description, "d");
}

TEST(Rss20parser, ImageChildElementsAndMisspelledChannelGiveEmptyFields) {
  TempHome home;
  std::string path = home.data() + "feeds/a.xml";
  WriteAll(path, Rss("<image><url>u</url><title>t</title><link>l</link></image>"));
  Result<RSS20_ChannelStruct> c = TRSS20Parser(path).ReadChannel();
  ASSERT_TRUE(c.ok()) << c.reason();
  // Image fields are read from attributes, so the same names given as child elements leave them
  // empty.
  EXPECT_EQ(c.value().image.url, "");
  EXPECT_EQ(c.value().image.title, "");
  // Element names are case-sensitive: "Channel" is not found as the channel, yet the read still
  // succeeds.
  WriteAll(path, "<?xml version=\"1.0\"?>\r\n<rss version=\"2.0\"><Channel><title>t</title></Channel></rss>\r\n");
  c = TRSS20Parser(path).ReadChannel();
  ASSERT_TRUE(c.ok()) << c.reason();  // nothing to tell the user
  EXPECT_EQ(c.value().title, "");
}

TEST(Rss20parser, ReadsTheEncodingsFeedsDeclare) {
  TempHome home;
  struct Case {
    // The title goes into the file as bytes in the declared encoding and must come back as utf8.
    // In ISO-8859-1, for example, E9 becomes C3 A9.
    std::string decl, bytes, utf8;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"gb2312\"?>", "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"<?xml version=\"1.0\" encoding=\"GBK\"?>", "\x81\x40", "\xE4\xB8\x82"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "caf\xE9", "caf\xC3\xA9"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>", "caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    std::string path = home.data() + "feeds/enc.xml";
    WriteAll(path, Rss("<title><![CDATA[" + c.bytes + " ]]></title>", c.decl));
    EXPECT_EQ(TRSS20Parser(path).ReadChannel().value().title, c.utf8 + " ") << c.decl;
  }
}

TEST(Rss20parser, BadFilesGiveEmptyRecords) {
  TempHome home;
  std::string path = home.data() + "feeds/bad.xml";
  // Missing and tiny files: empty records, nothing to tell.
  for (const std::string& quiet : {home.data() + "feeds/none.xml", path}) {
    // The tiny file is written in both rounds, but the first round reads none.xml, which does not
    // exist, and the second reads these 49 blanks.
    WriteAll(path, std::string(49, ' '));
    Result<RSS20_ChannelStruct> c = TRSS20Parser(quiet).ReadChannel();
    ASSERT_TRUE(c.ok()) << quiet << ": " << c.reason();
    EXPECT_EQ(c.value().title, "");
  }

  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  const std::string bad[] = {
      std::string(60, 'x'),                                                          // not XML
      Rss("<title>t</title>").substr(0, 70),                                         // truncated
      std::string("\x00\x01\x02\xFF\xFE\x00", 6) + std::string(100, '\x9C'),         // binary
      Rss("<title>t</title>", "<?xml version=\"1.0\" encoding=\"x-unknown-42\"?>"),  // unknown encoding
      "<rss version=\"2.0\"><channel><title>caf\xE9 au lait, no declaration</title></channel></rss>",  // undeclared
      "<?xml version=\"1.0\"?>" + deep,  // deep and unclosed
  };
  const std::string told = "The RSS file format isn't correct!\nGet channel info.\n";
  for (const std::string& b : bad) {
    WriteAll(path, b);
    Result<RSS20_ChannelStruct> c = TRSS20Parser(path).ReadChannel();
    ASSERT_FALSE(c.ok());
    // Searching back from position 0 makes this a prefix test, so the notice must open the reason.
    EXPECT_EQ(c.reason().rfind(told, 0), 0u) << c.reason();
    EXPECT_GT(c.reason().size(), told.size());  // the parser's message follows
    EXPECT_EQ(c.value_or({}).title, "");
  }
  // The reader tells its caller; showing the notice is the program's part.
  EXPECT_FALSE(FileExists(home.data() + "msg.dat"));
}

TEST(Rss20parser, DeepNestingAndHugeTextDoNotCrash) {
  TempHome home;
  std::string path = home.data() + "feeds/big.xml";
  std::string deep = "<?xml version=\"1.0\"?><rss><channel><title>t</title>";
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  deep += "</channel></rss>";
  WriteAll(path, deep);
  // The title stands before the nesting, and 100000 levels beside it must not keep it from being
  // read.
  EXPECT_EQ(TRSS20Parser(path).ReadChannel().value().title, "t");
  std::string huge =
      "<?xml version=\"1.0\"?><rss><channel><title>" + std::string(50 << 20, 'y') + "</title></channel></rss>";
  WriteAll(path, huge);
  // The whole text of 50 << 20, that is 52428800, bytes has to survive; comparing sizes keeps a
  // failure message short.
  EXPECT_EQ(TRSS20Parser(path).ReadChannel().value().title.size(), size_t(50) << 20);
}

TEST(Rss20parser, RootInfo) {
  TempHome home;
  std::string path = home.data() + "feeds/r.xml";
  WriteAll(path, Rss("<title>t</title>"));
  XML_Info i = ReadRootInfo(path).value();
  EXPECT_EQ(i.version, 2.0);
  // Without a type attribute on the root the type reads "RSS", whereas a missing versionCode stays
  // empty.
  EXPECT_EQ(i.type, "RSS");
  EXPECT_EQ(i.versionCode, "");
  WriteAll(path, Rss("", "<?xml version=\"1.0\"?>", " version=\"0.91\" type=\"X\" versionCode=\"7\""));
  i = ReadRootInfo(path).value();
  EXPECT_DOUBLE_EQ(i.version, 0.91);
  EXPECT_EQ(i.type, "X");
  EXPECT_EQ(i.versionCode, "7");
  WriteAll(path, Rss("", "<?xml version=\"1.0\"?>", " version=\"two\""));
  std::string err;
  // The version "two" gives 0 and a message through err, while the result itself stays ok. A
  // caller that passes no err, as the call further down does, gets no word of it.
  Result<XML_Info> read = ReadRootInfo(path, &err);
  ASSERT_TRUE(read.ok()) << read.reason();  // a bad version is no load failure
  EXPECT_EQ(read.value().version, 0);
  EXPECT_FALSE(err.empty());
  WriteAll(path, std::string(80, '<'));
  read = ReadRootInfo(path);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.reason().rfind("The RSS file format isn't correct!\nGet RSS root info.\n", 0), 0u) << read.reason();
  EXPECT_EQ(read.value_or({}).type, "");
}

TEST(Rss20parser, ViewFlagsOnlyTurnSwitchesOn) {
  TRSS20Parser p("x");
  // A new parser starts with all three switches off.
  EXPECT_FALSE(p.ShowRead || p.ShowUnread || p.ShowHidden);
  p.SetViewFlags(VIEW_HIDDEN);
  EXPECT_TRUE(p.ShowHidden);
  EXPECT_FALSE(p.ShowRead);
  p.SetViewFlags(VIEW_DEFAULT);
  // ShowHidden from the earlier call is still on, since a later call adds switches and clears
  // none. Each further combination therefore needs a fresh parser.
  EXPECT_TRUE(p.ShowRead && p.ShowUnread && p.ShowHidden);
  TRSS20Parser q("x");
  q.SetViewFlags(VIEW_READ | VIEW_UNREAD);
  EXPECT_TRUE(q.ShowRead && q.ShowUnread && !q.ShowHidden);
  TRSS20Parser a("x");
  a.SetViewFlags(VIEW_ALL);
  EXPECT_TRUE(a.ShowRead && a.ShowUnread && a.ShowHidden);
}
