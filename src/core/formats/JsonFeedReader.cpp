#include "core/base/UrlResolve.h"
#include "core/formats/FeedReaders.h"
#include "core/formats/HtmlText.h"
#include "core/formats/JsonValue.h"

namespace {

// Name of the first author: "authors" (1.1) before "author" (1.0).
std::string AuthorOf(const JsonValue& v) {
  const JsonValue* authors = v.get("authors");
  if (authors && authors->isArray()) {
    for (const JsonValue& a : authors->items()) {
      std::string name = CollapseSpace(a.getText("name"));
      if (!name.empty()) return name;
    }
  }
  const JsonValue* author = v.get("author");
  if (author && author->isObject()) return CollapseSpace(author->getText("name"));
  return {};
}

// A title for an item that has none (JSON Feed allows that): the start of its
// text, so items stay apart in the list and in per-item marks.
std::string TitleFromText(const std::string& text) {
  const size_t kMax = 60;
  std::string plain = CollapseSpace(text);
  if (plain.size() <= kMax) return plain;
  size_t cut = kMax;
  while (cut > 0 && (static_cast<unsigned char>(plain[cut]) & 0xC0) == 0x80) --cut;  // whole characters
  size_t space = plain.rfind(' ', cut);
  if (space != std::string::npos && space > kMax / 2) cut = space;
  return plain.substr(0, cut) + "...";
}

}  // namespace

ConvertedFeed ReadJsonFeed(const JsonValue& feed, const std::string& feedUrl) {
  ConvertedFeed out;
  // Relative addresses are resolved against the address the feed came from,
  // else against the address it names for itself.
  std::string base = feedUrl.empty() ? feed.getText("feed_url") : feedUrl;
  out.title = CollapseSpace(feed.getText("title"));
  std::string home = feed.getText("home_page_url");
  if (!home.empty()) out.link = ResolveUrl(base, home);
  out.description = CollapseSpace(feed.getText("description"));
  out.language = feed.getText("language");
  std::string feedAuthor = AuthorOf(feed);
  const JsonValue* items = feed.get("items");
  if (items && items->isArray()) {
    for (const JsonValue& v : items->items()) {
      if (!v.isObject()) continue;
      ConvertedItem it;
      std::string html = v.getText("content_html");
      std::string text = v.getText("content_text");
      std::string summary = v.getText("summary");
      it.description = !html.empty() ? html : !text.empty() ? EscapeHtml(text) : EscapeHtml(summary);
      it.title = CollapseSpace(v.getText("title"));
      if (it.title.empty()) {
        it.title = TitleFromText(!summary.empty() ? summary : !text.empty() ? text : HtmlToPlainText(html));
      }
      std::string url = v.getText("url");
      if (url.empty()) url = v.getText("external_url");
      if (!url.empty()) it.link = ResolveUrl(base, url);
      it.author = AuthorOf(v);
      if (it.author.empty()) it.author = feedAuthor;
      std::string date = v.getText("date_published");
      if (date.empty()) date = v.getText("date_modified");
      SetItemDate(it, date);
      it.guid = v.getText("id");
      const JsonValue* tags = v.get("tags");
      if (tags && tags->isArray() && !tags->items().empty() && tags->items()[0].isString())
        it.category = CollapseSpace(tags->items()[0].text());
      const JsonValue* att = v.get("attachments");
      if (att && att->isArray() && !att->items().empty() && att->items()[0].isObject()) {
        const JsonValue& a = att->items()[0];
        std::string aurl = a.getText("url");
        if (!aurl.empty()) {
          it.enclosureUrl = ResolveUrl(base, aurl);
          it.enclosureLength = a.getText("size_in_bytes");
          it.enclosureType = a.getText("mime_type");
        }
      }
      out.items.push_back(std::move(it));
    }
  }
  // JSON Feed has no date of its own: the latest item's date stands in for it.
  out.lastBuildDate = LatestItemDate(out);
  return out;
}
