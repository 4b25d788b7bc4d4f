/*
 * Decides whether a feed item matches the keywords of a watch, and converts keywords and flags to
 * and from their stored text. The matcher folds its keywords once, when built; a caller can then
 * run QuickTest over a whole folded feed before SplitItem cuts out each item's title and
 * description and Matches counts the keywords in them. Folded text must keep the offsets of the
 * original, because positions found in one are used in the other.
 */
#include "core/extended/WatchMatch.h"

#include <algorithm>

#include "core/channels/OpmlFile.h"

namespace {
bool Flag(const std::string& text, size_t i) { return i < text.size() && text[i] == '1'; }
char FlagChar(bool on) { return on ? '1' : '0'; }
// Unsigned, so that UTF-8 bytes above 0x7F do not compare as negative and pass for control
// characters.
bool IsBlankOrControl(unsigned char c) { return c <= ' ' || c == 0x7F; }
bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// First occurrence of needle (lower case) in lowerHay, both folded alike.
size_t Find(std::string_view hay, std::string_view needle) { return hay.find(needle); }

// Position of tag in item, tag letters compared without case; npos if missing.
size_t FindTagNoCase(std::string_view item, std::string_view lowerTag, size_t from) {
  if (lowerTag.empty() || item.size() < lowerTag.size()) return std::string_view::npos;
  for (size_t i = from; i + lowerTag.size() <= item.size(); ++i) {
    i = item.find('<', i);
    if (i == std::string_view::npos || i + lowerTag.size() > item.size()) return std::string_view::npos;
    // The search for '<' has already matched the first character, so lowerTag must begin with it
    // and be in lower case.
    size_t k = 1;
    while (k < lowerTag.size()) {
      unsigned char c = static_cast<unsigned char>(item[i + k]);
      if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
      if (c != static_cast<unsigned char>(lowerTag[k])) break;
      ++k;
    }
    if (k == lowerTag.size()) return i;
  }
  return std::string_view::npos;
}

bool Between(std::string_view item, std::string_view open, std::string_view close, std::string_view& out) {
  size_t a = FindTagNoCase(item, open, 0);
  if (a == std::string_view::npos) return false;
  a += open.size();
  size_t b = FindTagNoCase(item, close, a);
  if (b == std::string_view::npos) return false;
  // The result is a view into item, which lets callers work out its offset in the feed. For
  // "<title>Rain</title>" a is 7 and b is 11, giving "Rain".
  out = item.substr(a, b - a);
  return true;
}
}  // namespace

// A position past the end reads as off: location "10" searches titles only, and options "01" turns
// on matchCase and leaves allWords off.
WatchFlags ParseWatchFlags(const std::string& location, const std::string& options) {
  WatchFlags f;
  f.inTitle = Flag(location, 0);
  f.inDesc = Flag(location, 1);
  f.wholeWords = Flag(options, 0);
  f.matchCase = Flag(options, 1);
  f.allWords = Flag(options, 2);
  return f;
}

std::string LocationText(const WatchFlags& f) { return {FlagChar(f.inTitle), FlagChar(f.inDesc)}; }
std::string OptionsText(const WatchFlags& f) {
  return {FlagChar(f.wholeWords), FlagChar(f.matchCase), FlagChar(f.allWords)};
}

std::string KeywordsToCommaText(const std::vector<std::string>& keywords) {
  std::string out;
  for (size_t i = 0; i < keywords.size(); ++i) {
    if (i) out += ',';
    const std::string& k = keywords[i];
    bool quote = std::any_of(k.begin(), k.end(), [](char c) {
      return IsBlankOrControl(static_cast<unsigned char>(c)) || c == ',' || c == '"';
    });
    if (!quote) {
      out += k;
      continue;
    }
    out += '"';
    for (char c : k) {
      // A quote inside a quoted keyword is doubled, so a "b" is stored as "a ""b""".
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

std::vector<std::string> CommaTextToKeywords(const std::string& text) { return SplitCommaText(text); }

WatchMatcher::WatchMatcher(std::vector<std::string> keywords, WatchFlags flags)
    : keywords_(std::move(keywords)), flags_(flags) {
  lowerKeywords_.reserve(keywords_.size());
  // Kept index for index with keywords_, as Hits picks from either list by the same index.
  for (const std::string& k : keywords_) lowerKeywords_.push_back(AsciiLower(k));
}

bool WatchMatcher::HasKeyword() const {
  return std::any_of(keywords_.begin(), keywords_.end(), [](const std::string& k) { return !k.empty(); });
}

// Ignores case, word bounds and the choice of fields, so true only means that some keyword occurs
// somewhere; Matches still has to decide.
bool WatchMatcher::QuickTest(std::string_view lowerText) const {
  for (const std::string& k : lowerKeywords_)
    if (!k.empty() && Find(lowerText, k) != std::string_view::npos) return true;
  return false;
}

int WatchMatcher::Hits(std::string_view text, std::string_view lowerText) const {
  int hits = 0;
  for (size_t i = 0; i < keywords_.size(); ++i) {
    const std::string& k = flags_.matchCase ? keywords_[i] : lowerKeywords_[i];
    if (k.empty()) continue;
    size_t at = Find(flags_.matchCase ? text : lowerText, k);
    if (at == std::string_view::npos) continue;
    ++hits;
    if (!flags_.wholeWords) continue;
    size_t end = at + k.size();
    // Either end of the text counts as a word bound, and so does any byte that is not an ASCII
    // letter or digit. For "art" in "smart" at is 2 and the character before is 'm', so the hit is
    // taken back.
    bool before = at > 0 && IsAsciiAlnum(static_cast<unsigned char>(text[at - 1]));
    bool after = end < text.size() && IsAsciiAlnum(static_cast<unsigned char>(text[end]));
    if (before || after) --hits;
  }
  return hits;
}

bool WatchMatcher::Matches(std::string_view title, std::string_view description) const {
  // Folding is skipped where the result would go unread: Hits uses the original text under
  // matchCase, and a field that is switched off is not searched.
  std::string lowerTitle = flags_.matchCase || !flags_.inTitle ? std::string() : AsciiLower(title);
  std::string lowerDescription = flags_.matchCase || !flags_.inDesc ? std::string() : AsciiLower(description);
  return Matches(title, description, lowerTitle, lowerDescription);
}

bool WatchMatcher::Matches(std::string_view title, std::string_view description, std::string_view lowerTitle,
                           std::string_view lowerDescription) const {
  int titleHits = flags_.inTitle ? Hits(title, lowerTitle) : 0;
  int descHits = flags_.inDesc ? Hits(description, lowerDescription) : 0;
  int n = static_cast<int>(keywords_.size());
  // The keywords must all be in the same field: with two keywords, one found in the title and the
  // other in the description, both counts are 1 and the item does not match.
  if (flags_.allWords) return titleHits >= n || descHits >= n;
  return titleHits >= 1 || descHits >= 1;
}

bool WatchMatcher::SplitItem(std::string_view item, std::string_view& title, std::string_view& description) {
  return Between(item, "<title>", "</title>", title) && Between(item, "<description>", "</description>", description);
}
