// Small helpers for the HTML found inside feeds and web pages.
#pragma once

#include <string>

// Replaces HTML character references (&amp; &#233; &#xE9; and the common named
// ones) by the characters they stand for; unknown names stay as written.
std::string DecodeHtmlEntities(const std::string& text);

// What EscapeMarkup does besides escaping &, < and >.
enum MarkupEscape : unsigned {
  EscapeQuote = 1,       // " as &quot;
  EscapeApostrophe = 2,  // ' as &#39;
  DropControls = 4,      // control characters other than tab, LF and CR left out
};

// Escapes text for XML or HTML element text or attribute values.
std::string EscapeMarkup(const std::string& text, unsigned flags);

// Escapes &, < and > (and " when quotes is true) for HTML text or attributes.
inline std::string EscapeHtml(const std::string& text, bool quotes = false) {
  return EscapeMarkup(text, quotes ? EscapeQuote : 0u);
}

// The text of an HTML fragment: tags and comments removed, references decoded,
// runs of white space collapsed to one space, trimmed.
std::string HtmlToPlainText(const std::string& html);

// Runs of white space collapsed to one space, trimmed.
std::string CollapseSpace(const std::string& text);

// An item title as the reader shows it, for every place a title is shown (item
// list, tabs, bins, watches, notices): character and entity references decoded,
// also when the feed encoded them twice ("&amp;#039;" reads "'"), runs of white
// space collapsed to one space, trimmed. Tags stay as text. The stored title
// itself (the item's identity) is never changed.
std::string ItemTitleText(const std::string& title);
