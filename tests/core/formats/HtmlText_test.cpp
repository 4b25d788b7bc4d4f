#include "core/formats/HtmlText.h"

#include <gtest/gtest.h>

TEST(HtmlText, PlainTextOfHtml) {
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
  EXPECT_EQ(EscapeHtml("\"q\"", true), "&quot;q&quot;");
}
