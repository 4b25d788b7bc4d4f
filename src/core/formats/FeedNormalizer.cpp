#include "core/formats/FeedNormalizer.h"

#include <cstring>
#include <vector>

#include "core/base/Encoding.h"
#include "core/base/FileIo.h"
#include "core/base/Utils.h"
#include "core/formats/FeedFormats.h"
#include "core/formats/FeedMarkupRules.h"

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
//   - a listed element whose opening tag has attributes is wrapped too; one
//     holding child elements is wrapped whole only when nothing inside it has
//     a CDATA section; several sections or text mixed with sections end up as
//     one section;
//   - the header goes directly after the declaration when the declaration's
//     line goes on with the document, and never into a CDATA section.
// Markup inside CDATA sections and processing instructions is text and is left
// alone; comments get the replacements as they stand (they are not text).

namespace {

constexpr size_t kMinSize = 50;
using namespace feed_markup;

class Normalizer {
 public:
  // out receives the result; its buffer is reused.
  Normalizer(std::string_view s, std::string& out) : s_(s), out_(out) {
    out_.clear();
    out_.reserve(s.size() + s.size() / 8 + 256);
  }

  void Run(std::string_view nowText);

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
  bool TryLeaf(size_t gt, std::string_view rawName, size_t nameEnd, int listed, size_t& next);
  size_t TagEnd(size_t lt) const;
  std::string Header(std::string_view nowText) const;
  bool InsertableAt(size_t from, size_t at) const;

  // Appends v with its line breaks (CR LF, LF or CR) written as CR LF.
  void Put(std::string_view v);
  void Put(char c) { out_ += c; }

  std::string_view s_;
  std::string& out_;
  const char* lastPutEnd_ = nullptr;
  std::vector<Open> stack_;
  std::vector<Piece> pieces_;
  bool sawRoot_ = false;
  size_t declOut_ = npos, declOutEnd_ = npos;
  size_t cdataEnds_ = 0;  // "]]>" written so far (sections kept, wrapped texts)
};

void Normalizer::Put(std::string_view v) {
  const char* p = v.data();
  const char* e = p + v.size();
  // The LF of a CR LF whose CR ended the previous piece.
  if (p < e && *p == '\n' && p == lastPutEnd_ && p > s_.data() && p <= s_.data() + s_.size() && p[-1] == '\r') ++p;
  while (p < e) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', e - p));
    const char* stop = nl ? nl : e;
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', stop - p));
    const char* q = cr ? cr : stop;
    out_.append(p, q - p);
    if (q == e) break;
    out_ += "\r\n";
    p = (*q == '\r' && q + 1 < e && q[1] == '\n') ? q + 2 : q + 1;
  }
  lastPutEnd_ = v.data() + v.size();
}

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
  Put(s_.substr(lt, end - lt));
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
    Put(s_.substr(lt, after - lt));
    ++cdataEnds_;
    return after;
  }
  // The whitespace on both sides goes with the markers.
  while (!out_.empty() && IsWs(out_.back())) out_.pop_back();
  std::string_view x = s_.substr(lt + 9, ce - lt - 9);
  bool markup = x.find_first_of("<&") != npos;
  if (markup) {
    Put(s_.substr(lt, after - lt));
    ++cdataEnds_;
  } else
    Put(x);
  return a;
}

bool Normalizer::TryLeaf(size_t gt, std::string_view rawName, size_t nameEnd, int listed, size_t& next) {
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
  Put(s_.substr(nameEnd, gt - nameEnd));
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
          Put(LiteralRegion(v));
        else
          Put(v);
      }
      Put(s_.substr(pieces_[i].begin, pieces_[i].end - pieces_[i].begin));
    }
  }
  if (!single) {
    for (const Piece& pc : pieces_) {
      std::string_view v = s_.substr(pc.begin, pc.end - pc.begin);
      if (pc.kind == Piece::Other && StartsWith(v, 0, "<!--"))
        Put(LiteralRegion(v));
      else
        Put(v);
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
  }
  std::string_view outName = rawName.substr(strip);
  sawRoot_ = true;
  int listed = ListedIndex(outName);
  if (listed >= 0 && !selfClosing) {
    size_t next;
    if (TryLeaf(lt + tag.size() - 1, rawName, lt + nameEnd, listed, next)) return next;
    // Holding child elements: its whole content is wrapped at its closing tag
    // unless that content holds a CDATA section of its own.
    out_ += '<';
    out_.append(kListed[listed]);
    Put(tag.substr(nameEnd));
    stack_.push_back({rawName, std::string(kListed[listed]), true, out_.size(), cdataEnds_});
    return gt + 1;
  }
  out_ += '<';
  out_.append(outName);
  Put(tag.substr(nameEnd));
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
    Put(tag.substr(nameEnd));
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
    Put(tag.substr(nameEnd));
  }
  return gt + 1;
}

void Normalizer::Transform() {
  size_t pos = 0;
  const size_t n = s_.size();
  while (pos < n) {
    const void* p = std::memchr(s_.data() + pos, '<', n - pos);
    if (!p) {
      Put(s_.substr(pos));
      break;
    }
    size_t lt = static_cast<const char*>(p) - s_.data();
    Put(s_.substr(pos, lt - pos));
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
          Put(LiteralRegion(s_.substr(lt, e + 3 - lt)));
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

void Normalizer::Run(std::string_view nowText) {
  Transform();
  // Every line ends with a break.
  if (!out_.empty() && out_.back() != '\n') out_ += "\r\n";
  // More than two lines?
  size_t lines = 0;
  for (size_t i = 0; lines < 3;) {
    const void* p = std::memchr(out_.data() + i, '\n', out_.size() - i);
    if (!p) break;
    ++lines;
    i = static_cast<const char*>(p) - out_.data() + 1;
  }
  if (lines < 3) return;
  size_t off = 0;
  while (StartsWith(out_, off, "\r\n")) off += 2;
  size_t o = FindNoCase(out_, off, "<?xml ");
  if (o != npos && o == declOut_) {
    size_t lineEnd = out_.find("\r\n", o);
    if (lineEnd == npos) lineEnd = out_.size();
    std::string h = Header(nowText);
    if (InsertableAt(declOutEnd_, lineEnd)) {
      out_.insert(std::min(lineEnd + 2, out_.size()), h + "\r\n");
    } else {
      // The line ends inside markup or text: the header goes right after the declaration.
      out_.insert(declOutEnd_, "\r\n" + h + "\r\n");
    }
  }
  // Otherwise there is no declaration, or the first "<?xml " is inside a CDATA
  // section or a comment: no header. Leading empty lines go in any case.
  if (off) out_.erase(0, off);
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

void NormalizeBytes(std::string_view bytes, std::string_view nowText, std::string& out) {
  // The first line starts at its declaration: a byte-order mark or anything
  // else before it goes.
  size_t firstBreak = bytes.find_first_of("\r\n");
  size_t d = DeclarationStart(bytes.substr(0, firstBreak));
  if (d != npos) bytes.remove_prefix(d);
  Normalizer n(bytes, out);
  n.Run(nowText);
}

void NormalizeInto(std::string_view bytes, std::string_view nowText, std::string& out) {
  if (bytes.size() < kMinSize) {
    out.assign(bytes);
    return;
  }
  std::string utf16;
  bool bom = false;
  if (IsUtf16(bytes, utf16, bom)) {
    // Rewritten as text and written back in the same UTF-16.
    std::string utf8, done;
    ToUtf8(std::string(bytes), utf16, utf8);
    NormalizeBytes(utf8, nowText, done);
    if (!FromUtf8(done, utf16, out)) {
      out.assign(bytes);
      return;
    }
    if (bom) out.insert(0, utf16 == "UTF-16LE" ? "\xFF\xFE" : "\xFE\xFF");
    return;
  }
  NormalizeBytes(bytes, nowText, out);
}

}  // namespace

std::string NormalizeFeedText(std::string_view bytes, std::string_view nowText) {
  std::string out;
  NormalizeInto(bytes, nowText, out);
  return out;
}

bool NormalizeFeedFile(const std::string& path, std::string* error, bool durable) {
  // Buffers kept between downloads: fresh multi-megabyte buffers cost more in
  // page faults than the rewrite itself.
  thread_local std::string bytes, out;
  if (!ReadFileBytes(path, bytes)) {
    if (error) *error = path + ": cannot be read";
    return false;
  }
  bool ok = true;
  if (bytes.size() >= kMinSize) {
    // Atom, RSS 1.0/0.9x and JSON Feed become RSS 2.0 first (downloads arrive
    // converted already; this covers every other way in).
    if (FeedConversion c = ConvertFeedToRss20(bytes); c.converted) bytes = std::move(c.bytes);
    NormalizeInto(bytes, NowText(), out);
    ok = durable ? WriteFileAtomic(path, out, error) : WriteFileReplacing(path, out, error);
  }
  constexpr size_t kKeep = 16 << 20;
  if (bytes.capacity() > kKeep) std::string().swap(bytes);
  if (out.capacity() > kKeep) std::string().swap(out);
  return ok;
}
