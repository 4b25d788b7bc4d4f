#include "core/formats/FeedMarkupRules.h"

#include <cstring>

namespace feed_markup {

namespace {

// The first '>' of tag, from index from (the tag always ends with '>').
size_t FirstGt(std::string_view t, size_t from) {
  size_t g = t.find('>', from);
  return g == npos ? t.size() - 1 : g;
}

}  // namespace

bool StartsNoCase(std::string_view s, size_t pos, std::string_view what) {
  if (pos + what.size() > s.size()) return false;
  for (size_t i = 0; i < what.size(); ++i)
    if (Lower(s[pos + i]) != what[i]) return false;
  return true;
}

bool StartsWith(std::string_view s, size_t pos, std::string_view what) {
  return pos + what.size() <= s.size() && s.compare(pos, what.size(), what) == 0;
}

size_t FindNoCase(std::string_view s, size_t from, std::string_view what) {
  while (from < s.size()) {
    const void* p = std::memchr(s.data() + from, what[0], s.size() - from);
    if (!p) return npos;
    size_t i = static_cast<const char*>(p) - s.data();
    if (StartsNoCase(s, i, what)) return i;
    from = i + 1;
  }
  return npos;
}

size_t Find(std::string_view s, size_t from, std::string_view what) {
  if (from > s.size()) return npos;
  return s.find(what, from);
}

// Index into kListed of a name compared without case, or -1.
int ListedIndex(std::string_view name) {
  for (size_t i = 0; i < std::size(kListed); ++i) {
    std::string_view l = kListed[i];
    if (l.size() != name.size()) continue;
    size_t k = 0;
    while (k < l.size() && Lower(name[k]) == Lower(l[k])) ++k;
    if (k == l.size()) return static_cast<int>(i);
  }
  return -1;
}

// ---- The first line starts at its declaration.

// Start of the declaration match "<?xml [^>]*?>" in line, or npos.
size_t DeclarationStart(std::string_view line) {
  size_t from = 0;
  while (true) {
    size_t i = FindNoCase(line, from, "<?xml ");
    if (i == npos) return npos;
    size_t gt = line.find('>', i + 6);
    if (gt == npos) return npos;
    if (gt >= i + 7 && line[gt - 1] == '?') return i;
    from = gt + 1;
  }
}

// ---- Prefix removal as the loops do it, one tag at a time.

// End of the element name in tag, starting at index from.
size_t NameEnd(std::string_view t, size_t from) {
  size_t i = from;
  while (i < t.size() && !IsWs(t[i]) && t[i] != '/' && t[i] != '>') ++i;
  return i;
}

// Whether cur ("<" or "</" at 0..lead-1, then the rest) matches
// "<[^!/][^ >]*:[^ />]+>" (lead 1) or "</[^ >]*:[^ />]+>" (lead 2), looking only up
// to its first '>'.
bool MatchesPrefixPattern(std::string_view cur, size_t lead) {
  size_t gt = FirstGt(cur, lead);
  if (gt >= cur.size() || cur[gt] != '>') return false;
  if (lead == 1) {
    if (gt < 2 || cur[1] == '!' || cur[1] == '/') return false;
  }
  // No space after the lead (the first character of an opening tag may be one).
  for (size_t i = lead == 1 ? 2 : 2; i < gt; ++i)
    if (cur[i] == ' ') return false;
  // A colon at index >= 2 followed by at least one character and no '/'.
  size_t lastSlash = npos;
  for (size_t i = gt; i-- > 2;) {
    if (cur[i] == '/') {
      lastSlash = i;
      break;
    }
  }
  size_t lo = lastSlash == npos ? 2 : lastSlash + 1;
  for (size_t c = lo; c + 1 < gt; ++c)
    if (cur[c] == ':') return true;
  return false;
}

// Number of name bytes the prefix loops remove from an opening tag (t starts
// with '<'). A prefix is only removed while the colon lies in the name.
size_t OpeningStrip(std::string_view t) {
  size_t k = 0;  // current tag is "<" + t.substr(1 + k)
  std::string cur;
  auto view = [&](size_t kk) {
    cur.assign("<");
    cur.append(t.substr(1 + kk));
    return std::string_view(cur);
  };
  while (true) {
    std::string_view c = view(k);
    if (!MatchesPrefixPattern(c, 1)) break;
    size_t colon = c.find(':', 1);
    if (colon == npos || colon >= NameEnd(c, 1)) break;
    k += colon;
  }
  while (true) {
    std::string_view c = view(k);
    if (!StartsNoCase(c, 0, "<rdf:") || FirstGt(c, 5) == 5) break;
    if (NameEnd(c, 1) <= 5) break;
    k += 4;
  }
  return k;
}

size_t ClosingStrip(std::string_view t) {
  size_t k = 0;
  std::string cur;
  while (true) {
    cur.assign("</");
    cur.append(t.substr(2 + k));
    std::string_view c(cur);
    if (!MatchesPrefixPattern(c, 2)) break;
    size_t colon = c.find(':', 2);
    if (colon == npos || colon >= NameEnd(c, 2)) break;
    k += colon - 1;
  }
  return k;
}

// The replacements applied, as they stand, to a comment: markup in a comment is
// not text, so the document stays the same whatever they do there.
std::string LiteralRegion(std::string_view r) {
  if (r.find('<', 1) == npos) return std::string(r);
  std::string t;
  t.reserve(r.size() + 32);
  // Prefix loops on every "<...>" span.
  size_t i = 0;
  while (i < r.size()) {
    size_t lt = r.find('<', i);
    if (lt == npos) {
      t.append(r.substr(i));
      break;
    }
    t.append(r.substr(i, lt - i));
    size_t gt = r.find('>', lt);
    if (gt == npos) {
      t.append(r.substr(lt));
      break;
    }
    std::string span(r.substr(lt, gt - lt + 1));
    bool closing = span.size() > 1 && span[1] == '/';
    if (!closing) {
      while (MatchesPrefixPattern(span, 1)) span = "<" + span.substr(span.find(':', 1) + 1);
      while (StartsNoCase(span, 0, "<rdf:") && span.size() > 6) span = "<" + span.substr(5);
    } else {
      while (MatchesPrefixPattern(span, 2)) span = "</" + span.substr(span.find(':', 2) + 1);
    }
    if (span.size() == gt - lt + 1) {
      // No match here: the next '<' may start one.
      t += '<';
      i = lt + 1;
      continue;
    }
    t += span;
    i = gt + 1;
  }
  // Marker removal, then the wrapping of the listed names.
  std::string u;
  u.reserve(t.size());
  for (size_t k = 0; k < t.size();) {
    if (t[k] == '>') {
      size_t j = k + 1;
      while (j < t.size() && IsWs(t[j])) ++j;
      if (StartsNoCase(t, j, "<![cdata[")) {
        u += '>';
        k = j + 9;
        continue;
      }
    }
    u += t[k++];
  }
  t.clear();
  for (size_t k = 0; k < u.size();) {
    if (StartsWith(u, k, "]]>")) {
      size_t j = k + 3;
      while (j < u.size() && IsWs(u[j])) ++j;
      if (StartsWith(u, j, "</")) {
        k = j;
        continue;
      }
    }
    t += u[k++];
  }
  u.clear();
  for (size_t k = 0; k < t.size();) {
    if (t[k] == '<') {
      bool closing = k + 1 < t.size() && t[k + 1] == '/';
      size_t b = k + (closing ? 2 : 1);
      size_t gt = t.find('>', b);
      if (gt != npos) {
        int listed = ListedIndex(std::string_view(t).substr(b, gt - b));
        if (listed >= 0) {
          if (closing) {
            u += " ]]></";
            u.append(kListed[listed]);
            u += '>';
          } else {
            u += '<';
            u.append(kListed[listed]);
            u += "><![CDATA[";
          }
          k = gt + 1;
          continue;
        }
      }
    }
    u += t[k++];
  }
  return u;
}

}  // namespace feed_markup
