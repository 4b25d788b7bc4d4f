#include "FeedNormalizer.h"

#include <cstring>
#include <vector>

#include "Encoding.h"
#include "FeedFormats.h"
#include "FileIo.h"
#include "Utils.h"

// The rewrite is done in one pass over the markup instead of one pass per
// pattern. For every feed it writes what these whole-text replacements would:
//   - prefixes off opening tags without attributes ("<[^!/][^ >]*:[^ />]+>"), off
//     rdf opening tags ("<rdf:[^>]+>") and off closing tags
//     ("</[^ >]*:[^ />]+>"), one prefix per pass until none matches;
//   - CDATA markers removed where ">\s*<![CDATA[" and "]]>\s*</" match;
//   - "<name>" / "</name>" of the eighteen listed elements turned into
//     "<name><![CDATA[" / " ]]></name>";
//   - a header comment and a stylesheet instruction after the XML declaration,
// except where those replacements would break the document or lose text:
//   - a closing tag keeps the name its opening tag kept (prefixed tags with
//     attributes keep their prefix at both ends);
//   - a CDATA section of an element outside the list keeps its markers when its
//     text holds markup ('<' or '&');
//   - a listed element whose opening tag has attributes is wrapped too, and one
//     holding child elements is not wrapped at all; several CDATA sections or
//     text mixed with CDATA end up as one section;
//   - the header goes directly after the declaration when the declaration's
//     line goes on with the document, and never into a CDATA section.
// Markup inside CDATA sections, comments and processing instructions is text
// and is left alone.

namespace {

constexpr size_t kMinSize = 50;
constexpr size_t npos = std::string::npos;

inline bool IsWs(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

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

// The elements whose text is wrapped in CDATA, in the case they are written.
constexpr std::string_view kListed[] = {
    "title",  "link",  "description", "language", "copyright", "managingEditor", "webMaster", "generator",  "docs",
    "rating", "cloud", "ttl",         "name",     "author",    "comments",       "comment",   "commentrss", "category"};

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

// ---- Step 2-4: lines joined with CR LF; the first line starts at its declaration.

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

std::string JoinLines(std::string_view in) {
  std::string out;
  out.reserve(in.size() + in.size() / 32 + 8);
  size_t pos = 0;
  bool first = true;
  while (pos < in.size()) {
    // The next line break: CR LF, LF or CR.
    size_t brk = pos;
    const char* base = in.data();
    const void* lf = std::memchr(base + pos, '\n', in.size() - pos);
    size_t lfPos = lf ? static_cast<const char*>(lf) - base : in.size();
    const void* cr = std::memchr(base + pos, '\r', lfPos - pos);
    brk = cr ? static_cast<const char*>(cr) - base : lfPos;
    std::string_view line = in.substr(pos, brk - pos);
    if (first) {
      first = false;
      size_t d = DeclarationStart(line);
      if (d != npos) line.remove_prefix(d);
    }
    out.append(line);
    out += "\r\n";
    if (brk >= in.size()) break;
    if (in[brk] == '\r' && brk + 1 < in.size() && in[brk + 1] == '\n')
      pos = brk + 2;
    else
      pos = brk + 1;
  }
  return out;
}

// ---- Prefix removal as the loops do it, one tag at a time.

// The first '>' of tag, from index from (the tag always ends with '>').
size_t FirstGt(std::string_view t, size_t from) {
  size_t g = t.find('>', from);
  return g == npos ? t.size() - 1 : g;
}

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

// Cheap test before the exact ones: a tag name without ':' keeps its name
// unless it is an rdf tag.
inline bool MayHavePrefix(std::string_view t, size_t nameBegin, size_t gt) {
  return std::memchr(t.data() + nameBegin, ':', gt - nameBegin) != nullptr;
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

struct Span {
  size_t begin, end;
};

class Normalizer {
 public:
  explicit Normalizer(std::string_view s) : s_(s) { out_.reserve(s.size() + s.size() / 8 + 256); }

  std::string Run(std::string_view nowText);

 private:
  struct Open {
    std::string_view rawName;
    std::string outName;
    bool listed = false;    // a listed element holding child elements
    size_t contentOut = 0;  // where its content starts in out_
    size_t cdataEnds = 0;   // cdataEnds_ when it was opened
  };
  struct Piece {
    enum Kind { Text, Cdata, Other } kind;
    size_t begin, end;  // for Cdata: the content
  };

  void Transform();
  size_t StartTag(size_t lt);
  size_t EndTag(size_t lt);
  size_t Cdata(size_t lt);
  size_t Raw(size_t lt, size_t end);
  bool TryLeaf(size_t lt, size_t gt, std::string_view rawName, size_t nameEnd, int listed, size_t& next);
  size_t TagEnd(size_t lt) const;
  std::string Header(std::string_view nowText) const;
  bool InsertableAt(size_t from, size_t at) const;

  std::string_view s_;
  std::string out_;
  std::vector<Open> stack_;
  std::vector<Piece> pieces_;
  bool sawRoot_ = false;
  size_t declOut_ = npos, declOutEnd_ = npos;
  bool looseBreaks_ = false;
  size_t cdataEnds_ = 0;  // "]]>" written so far (sections kept, wrapped texts)
};

// End ('>' index) of the tag opening at lt; quotes are honoured unless a '<'
// turns up inside them (then the first '>' ends the tag). npos when there is no '>'.
size_t Normalizer::TagEnd(size_t lt) const {
  const size_t n = s_.size();
  size_t i = lt + 1;
  while (i < n) {
    char c = s_[i];
    if (c == '>') return i;
    if (c == '"' || c == '\'') {
      size_t q = i + 1;
      while (q < n && s_[q] != c && s_[q] != '<') ++q;
      if (q >= n || s_[q] == '<') return s_.find('>', lt);
      i = q + 1;
      continue;
    }
    if (c == '<') return s_.find('>', lt);
    ++i;
  }
  return npos;
}

size_t Normalizer::Raw(size_t lt, size_t end) {
  if (end == npos) end = s_.size();
  out_.append(s_.substr(lt, end - lt));
  return end;
}

size_t Normalizer::Cdata(size_t lt) {
  size_t ce = Find(s_, lt + 9, "]]>");
  if (ce == npos) return Raw(lt, npos);
  size_t after = ce + 3;
  // ">\s*<![CDATA[" and "]]>\s*</".
  size_t b = lt;
  while (b > 0 && IsWs(s_[b - 1])) --b;
  bool openGoes = b > 0 && s_[b - 1] == '>';
  size_t a = after;
  while (a < s_.size() && IsWs(s_[a])) ++a;
  bool closeGoes = StartsWith(s_, a, "</");
  if (!(openGoes && closeGoes)) {
    out_.append(s_.substr(lt, after - lt));
    ++cdataEnds_;
    return after;
  }
  // The whitespace on both sides goes with the markers.
  size_t wsBefore = lt - b;
  if (out_.size() >= wsBefore) out_.resize(out_.size() - wsBefore);
  std::string_view x = s_.substr(lt + 9, ce - lt - 9);
  bool markup = x.find_first_of("<&") != npos;
  if (markup) {
    out_.append(s_.substr(lt, after - lt));
    ++cdataEnds_;
  } else
    out_.append(x);
  return a;
}

bool Normalizer::TryLeaf(size_t lt, size_t gt, std::string_view rawName, size_t nameEnd, int listed, size_t& next) {
  pieces_.clear();
  size_t q = gt + 1;
  size_t endLt = npos, endGt = npos;
  while (q < s_.size()) {
    const void* p = std::memchr(s_.data() + q, '<', s_.size() - q);
    if (!p) return false;
    size_t l = static_cast<const char*>(p) - s_.data();
    if (l > q) pieces_.push_back({Piece::Text, q, l});
    if (StartsWith(s_, l, "<![CDATA[")) {
      size_t ce = Find(s_, l + 9, "]]>");
      if (ce == npos) return false;
      pieces_.push_back({Piece::Cdata, l + 9, ce});
      q = ce + 3;
    } else if (StartsWith(s_, l, "<!--")) {
      size_t e = Find(s_, l + 4, "-->");
      if (e == npos) return false;
      pieces_.push_back({Piece::Other, l, e + 3});
      q = e + 3;
    } else if (StartsWith(s_, l, "<?")) {
      size_t e = Find(s_, l + 2, "?>");
      if (e == npos) return false;
      pieces_.push_back({Piece::Other, l, e + 2});
      q = e + 2;
    } else if (StartsWith(s_, l, "</") && StartsWith(s_, l + 2, rawName)) {
      size_t e = l + 2 + rawName.size();
      while (e < s_.size() && IsWs(s_[e])) ++e;
      if (e >= s_.size() || s_[e] != '>') return false;
      endLt = l;
      endGt = e;
      break;
    } else {
      return false;  // a child element
    }
  }
  if (endLt == npos) return false;

  std::string_view canonical = kListed[listed];
  // Opening tag: plain "<name>" as the list writes it; with attributes the
  // element is wrapped just the same.
  out_ += '<';
  out_.append(canonical);
  out_.append(s_.substr(nameEnd, gt - nameEnd));
  out_ += "><![CDATA[";
  size_t contentStart = out_.size();

  // Where the replacements would leave exactly the one CDATA section's text
  // (whitespace around it dropped), write that; without CDATA the text stays as
  // it is; otherwise the pieces are joined.
  size_t cdataCount = 0, lastCdata = npos, lastSignificant = npos;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    const Piece& pc = pieces_[i];
    if (pc.kind == Piece::Cdata) {
      ++cdataCount;
      lastCdata = i;
    }
    bool blank = false;
    if (pc.kind == Piece::Text) {
      blank = true;
      for (size_t k = pc.begin; k < pc.end && blank; ++k) blank = IsWs(s_[k]);
    }
    if (!blank) lastSignificant = i;
  }
  bool single = false;
  if (cdataCount == 1 && lastSignificant == lastCdata) {
    // The section must follow a '>' (the opening tag, a comment, text ending in '>').
    size_t i = lastCdata;
    size_t before = i;
    while (before > 0 && pieces_[before - 1].kind == Piece::Text) {
      const Piece& t = pieces_[before - 1];
      size_t k = t.end;
      while (k > t.begin && IsWs(s_[k - 1])) --k;
      if (k > t.begin) {
        single = s_[k - 1] == '>';
        break;
      }
      --before;
    }
    if (before == 0 || pieces_[before - 1].kind != Piece::Text) single = true;
    if (single) {
      for (size_t j = 0; j < i; ++j) {
        const Piece& pc = pieces_[j];
        std::string_view v = s_.substr(pc.begin, pc.end - pc.begin);
        if (j + 1 == i && pc.kind == Piece::Text) {
          size_t k = v.size();
          while (k > 0 && IsWs(v[k - 1])) --k;
          v = v.substr(0, k);
        }
        if (pc.kind == Piece::Other && StartsWith(v, 0, "<!--"))
          out_ += LiteralRegion(v);
        else
          out_.append(v);
      }
      out_.append(s_.substr(pieces_[i].begin, pieces_[i].end - pieces_[i].begin));
    }
  }
  if (!single) {
    for (const Piece& pc : pieces_) {
      std::string_view v = s_.substr(pc.begin, pc.end - pc.begin);
      if (pc.kind == Piece::Other && StartsWith(v, 0, "<!--"))
        out_ += LiteralRegion(v);
      else
        out_.append(v);
    }
  }
  // A joined text holding "]]>" is split into two sections.
  size_t f = out_.find("]]>", contentStart);
  if (f != npos) {
    std::string content = out_.substr(contentStart);
    out_.resize(contentStart);
    size_t from = 0;
    while ((f = content.find("]]>", from)) != npos) {
      out_.append(content, from, f - from);
      out_ += "]]]]><![CDATA[>";
      from = f + 3;
    }
    out_.append(content, from, npos);
  }
  out_ += " ]]></";
  out_.append(canonical);
  out_ += '>';
  ++cdataEnds_;
  next = endGt + 1;
  (void)lt;
  return true;
}

size_t Normalizer::StartTag(size_t lt) {
  size_t gt = TagEnd(lt);
  if (gt == npos) return Raw(lt, npos);
  std::string_view tag = s_.substr(lt, gt - lt + 1);
  size_t nameEnd = NameEnd(tag, 1);
  if (nameEnd == 1) return Raw(lt, gt + 1);
  bool selfClosing = tag[tag.size() - 2] == '/';
  std::string_view rawName = tag.substr(1, nameEnd - 1);
  size_t strip = 0;
  if (MayHavePrefix(tag, 1, tag.size() - 1)) {
    strip = OpeningStrip(tag);
    if (strip > 0) {
      std::string_view removed = rawName.substr(0, strip);
      if (removed.find_first_of("\r\n") != npos) looseBreaks_ = true;
    }
  }
  std::string_view outName = rawName.substr(strip);
  sawRoot_ = true;
  int listed = ListedIndex(outName);
  if (listed >= 0 && !selfClosing) {
    size_t next;
    if (TryLeaf(lt, lt + tag.size() - 1, rawName, lt + nameEnd, listed, next)) return next;
    // Holding child elements: its whole content is wrapped at its closing tag
    // unless that content holds a CDATA section of its own.
    out_ += '<';
    out_.append(kListed[listed]);
    out_.append(tag.substr(nameEnd));
    stack_.push_back({rawName, std::string(kListed[listed]), true, out_.size(), cdataEnds_});
    return gt + 1;
  }
  out_ += '<';
  out_.append(outName);
  out_.append(tag.substr(nameEnd));
  if (!selfClosing) stack_.push_back({rawName, std::string(outName), false, 0, 0});
  return gt + 1;
}

size_t Normalizer::EndTag(size_t lt) {
  size_t gt = Find(s_, lt, ">");
  if (gt == npos) return Raw(lt, npos);
  std::string_view tag = s_.substr(lt, gt - lt + 1);
  size_t nameEnd = NameEnd(tag, 2);
  std::string_view rawName = tag.substr(2, nameEnd - 2);
  if (!stack_.empty() && stack_.back().rawName == rawName) {
    // The closing tag takes the name its opening tag ended with.
    const Open& top = stack_.back();
    if (top.listed && top.cdataEnds == cdataEnds_) {
      out_.insert(top.contentOut, "<![CDATA[");
      out_ += " ]]>";
      ++cdataEnds_;
    }
    out_ += "</";
    out_.append(top.outName);
    out_.append(tag.substr(nameEnd));
    stack_.pop_back();
    return gt + 1;
  }
  // Not matching any open element: the replacements as they stand.
  size_t strip = MayHavePrefix(tag, 2, tag.size() - 1) ? ClosingStrip(tag) : 0;
  std::string_view outName = rawName.substr(std::min(strip, rawName.size()));
  int listed = ListedIndex(outName);
  if (listed >= 0 && nameEnd == tag.size() - 1) {
    ++cdataEnds_;
    out_ += " ]]></";
    out_.append(kListed[listed]);
    out_ += '>';
  } else {
    out_ += "</";
    out_.append(outName);
    out_.append(tag.substr(nameEnd));
  }
  return gt + 1;
}

void Normalizer::Transform() {
  size_t pos = 0;
  const size_t n = s_.size();
  while (pos < n) {
    const void* p = std::memchr(s_.data() + pos, '<', n - pos);
    if (!p) {
      out_.append(s_.substr(pos));
      break;
    }
    size_t lt = static_cast<const char*>(p) - s_.data();
    out_.append(s_.substr(pos, lt - pos));
    char c = lt + 1 < n ? s_[lt + 1] : '\0';
    if (c == '!') {
      if (StartsWith(s_, lt, "<![CDATA[")) {
        pos = Cdata(lt);
      } else if (StartsWith(s_, lt, "<!--")) {
        size_t e = Find(s_, lt + 4, "-->");
        size_t before = out_.size();
        if (e == npos) {
          pos = Raw(lt, npos);
        } else {
          out_ += LiteralRegion(s_.substr(lt, e + 3 - lt));
          pos = e + 3;
        }
        if (out_.find("]]>", before) != npos) ++cdataEnds_;
      } else if (StartsNoCase(s_, lt, "<!doctype")) {
        // Up to the '>' outside the internal subset and quotes.
        size_t i = lt + 9, depth = 0;
        char quote = 0;
        for (; i < n; ++i) {
          char ch = s_[i];
          if (quote) {
            if (ch == quote) quote = 0;
          } else if (ch == '"' || ch == '\'') {
            quote = ch;
          } else if (ch == '[') {
            ++depth;
          } else if (ch == ']') {
            if (depth) --depth;
          } else if (ch == '>' && depth == 0) {
            break;
          }
        }
        pos = Raw(lt, i < n ? i + 1 : npos);
      } else {
        size_t e = Find(s_, lt, ">");
        pos = Raw(lt, e == npos ? npos : e + 1);
      }
    } else if (c == '?') {
      size_t e = Find(s_, lt + 2, "?>");
      if (!sawRoot_ && declOut_ == npos && StartsNoCase(s_, lt, "<?xml ") && e != npos) {
        declOut_ = out_.size();
        declOutEnd_ = out_.size() + (e + 2 - lt);
      }
      pos = Raw(lt, e == npos ? npos : e + 2);
      if (out_.find("]]>", out_.size() - (pos - lt)) != npos) ++cdataEnds_;
    } else if (c == '/') {
      pos = EndTag(lt);
    } else {
      pos = StartTag(lt);
    }
  }
}

std::string Normalizer::Header(std::string_view nowText) const {
  std::string h = "<!-- Created By Torvane Studio Rss Reader ";
  h.append(nowText);
  h += " -->\r\n<?xml-stylesheet type='text/xsl' href=\"..\\readall.xsl\"?>\r\n";
  return h;
}

// Whether the header can go at position at of out_ (the end of the
// declaration's line) without landing inside markup or non-blank text: at must
// lie between two pieces of markup with only whitespace around it.
bool Normalizer::InsertableAt(size_t from, size_t at) const {
  std::string_view o(out_);
  size_t i = from;
  while (true) {
    size_t lt = o.find('<', i);
    if (lt == npos) lt = o.size();
    if (lt >= at) {
      for (size_t k = i; k < lt; ++k)
        if (!IsWs(o[k])) return false;
      return true;
    }
    size_t end;
    if (StartsWith(o, lt, "<![CDATA[")) {
      end = o.find("]]>", lt + 9);
      if (end != npos) end += 2;
    } else if (StartsWith(o, lt, "<!--")) {
      end = o.find("-->", lt + 4);
      if (end != npos) end += 2;
    } else if (StartsWith(o, lt, "<?")) {
      end = o.find("?>", lt + 2);
      if (end != npos) end += 1;
    } else if (StartsNoCase(o, lt, "<!doctype") && o.find('[', lt) < at) {
      return false;
    } else {
      end = o.find('>', lt);
    }
    if (end == npos || end >= at) return false;
    i = end + 1;
  }
}

std::string Normalizer::Run(std::string_view nowText) {
  Transform();
  if (looseBreaks_) {
    std::string joined = JoinLines(out_);
    // JoinLines also cleans the first line, which is already clean here.
    out_.swap(joined);
    declOut_ = npos;  // offsets moved; found again below
    size_t d = FindNoCase(out_, 0, "<?xml ");
    size_t e = d == npos ? npos : out_.find("?>", d);
    if (e != npos) {
      declOut_ = d;
      declOutEnd_ = e + 2;
    }
  }
  // More than two lines?
  size_t lines = 0;
  for (size_t i = 0; lines < 3;) {
    const void* p = std::memchr(out_.data() + i, '\n', out_.size() - i);
    if (!p) break;
    ++lines;
    i = static_cast<const char*>(p) - out_.data() + 1;
  }
  if (lines < 3) return std::move(out_);
  size_t off = 0;
  while (StartsWith(out_, off, "\r\n")) off += 2;
  size_t o = FindNoCase(out_, off, "<?xml ");
  std::string result;
  result.reserve(out_.size() + 160);
  if (o == npos || o != declOut_) {
    // No declaration, or the first "<?xml " is inside a CDATA section or a
    // comment: no header.
    result.append(out_, off, npos);
    return result;
  }
  size_t lineEnd = out_.find("\r\n", o);
  if (lineEnd == npos) lineEnd = out_.size();
  std::string h = Header(nowText);
  if (InsertableAt(declOutEnd_, lineEnd)) {
    size_t after = std::min(lineEnd + 2, out_.size());
    result.append(out_, off, after - off);
    result += h;
    result += "\r\n";
    result.append(out_, after, npos);
  } else {
    // The line ends inside markup or text: the header goes right after the declaration.
    result.append(out_, off, declOutEnd_ - off);
    result += "\r\n";
    result += h;
    result += "\r\n";
    result.append(out_, declOutEnd_, npos);
  }
  return result;
}

bool IsUtf16(std::string_view b, std::string& name, bool& bom) {
  bom = false;
  if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE) {
    name = "UTF-16LE";
    bom = true;
  } else if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFE && static_cast<unsigned char>(b[1]) == 0xFF) {
    name = "UTF-16BE";
    bom = true;
  } else if (b.size() >= 4 && b[0] == '<' && b[1] == 0 && b[2] == '?' && b[3] == 0) {
    name = "UTF-16LE";
  } else if (b.size() >= 4 && b[0] == 0 && b[1] == '<' && b[2] == 0 && b[3] == '?') {
    name = "UTF-16BE";
  } else {
    return false;
  }
  return true;
}

std::string NormalizeBytes(std::string_view bytes, std::string_view nowText) {
  std::string joined = JoinLines(bytes);
  Normalizer n(joined);
  return n.Run(nowText);
}

}  // namespace

std::string NormalizeFeedText(std::string_view bytes, std::string_view nowText) {
  if (bytes.size() < kMinSize) return std::string(bytes);
  std::string utf16;
  bool bom = false;
  if (IsUtf16(bytes, utf16, bom)) {
    // Rewritten as text and written back in the same UTF-16.
    std::string utf8, back;
    ToUtf8(std::string(bytes), utf16, utf8);
    std::string done = NormalizeBytes(utf8, nowText);
    if (!FromUtf8(done, utf16, back)) return std::string(bytes);
    if (bom) back.insert(0, utf16 == "UTF-16LE" ? "\xFF\xFE" : "\xFE\xFF");
    return back;
  }
  return NormalizeBytes(bytes, nowText);
}

bool NormalizeFeedFile(const std::string& path, std::string* error) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) {
    if (error) *error = path + ": cannot be read";
    return false;
  }
  if (bytes.size() < kMinSize) return true;
  // Atom, RSS 1.0/0.9x and JSON Feed become RSS 2.0 first (downloads arrive
  // converted already; this covers every other way in).
  if (FeedConversion c = ConvertFeedToRss20(bytes); c.converted) bytes = std::move(c.bytes);
  std::string out = NormalizeFeedText(bytes, NowText());
  return WriteFileAtomic(path, out, error);
}
