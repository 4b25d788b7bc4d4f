/*
 * Turns one feed item into what the reader displays: a link to open or a finished HTML page. The
 * item is looked up by title in the feed file, its fields are put into a style's template, and the
 * plan carries the result. Reading and planning are separate calls joined by ItemPageFields;
 * reading leaves the scheme and source label unset, so a caller that wants them in the page sets
 * them in between.
 */
#include "core/reader/ItemPage.h"

#include <cctype>
#include <cstring>

#include "core/base/FileIo.h"
#include "core/base/Utils.h"
#include "core/formats/FeedDate.h"
#include "core/reader/HtmlScrub.h"
#include "core/store/ItemSelection.h"
#include "core/xml/XmlFile.h"

std::string TrimBlanksAndControls(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  return text.substr(b, e - b);
}

namespace {
// A BCP 47 tag as feeds write it ("en", "zh-cn", "en-US"); "" for anything else.
std::string LanguageTag(const std::string& text) {
  if (text.empty() || text.size() > 35) return {};
  // Letters, digits and hyphens only, so the tag can stand between quotes in the page without
  // escaping; "en_US" is refused.
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return {};
  return text;
}

// Gives the first <html> start tag lang="tag" when it has no lang of its own, so
// the page's text is set for its language (punctuation, line breaking, fonts).
std::string WithPageLanguage(const std::string& page, const std::string& language) {
  std::string tag = LanguageTag(language);
  if (tag.empty()) return page;
  // Lowered byte by byte, so a position found in this copy is valid in page too.
  std::string lower = page;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t at = 0;
  while ((at = lower.find("<html", at)) != std::string::npos) {
    // The character after the name must end it, or a longer name such as "<htmlx" would match.
    char next = at + 5 < lower.size() ? lower[at + 5] : '\0';
    if (next == '>' || next == ' ' || next == '\t' || next == '\r' || next == '\n') break;
    at += 5;
  }
  if (at == std::string::npos) return page;
  size_t end = lower.find('>', at);
  if (end == std::string::npos) return page;
  std::string attrs = lower.substr(at + 5, end - at - 5);
  // Looks for lang as a whole name, with blanks allowed before the equals sign: "xml:lang=" is
  // passed over because a colon stands before it.
  for (size_t p = attrs.find("lang"); p != std::string::npos; p = attrs.find("lang", p + 4)) {
    bool startsWord = p == 0 || std::isspace(static_cast<unsigned char>(attrs[p - 1]));
    size_t q = p + 4;
    while (q < attrs.size() && std::isspace(static_cast<unsigned char>(attrs[q]))) ++q;
    if (startsWord && q < attrs.size() && attrs[q] == '=') return page;
  }
  return page.substr(0, at + 5) + " lang=\"" + tag + "\"" + page.substr(at + 5);
}
}  // namespace

ItemPageFields ReadItemPageFields(const std::string& feedPath, const std::string& title) {
  ItemPageFields f;
  // Set before the load, so a feed file that cannot be read still gives fields with the title.
  f.title = title;
  pugi::xml_document doc;
  std::string encoding, error;
  if (!LoadXmlFile(feedPath, doc, encoding, error)) return f;
  pugi::xml_node root = doc.document_element();
  pugi::xml_node channel = root.first_child();
  f.language = TrimBlanksAndControls(NodeText(channel.child("language")));
  for (pugi::xml_node item = channel.first_child(); item; item = item.next_sibling()) {
    if (std::strcmp(item.name(), "item") != 0 || !item.first_child()) continue;
    // The title is the only key and must match exactly; of several items with one title the first
    // is used.
    if (NodeText(item.child("title")) != title) continue;
    f.author = NodeText(item.child("author"));
    f.pubDate = NodeText(item.child("pubDate"));
    // Shown like the list shows it; a text that is no date stays as written.
    FeedDate d;
    if (ParseFeedDate(f.pubDate, d)) f.pubDate = FormatLocalDate(d.instant, ShownDateFormat());
    f.link = TrimBlanksAndControls(NodeText(item.child("link")));
    f.description = NodeText(item.child("description"));
    break;
  }
  return f;
}

bool IsDirectMode(const std::string& showInfoType) {
  std::string upper = showInfoType;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == "DIRECT";
}

std::string TemplatePathFor(const std::string& folder, const std::string& style) {
  std::string path = folder + style + ".html";
  if (FileExists(path)) return path;
  path = folder + "default.html";
  return FileExists(path) ? path : std::string();
}

std::string FillItemTemplate(const std::string& templateText, const ItemPageFields& fields) {
  std::string page = templateText;
  page = ReplaceAllText(page, "%TAG_SCHEME%", fields.scheme);
  page = ReplaceAllText(page, "%TAG_SOURCE_LABEL%", fields.sourceLabel);
  page = ReplaceAllText(page, "%TAG_DATE%", fields.pubDate);
  page = ReplaceAllText(page, "%TAG_AUTHOR%", fields.author);
  page = ReplaceAllText(page, "%TAG_TITLE%", fields.title);
  page = ReplaceAllText(page, "%TAG_LINK%", fields.link);
  page = ReplaceAllText(page, "%TAG_DESCRIPTION%", fields.description);
  // The references are decoded over the whole page, template included. As &amp; goes first, doubly
  // escaped text opens fully: "&amp;lt;" turns into "&lt;" here and into "<" two steps later.
  page = ReplaceAllText(page, "&amp;", "&");
  page = ReplaceAllText(page, "&gt;", ">");
  page = ReplaceAllText(page, "&lt;", "<");
  page = ReplaceAllText(page, "&nbsp;", "  ");
  page = ReplaceAllText(page, "&quot;", "\"");
  return WithPageLanguage(page, fields.language);
}

ItemPagePlan PlanItemPage(const std::string& viewStylesFolder, const std::string& style,
                          const std::string& showInfoType, const ItemPageFields& fields) {
  ItemPagePlan plan;
  if (IsDirectMode(showInfoType) || fields.description.empty()) {
    plan.kind = ItemPagePlan::OpenLink;
    plan.text = fields.link;
    return plan;
  }
  std::string path = TemplatePathFor(viewStylesFolder, style);
  std::string templateText;
  // Without a readable template the plan goes back with the kind and text it was constructed with.
  if (path.empty() || !ReadFileBytes(path, templateText)) return plan;
  plan.kind = ItemPagePlan::WritePage;
  // The removal has to follow the fill, because the decoding there can turn escaped text into live
  // tags.
  plan.text = RemoveActiveContent(FillItemTemplate(templateText, fields));
  return plan;
}
