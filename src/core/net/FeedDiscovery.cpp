/*
 * Scans HTML text directly, without building a document tree, to list the feeds a page announces.
 * FindFeedLinks first converts the page to UTF-8 using the charset PageCharset finds, then settles
 * the base address, then walks from one '<' to the next. ReadTag does the parsing for these passes
 * and reports where a tag ends, which lets the walk jump over attribute text. Broken markup ends
 * or skips part of the scan, and feeds already found are still returned.
 */
#include "core/net/FeedDiscovery.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "core/base/Encoding.h"
#include "core/base/UrlResolve.h"
#include "core/base/Utils.h"
#include "core/formats/HtmlText.h"

namespace {

// The cast matters because std::isspace is undefined for negative values, which bytes above 127
// can be where char is signed.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Case-insensitive search for an ASCII needle given in lower case.
size_t FindNoCase(const std::string& hay, const std::string& needle, size_t from) {
  if (needle.empty() || hay.size() < needle.size()) return std::string::npos;
  // The bound keeps hay[i + k] inside the string, and a start beyond the end simply finds nothing.
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && std::tolower(static_cast<unsigned char>(hay[i + k])) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string::npos;
}

// Callers reuse one Tag for many reads. The fields describe a complete tag only after ReadTag
// returns true; a failed read can leave some of them filled.
struct Tag {
  std::string name;                          // lower case
  std::map<std::string, std::string> attrs;  // lower-case names, raw values
  size_t end = 0;                            // one past '>'
};

// Reads the tag whose '<' is at pos; false when it is not a start tag.
bool ReadTag(const std::string& s, size_t pos, Tag& tag) {
  size_t i = pos + 1;
  // Requiring a letter turns away end tags, comments and doctypes, whose second character is '/'
  // or '!'.
  if (i >= s.size() || !std::isalpha(static_cast<unsigned char>(s[i]))) return false;
  size_t b = i;
  while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '-' || s[i] == ':')) ++i;
  tag.name = AsciiLower(s.substr(b, i - b));
  tag.attrs.clear();
  for (;;) {
    while (i < s.size() && (IsSpace(s[i]) || s[i] == '/')) ++i;
    if (i >= s.size()) return false;
    if (s[i] == '>') {
      tag.end = i + 1;
      return true;
    }
    // The name may be empty here only when a stray '=' comes next. That '=' is then consumed
    // below, so each pass moves forward and the loop ends.
    size_t nb = i;
    while (i < s.size() && !IsSpace(s[i]) && s[i] != '=' && s[i] != '>' && s[i] != '/') ++i;
    std::string name = AsciiLower(s.substr(nb, i - nb));
    while (i < s.size() && IsSpace(s[i])) ++i;
    std::string value;
    if (i < s.size() && s[i] == '=') {
      ++i;
      while (i < s.size() && IsSpace(s[i])) ++i;
      if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
        char q = s[i++];
        size_t close = s.find(q, i);
        // Without its closing quote the value has no known end, so the whole tag is refused.
        if (close == std::string::npos) return false;
        value = s.substr(i, close - i);
        i = close + 1;
      } else {
        // A slash does not end an unquoted value, so href=/feed/ keeps its last character.
        size_t vb = i;
        while (i < s.size() && !IsSpace(s[i]) && s[i] != '>') ++i;
        value = s.substr(vb, i - vb);
      }
    }
    // The first of several attributes with the same name wins, and nameless ones are dropped.
    if (!name.empty() && !tag.attrs.count(name)) tag.attrs[name] = value;
  }
}

// The charset a page names in <meta charset> or <meta http-equiv content>.
std::string PageCharset(const std::string& page) {
  size_t pos = 0;
  Tag tag;
  while ((pos = FindNoCase(page, "<meta", pos)) != std::string::npos) {
    if (ReadTag(page, pos, tag)) {
      auto cs = tag.attrs.find("charset");
      if (cs != tag.attrs.end()) return CollapseSpace(cs->second);
      auto content = tag.attrs.find("content");
      if (content != tag.attrs.end()) {
        std::string c = AsciiLower(content->second);
        size_t at = c.find("charset=");
        if (at != std::string::npos) {
          // Skips the 8 characters of "charset=", so "text/html; charset=utf-8" gives "utf-8".
          // With no stop character, substr takes the rest.
          std::string v = c.substr(at + 8);
          size_t stop = v.find_first_of("; \"'");
          return v.substr(0, stop);
        }
      }
    }
    // Steps past "<meta" whether or not the tag could be read; otherwise the search would find the
    // same place forever.
    pos += 5;
  }
  return {};
}

bool HasToken(const std::string& list, const std::string& token) {
  std::string l = AsciiLower(list);
  size_t i = 0;
  while (i < l.size()) {
    while (i < l.size() && IsSpace(l[i])) ++i;
    size_t b = i;
    while (i < l.size() && !IsSpace(l[i])) ++i;
    // Compares whole words: "alternate stylesheet" holds "alternate", "alternates" does not. Only
    // the list is lowered, so token must already be lower case. The i > b test ignores the empty
    // word after trailing spaces.
    if (l.compare(b, i - b, token) == 0 && i > b) return true;
  }
  return false;
}

bool IsFeedType(const std::string& type) {
  return type == "application/rss+xml" || type == "application/atom+xml" || type == "application/rdf+xml" ||
         type == "application/feed+json";
}

std::string MediaType(const std::string& type) {
  std::string t = AsciiLower(CollapseSpace(type));
  size_t semi = t.find(';');
  // "Application/RSS+XML; charset=utf-8" becomes "application/rss+xml", the form IsFeedType
  // compares with.
  if (semi != std::string::npos) t = CollapseSpace(t.substr(0, semi));
  return t;
}

}  // namespace

bool AnnouncesFeed(const std::string& rel, const std::string& type) {
  return HasToken(rel, "alternate") && IsFeedType(MediaType(type));
}

bool LooksLikeHtml(const std::string& bytes) {
  std::string head = bytes.substr(0, 2048);
  return FindNoCase(head, "<!doctype html", 0) != std::string::npos ||
         FindNoCase(head, "<html", 0) != std::string::npos || FindNoCase(head, "<head", 0) != std::string::npos;
}

std::vector<DiscoveredFeed> FindFeedLinks(const std::string& raw, const std::string& pageUrl) {
  std::string page;
  std::string charset = PageCharset(raw.substr(0, 4096));
  // A page with no named charset, or one that ToUtf8 cannot convert, is scanned as its raw bytes.
  if (charset.empty() || !ToUtf8(raw, charset, page)) page = raw;

  std::vector<DiscoveredFeed> found;
  Tag tag;
  // The first <base href> applies to the whole page, links before it included.
  std::string base = pageUrl;
  for (size_t b = FindNoCase(page, "<base", 0); b != std::string::npos; b = FindNoCase(page, "<base", b + 5)) {
    if (ReadTag(page, b, tag) && tag.name == "base" && tag.attrs.count("href")) {
      // The base may itself be relative, hence the resolve against pageUrl. A <base> without href
      // does not end the search.
      base = ResolveUrl(pageUrl, DecodeHtmlEntities(tag.attrs["href"]));
      break;
    }
  }
  size_t i = 0;
  while ((i = page.find('<', i)) != std::string::npos) {
    if (page.compare(i, 4, "<!--") == 0) {
      size_t end = page.find("-->", i + 4);
      if (end == std::string::npos) break;
      i = end + 3;
      continue;
    }
    if (!ReadTag(page, i, tag)) {
      ++i;
      continue;
    }
    i = tag.end;
    if (tag.name == "script" || tag.name == "style") {
      size_t end = FindNoCase(page, "</" + tag.name, i);
      if (end == std::string::npos) break;
      // Markup inside scripts and styles is only text, so the walk resumes at the end tag, which
      // ReadTag rejects and the loop then steps over.
      i = end;
      continue;
    }
    // Indexing a missing attribute yields an empty string, which fails the test.
    if (tag.name != "link" || !AnnouncesFeed(tag.attrs["rel"], tag.attrs["type"])) continue;
    std::string type = MediaType(tag.attrs["type"]);
    std::string href = CollapseSpace(DecodeHtmlEntities(tag.attrs["href"]));
    if (href.empty()) continue;
    DiscoveredFeed f;
    f.url = ResolveUrl(base, href);
    f.title = CollapseSpace(DecodeHtmlEntities(tag.attrs["title"]));
    f.type = type;
    // Compared after resolving, so a relative and an absolute link to the same feed count once,
    // with the first one's title.
    bool dup = std::any_of(found.begin(), found.end(), [&](const DiscoveredFeed& d) { return d.url == f.url; });
    if (!dup) found.push_back(std::move(f));
  }
  return found;
}
