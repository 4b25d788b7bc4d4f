/*
 * Builds the HTML page on which the user picks one feed address from the links of a visited page.
 * BuildRssLinkPage takes the announced feeds first, then the links IsRssLink accepts, turns them
 * into table rows through SelectionRow and sets the rows between a fixed head and tail. Choosing a
 * radio button stores its address in a hidden field, and OK moves it from there into the page's
 * fragment.
 */
#include "core/reader/RssLinkPage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/formats/HtmlText.h"

namespace {
// Lowers the text but not the needle, so lowerNeedle must already be lower case: "RSS" as needle
// would match nothing. An empty needle matches any text.
bool ContainsNoCase(const std::string& text, const std::string& lowerNeedle) {
  if (lowerNeedle.size() > text.size()) return false;
  for (size_t i = 0; i + lowerNeedle.size() <= text.size(); ++i) {
    size_t j = 0;
    while (j < lowerNeedle.size() && std::tolower(static_cast<unsigned char>(text[i + j])) == lowerNeedle[j]) ++j;
    if (j == lowerNeedle.size()) return true;
  }
  return false;
}

// Links shown as clickable only for web and feed addresses; anything else
// (javascript:, data:) is listed as text.
bool SafeToLink(const std::string& href) {
  for (const char* scheme : {"http://", "https://", "feed:", "feeds:", "ftp://"}) {
    std::string s = scheme;
    if (href.size() >= s.size() && ContainsNoCase(href.substr(0, s.size()), s)) return true;
  }
  return false;
}

// The fragment name in CheckAndSave repeats HandoffFragmentPrefix by hand; change both together,
// or the reader tab no longer recognises a choice.
const char* const PageHead =
    "<html>\n<head>\n<title>Get all RSS links</title>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
    "<style type=\"text/css\">\n"
    "a, td, p, body { font-size: 9pt; }\n"
    "a:link, a:visited { color: #333333; text-decoration: none; }\n"
    "a:hover { color: #ff3300; text-decoration: underline; }\n"
    "</style>\n"
    "<script type=\"text/javascript\">\n"
    "function SelectRssLink(address) { document.getElementById('SelectValue').value = address; }\n"
    "function CheckAndSave() {\n"
    "  var address = document.getElementById('SelectValue').value;\n"
    "  if (address == '') { alert('Please select a RSS item first!'); return; }\n"
    "  window.location.hash = 'pelinor-handoff=' + encodeURIComponent(address);\n"
    "}\n"
    "</script>\n</head>\n"
    "<body oncontextmenu=\"return false\">\n"
    "<input type=\"hidden\" id=\"SelectValue\" name=\"SelectValue\" value=\"\">\n"
    "<p>Please select a RSS link below:</p>\n"
    "<table width=\"500\" border=\"1\" cellspacing=\"0\" bordercolor=\"#CCCCCC\">\n"
    "<tr bgcolor=\"#D4D0C8\" align=\"center\"><td width=\"29\"></td><td>Title</td><td>Link Address</td></tr>\n";

const char* const PageTail =
    "</table>\n"
    "<p align=\"center\"><input type=\"button\" name=\"OkBtn\" id=\"OkBtn\" value=\"  OK  \" "
    "onclick=\"CheckAndSave()\"> "
    "<input type=\"button\" name=\"CancelBtn\" id=\"CancelBtn\" value=\"Cancel\" onclick=\"window.close()\"></p>\n"
    "</body>\n</html>\n";
}  // namespace

bool IsRssLink(const PageLink& link) { return ContainsNoCase(link.href, "rss"); }

std::string HtmlEscape(const std::string& text) { return EscapeMarkup(text, EscapeQuote | EscapeApostrophe); }

// Works byte by byte: "it's" becomes "it\x27s". Bytes from 0x80 up pass unchanged, which keeps
// UTF-8 characters whole and leaves the two Unicode separators to the second loop.
std::string ScriptStringEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '\'' || c == '"' || c == '<' || c == '>' || c == '&' || u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    } else {
      out += c;
    }
  }
  // U+2028 and U+2029 end a script line too.
  for (const char* sep : {"\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    size_t pos;
    while ((pos = out.find(sep)) != std::string::npos) out.replace(pos, 3, sep[2] == '\xA8' ? "\\u2028" : "\\u2029");
  }
  return out;
}

namespace {
std::string SelectionRow(const PageLink& l, bool grey) {
  std::string title = l.text.empty() ? l.href : l.text;
  std::string href = HtmlEscape(l.href);
  std::string row = std::string("<tr bgcolor=\"") + (grey ? "#F4F4F4" : "#FFFFFF") + "\">";
  // The browser decodes the onclick value as an attribute first and runs it as script afterwards,
  // so the script escape goes inside and the HTML escape around it. With the HTML escape alone, an
  // apostrophe in the address would be back before the script is parsed and would end the string.
  row += "<td width=\"29\" align=\"center\"><input type=\"radio\" name=\"RSSAddCheck\" value=\"" + href +
         "\" onclick=\"SelectRssLink('" + HtmlEscape(ScriptStringEscape(l.href)) + "')\"></td>";
  row += "<td>&nbsp;";
  if (SafeToLink(l.href))
    row += "<a href=\"" + href + "\" target=\"_blank\">" + HtmlEscape(title) + "</a>";
  else
    row += HtmlEscape(title);
  return row + "</td><td>&nbsp;" + href + "</td></tr>\n";
}
}  // namespace

std::string BuildRssLinkPage(const std::vector<PageLink>& links, const std::vector<PageLink>& announced) {
  // Grows in the announced loop only. A page link to an announced address is therefore left out,
  // while two page links with the same address both get a row.
  std::vector<std::string> listed;
  auto isListed = [&listed](const std::string& href) {
    return std::find(listed.begin(), listed.end(), href) != listed.end();
  };
  std::string rows;
  for (const PageLink& l : announced) {
    if (l.href.empty() || isListed(l.href)) continue;
    rows += SelectionRow(l, listed.size() % 2 == 1);
    listed.push_back(l.href);
  }
  // Row colours of the page's links follow their position among all links.
  size_t offset = listed.size();
  bool any = offset > 0;
  for (size_t i = 0; i < links.size(); ++i) {
    const PageLink& l = links[i];
    if (!IsRssLink(l) || isListed(l.href)) continue;
    rows += SelectionRow(l, (i + offset) % 2 == 1);
    any = true;
  }
  if (!any) return {};
  return PageHead + rows + PageTail;
}
