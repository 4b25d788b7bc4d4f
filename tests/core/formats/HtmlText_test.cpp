/*
 * Checks through tables of input and expected output how markup is turned into plain text, how
 * special characters are escaped, and how item titles are decoded.
 */
#include "core/formats/HtmlText.h"

#include <gtest/gtest.h>

TEST(HtmlText, PlainTextOfHtml) {
  // Entities are decoded once, so "&amp;amp;" ends as "&amp;". A null reference gives U+FFFD,
  // while an unknown name stays as written.
  const std::pair<const char*, const char*> cases[] = {
      {"Release <em>2.0</em> &amp;amp; more", "Release 2.0 &amp; more"},
      {"Release <em>2.0</em> &amp; more", "Release 2.0 & more"},
      {"<p>one</p><p>two</p>", "one two"},
      {"line<br/>break", "line break"},
      {"a < b &lt; c", "a < b < c"},
      {"Caf&eacute; &#233;&#xE9; &unknown; &#0;", "Caf\xC3\xA9 \xC3\xA9\xC3\xA9 &unknown; \xEF\xBF\xBD"},
      {"  x <!-- hidden <b>--> \n y  ", "x y"},
      {"it&rsquo;s", "it\xE2\x80\x99s"},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlToPlainText(c.first), c.second) << c.first;
}

TEST(HtmlText, Escape) {
  EXPECT_EQ(EscapeHtml("a<b & \"c\">"), "a&lt;b &amp; \"c\"&gt;");
  // Quotes are escaped only when the second argument is true; the call above leaves them alone.
  EXPECT_EQ(EscapeHtml("\"q\"", true), "&quot;q&quot;");
}

TEST(HtmlText, ItemTitlesReadAsTheReaderShowsThem) {
  // Unlike HtmlToPlainText, this keeps tags and undoes double encoding: "&amp;#039;" becomes
  // "&#039;" and then an apostrophe.
  const std::pair<const char*, const char*> cases[] = {
      {"it&#039;s ", "it's"},
      {"Apple&amp;#039;s streamer", "Apple's streamer"},  // encoded twice, as feeds do
      {"&quot;EASY-DEBIAN&quot;", "\"EASY-DEBIAN\""},
      {"&amp;quot;EASY-DEBIAN&amp;quot;", "\"EASY-DEBIAN\""},
      {"Caf&eacute; &hellip; &#x4E2D;&#25991;", "Caf\xC3\xA9 \xE2\x80\xA6 \xE4\xB8\xAD\xE6\x96\x87"},
      {"AT&amp;T &lt;3", "AT&T <3"},
      {"a < b & c", "a < b & c"},                          // bare characters stay
      {"<b>bold</b> &unknown;", "<b>bold</b> &unknown;"},  // tags and unknown names stay as text
      {"  two\r\n  lines\t", "two lines"},
      {"\xE4\xBB\x8A\xE6\x97\xA5", "\xE4\xBB\x8A\xE6\x97\xA5"},
  };
  for (const auto& c : cases) EXPECT_EQ(ItemTitleText(c.first), c.second) << c.first;
}
