// The page the reader shows for a feed item: the choice between opening the
// item's link and writing a page from a template, and the template filling.
#pragma once

#include <string>

// The item texts a template receives.
struct ItemPageFields {
  std::string title;  // as carried by the item notice
  std::string author;
  std::string pubDate;  // in local time as the list shows it; as stored when it is no date
  std::string link;     // trimmed of blanks and control characters
  std::string description;
  std::string language;  // the channel's language ("en-us", "zh-cn"); "" when it names none
  // Texts of the page itself rather than of the item.
  std::string sourceLabel = "原文：";  // before the link to the original
  std::string scheme = "light";        // "dark" on a dark desktop
};

// Removes blanks and control characters (bytes up to 32) from both ends.
std::string TrimBlanksAndControls(const std::string& text);

// Reads author, pubDate, link (trimmed), description and the channel's language of the first item of
// the feed file whose title is exactly title (the item texts a page is built
// from). Every field is empty when the file cannot be read or no item matches.
ItemPageFields ReadItemPageFields(const std::string& feedPath, const std::string& title);

// "DIRECT" in any letter case: items open their link instead of a page.
bool IsDirectMode(const std::string& showInfoType);

// The template of style in folder (which ends in '/'): style + ".html", else
// "default.html"; empty when neither exists.
std::string TemplatePathFor(const std::string& folder, const std::string& style);

// Fills the template's own placeholders %TAG_SCHEME% and %TAG_SOURCE_LABEL%
// first (so that item texts cannot carry them in), then %TAG_DATE%,
// %TAG_AUTHOR%, %TAG_TITLE%, %TAG_LINK% and %TAG_DESCRIPTION% (in that
// order, each over the whole text), then turns
// "&amp;", "&gt;", "&lt;", "&nbsp;" (two spaces) and "&quot;" back into
// characters, in that order. The page's <html> element gets lang = the
// language (a language tag only: letters, digits and '-') unless it names one.
// No removal of scripts here.
std::string FillItemTemplate(const std::string& templateText, const ItemPageFields& fields);

// What the reader does for an item.
struct ItemPagePlan {
  enum Kind {
    Nothing,    // no template at all: the reader keeps what it shows
    OpenLink,   // navigate to text (the item's link)
    WritePage,  // write text (the filled page, active content removed)
  };
  Kind kind = Nothing;
  std::string text;
};

// The decision for one item: the link in DIRECT mode or when the description is
// empty; otherwise the template of style (or default.html) filled with the
// fields, with every script element and event-handler attribute removed.
ItemPagePlan PlanItemPage(const std::string& viewStylesFolder, const std::string& style,
                          const std::string& showInfoType, const ItemPageFields& fields);
