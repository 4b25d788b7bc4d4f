// The selection page of the reader's "find RSS links" entry: every link of a page
// whose address contains "rss" (in any letter case), one radio button each; OK
// hands the chosen address to the program.
#pragma once

#include <string>
#include <vector>

struct PageLink {
  std::string href;  // the link's address as the page resolved it
  std::string text;  // the link's inner text
};

// OK on the page sets the page's fragment to HandoffFragmentPrefix + the
// percent-encoded address; the reader tab showing the page watches its address
// and hands the chosen link over.
inline constexpr const char* HandoffFragmentPrefix = "pelinor-handoff=";
inline constexpr const char* RssLinkPageTitle = "Get all RSS links";
// The selection page is written to a new file named with this prefix (and the
// extension ".htm") in the program's private temporary folder.
inline constexpr const char* RssLinkPageFilePrefix = "~qvz~Rss~-";

// True when the address contains "rss", compared without regard to case.
bool IsRssLink(const PageLink& link);

// The page for the links of one document (all of them, in document order), or
// "" when none of them is an RSS link and no feed was announced. The feeds the
// document announces with <link rel="alternate"> (announced) come first, each
// listed whatever its address; page links to an announced address are left out. Every text taken from the page is
// HTML-escaped, and escaped as a script string where it sits in a script, so no
// text of the visited page can add markup or script to the generated page.
std::string BuildRssLinkPage(const std::vector<PageLink>& links, const std::vector<PageLink>& announced = {});

// "&", "<", ">", '"' and "'" as character entities.
std::string HtmlEscape(const std::string& text);
// Text safe inside a single- or double-quoted script string: backslash, quotes,
// "<", ">", "&" and line breaks as \xNN / \uNNNN escapes.
std::string ScriptStringEscape(const std::string& text);
