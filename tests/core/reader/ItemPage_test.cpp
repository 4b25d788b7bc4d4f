/*
 * Follows a feed item on its way to the page the reader shows: its fields are read from the feed
 * file by title, put into a style template, and the result is stripped of active content.
 * PlanItemPage joins the last two steps and decides whether a page is written, the item's link is
 * opened, or nothing happens. Filling also turns escaped markup live, which is why scrubbing has
 * to see the filled page and not the raw fields.
 */
#include "core/reader/ItemPage.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/reader/HtmlScrub.h"
#include "core/settings/Settings.h"

namespace {

// All fields set here but the description are fixed, so an expected page depends on the template
// and the description alone.
ItemPageFields Fields(const std::string& description) {
  ItemPageFields f;
  f.title = "T";
  f.author = "A";
  f.pubDate = "D";
  f.link = "http://127.0.0.1/x";
  f.description = description;
  return f;
}

}  // namespace

TEST(ItemPage, ReadsFieldsOfFirstItemWithExactTitle) {
  TempHome home;
  setenv("TZ", "Asia/Shanghai", 1);
  // The C library takes up a changed TZ once tzset() runs. 18:00 in Shanghai (UTC+8) is 10:00 UTC,
  // and the same moment reads 6:00 pm in the second format.
  tzset();
  ItemPageFields f = ReadItemPageFields(FixturePath("reader/items.xml"), "Bold item ");
  EXPECT_EQ(f.title, "Bold item ");
  EXPECT_EQ(f.author, "Ann");
  EXPECT_EQ(f.pubDate, "2024-01-01 18:00");  // local time, as the list shows it
  Unwrap(StoreSettingValue(MainSetting, DateFormatKey, "d/M/yy h:mm ap"));
  EXPECT_EQ(ReadItemPageFields(FixturePath("reader/items.xml"), "Bold item ").pubDate, "1/1/24 6:00 pm");
  unsetenv("TZ");
  tzset();
  EXPECT_EQ(f.link, "http://127.0.0.1/bold");  // blanks and line break trimmed
  EXPECT_EQ(f.description, "&lt;b&gt;bold&lt;/b&gt; &amp;lt;live&amp;gt;");
}

TEST(ItemPage, UnknownTitleOrMissingFileGivesEmptyFields) {
  // The first title lacks the trailing blank of "Bold item " and so matches no item; the second
  // title is right, but its file does not exist.
  for (auto [path, title] : {std::pair{FixturePath("reader/items.xml"), std::string("Bold item")},
                             std::pair{FixturePath("reader/none.xml"), std::string("Bold item ")}}) {
    ItemPageFields f = ReadItemPageFields(path, title);
    EXPECT_EQ(f.link, "");
    EXPECT_EQ(f.description, "");
    EXPECT_EQ(f.author, "");
  }
}

TEST(ItemPage, DirectModeInAnyCase) {
  EXPECT_TRUE(IsDirectMode("DIRECT"));
  EXPECT_TRUE(IsDirectMode("direct"));
  EXPECT_TRUE(IsDirectMode("DiReCt"));
  EXPECT_FALSE(IsDirectMode("NODIRECT"));
  EXPECT_FALSE(IsDirectMode(""));
}

// Entities are replaced over the whole filled text, the template's own included: each "&nbsp;"
// becomes two blanks, so one in the template and one in the description both turn into a pair.
TEST(ItemPage, PlaceholdersAndEntitiesInOrder) {
  struct Case {
    std::string tmpl, description, expected;
  } cases[] = {
      {"[%TAG_TITLE%|%TAG_AUTHOR%|%TAG_DATE%|%TAG_LINK%]", "d", "[T|A|D|http://127.0.0.1/x]"},
      {"%TAG_TITLE% %TAG_TITLE%", "d", "T T"},
      {"%tag_title%", "d", "%tag_title%"},  // case-sensitive
      {"%TAG_DESCRIPTION%", "&lt;b&gt;x&lt;/b&gt;", "<b>x</b>"},
      {"%TAG_DESCRIPTION%", "&amp;lt;b&amp;gt;", "<b>"},  // "&amp;" runs before "&lt;"
      {"a&nbsp;b%TAG_DESCRIPTION%", "&nbsp;", "a  b  "},
      {"%TAG_DESCRIPTION%", "&quot;q&quot;", "\"q\""},
      {"%TAG_DESCRIPTION%", "%TAG_TITLE%", "%TAG_TITLE%"},  // the description pass is the last one
  };
  for (const Case& c : cases) EXPECT_EQ(FillItemTemplate(c.tmpl, Fields(c.description)), c.expected) << c.tmpl;
  // Text inserted by an earlier pass that holds a later placeholder is filled too.
  ItemPageFields f = Fields("d");
  f.title = "%TAG_LINK%";
  EXPECT_EQ(FillItemTemplate("%TAG_TITLE%", f), "http://127.0.0.1/x");
}

TEST(ItemPage, PlanChoosesLinkOrTemplate) {
  TempHome home;
  std::string folder = home.data() + "ViewStyles/";
  WriteAll(folder + "default.html", "<p>default %TAG_DESCRIPTION%</p>");
  WriteAll(folder + "Blue.html", "<p>blue %TAG_DESCRIPTION%</p>");

  ItemPagePlan p = PlanItemPage(folder, "Blue", "NODIRECT", Fields("&lt;b&gt;x&lt;/b&gt;"));
  EXPECT_EQ(p.kind, ItemPagePlan::WritePage);
  EXPECT_EQ(p.text, "<p>blue <b>x</b></p>");

  // No Missing.html exists, so default.html takes its place; an empty mode counts as not direct.
  p = PlanItemPage(folder, "Missing", "", Fields("x"));
  EXPECT_EQ(p.kind, ItemPagePlan::WritePage);
  EXPECT_EQ(p.text, "<p>default x</p>");

  // Direct mode wins over a usable style and description, and text then holds the address instead
  // of page markup.
  p = PlanItemPage(folder, "Blue", "direct", Fields("has one"));
  EXPECT_EQ(p.kind, ItemPagePlan::OpenLink);
  EXPECT_EQ(p.text, "http://127.0.0.1/x");

  // Without a description there is nothing to fill in, so the link is opened even outside direct
  // mode.
  p = PlanItemPage(folder, "Blue", "NODIRECT", Fields(""));
  EXPECT_EQ(p.kind, ItemPagePlan::OpenLink);

  // Neither the named style nor default.html can be read here, which leaves no template to fall
  // back on.
  p = PlanItemPage(home.data() + "NoSuchFolder/", "Blue", "NODIRECT", Fields("x"));
  EXPECT_EQ(p.kind, ItemPagePlan::Nothing);
}

TEST(ItemPage, PlanRemovesScriptsWrittenEscapedOrPlain) {
  TempHome home;
  std::string folder = home.data() + "ViewStyles/";
  WriteAll(folder + "default.html", "<body>%TAG_DESCRIPTION%<a href=\"%TAG_LINK%\">link</a></body>");
  ItemPageFields f = Fields("&lt;script&gt;alert(1)&lt;/script&gt;<b onclick=\"x()\">kept</b><script>y()</script>");
  // This address reaches the markup through the template's own anchor. That the href is gone from
  // the result shows scrubbing runs after filling, over template and fields together.
  f.link = "javascript:alert(2)";
  ItemPagePlan p = PlanItemPage(folder, "default", "", f);
  EXPECT_EQ(p.text, "<body><b>kept</b><a>link</a></body>");
}

// A "<" that starts no tag is written as "&lt;", which keeps later removals from joining it to a
// name: in the "a<<?x>script>" row the first "<" is escaped, "<?x>" is dropped, "script>x()" stays
// as plain text and the stray end tag goes. Addresses are judged with character references decoded
// and line breaks or tabs ignored, so "jav&#x09;ascript:" counts as javascript:. A script left
// open swallows the rest of the input.
TEST(HtmlScrub, RemovesActiveContent) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"<p>plain <b>text</b></p>", "<p>plain <b>text</b></p>"},
      {"a<script>x()</script>b", "ab"},
      {"a<SCRIPT type=\"text/javascript\">x()</ScRiPt >b", "ab"},
      {"a<script>if(a</b)x()</script>b", "ab"},
      {"a<script>never closed <b>bold</b>", "a"},
      {"<svg><script>x()</script></svg>", "<svg></svg>"},
      {"<img src=\"a.png\" onerror=\"x()\" alt='y'>", "<img src=\"a.png\" alt='y'>"},
      {"<img src=a.png ONLOAD=x()>", "<img src=a.png>"},
      {"<a href=\"ok\"onclick=\"x()\">l</a>", "<a href=\"ok\">l</a>"},
      {"<body/onload=x()>", "<body>"},
      {"<a href=\"javascript:x()\">l</a>", "<a>l</a>"},
      {"<a href=\" JaVaScRiPt:x()\">l</a>", "<a>l</a>"},
      {"<a href=\"jav&#x09;ascript:x()\">l</a>", "<a>l</a>"},
      {"<a href=\"&#106;avascript&colon;x()\">l</a>", "<a>l</a>"},
      {"<a href=\"java\nscript:x()\">l</a>", "<a>l</a>"},
      {"<a href=vbscript:x>l</a>", "<a>l</a>"},
      {"<a href=\"http://h/javascript:\">l</a>", "<a href=\"http://h/javascript:\">l</a>"},
      {"x<iframe src=\"http://h/\">fallback<script>y</script></iframe>z", "xz"},
      {"<object data=\"x.swf\"><embed src=\"x.swf\"></object>t", "t"},
      {"<meta http-equiv=\"Refresh\" content=\"0;url=javascript:x()\">t", "t"},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html\">",
       "<meta http-equiv=\"Content-Type\" content=\"text/html\">"},
      {"a<!-- <script>x()</script> -->b", "ab"},
      {"a<!--><script>x()</script>b", "ab"},
      {"<!DOCTYPE html><p>", "<!DOCTYPE html><p>"},
      {"a<?php x ?>b<![CDATA[c]]>d", "abd"},
      {"1 < 2 and 3<>4", "1 &lt; 2 and 3&lt;>4"},
      // What is removed after a "<" that starts no tag cannot make it start one.
      {"a<<?x>script>x()</script>b", "a&lt;script>x()b"},
      {"<<!-- c -->img src=x onerror=x()>", "&lt;img src=x onerror=x()>"},
      {"a<</ >svg onload=x()>", "a&lt;svg onload=x()>"},
      // Attributes written back one space apart keep the meaning they had.
      {"<img alt/=\"x z='\" onerror=x() '>", "<img alt z='\" onerror=x() '>"},
      {"a</ script>b", "ab"},
      {"a</>b", "ab"},
      {"<b title=\"x>y\" onmouseover=\"z()\">t</b>", "<b title=\"x>y\">t</b>"},
      {"<b title=\"never closed onclick=x()>t", ""},
      {"<p>broken <b", "<p>broken "},
      {"<scr\0ipt>x()</script>", ""},
      {"</script><p>t", "<p>t"},
      {"<br/><img src=x />", "<br /><img src=x />"},
  };
  for (const Case& c : cases) {
    std::string in(c.in, c.in + std::char_traits<char>::length(c.in));
    EXPECT_EQ(RemoveActiveContent(in), c.out) << c.in;
  }
  // A NUL inside a tag name does not hide a script.
  EXPECT_EQ(RemoveActiveContent(std::string("<scr\0ipt>x()</script>", 21)), "");
}

TEST(HtmlScrub, CorpusFeedsComeOutWithoutScriptsAndStable) {
  std::string corpus = CorpusFolder();
  if (corpus.empty()) GTEST_SKIP() << "corpus absent";
  // Whole real feed files, their escaped markup made live as a page would be: a
  // second pass finds nothing left to remove (as the browser's tokeniser reads it).
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus + "feeds")) {
    if (!entry.is_regular_file() || checked >= 120) continue;
    // The feed file itself serves as the template, since filling is the step that turns its
    // escaped tags into live ones.
    std::string page = FillItemTemplate(ReadAll(entry.path().string()), Fields(""));
    std::string once = RemoveActiveContent(page);
    EXPECT_EQ(RemoveActiveContent(once), once) << entry.path();
    ++checked;
  }
  // Without this, a folder holding no regular file would pass with nothing compared.
  EXPECT_GT(checked, 0);
}

// The lang attribute is put first in the first html element, and an element that already has one
// is left alone. xml:lang does not count as lang. A value holding a quote or a blank is dropped
// whole, so it cannot close the attribute and add another.
TEST(ItemPage, ThePageTakesTheFeedsLanguage) {
  struct Case {
    const char* templateText;
    const char* language;
    const char* page;
  } cases[] = {
      {"<html><body>%TAG_TITLE%</body></html>", "en-us", "<html lang=\"en-us\"><body>T</body></html>"},
      {"<!DOCTYPE html>\n<HTML class=\"x\">", "zh-CN", "<!DOCTYPE html>\n<HTML lang=\"zh-CN\" class=\"x\">"},
      {"<html lang=\"de\">", "en", "<html lang=\"de\">"},  // the template's own choice stays
      {"<html xml:lang=\"de\">", "en", "<html lang=\"en\" xml:lang=\"de\">"},
      {"<htmlx><html>", "en", "<htmlx><html lang=\"en\">"},
      {"<html>", "", "<html>"},
      {"<html>", "en\" onload=\"x", "<html>"},  // only a language tag goes in
      {"<html>", "en us", "<html>"},
      {"<body>no html element</body>", "en", "<body>no html element</body>"},
  };
  for (const Case& c : cases) {
    ItemPageFields f = Fields("d");
    f.language = c.language;
    EXPECT_EQ(FillItemTemplate(c.templateText, f), c.page) << c.templateText << " / " << c.language;
  }
}
