/*
 * Converts text between UTF-8 and other encodings through iconv, and checks or repairs text so
 * that XML can hold it. Both directions settle UTF-8 names first through IsUtf8Name and open a
 * converter only for the rest. The iconv loops share one pattern: fill a fixed buffer, append what
 * was produced, go round again when the buffer was full, and substitute something for input that
 * will not convert. The UTF-8 checks and repairs rest on ValidSequence, by way of FirstInvalidUtf8
 * or directly. No state is kept between calls.
 */
#include "core/base/Encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/base/Utils.h"

namespace {

// Declared names mapped to what decodes them best: feeds that say gb2312 are
// usually GBK, and ISO-8859-1 pages are usually windows-1252.
std::string DecoderName(const std::string& encoding) {
  std::string e = AsciiLower(encoding);
  if (e == "gb2312" || e == "gbk" || e == "cp936" || e == "x-gbk" || e == "euc-cn") return "CP936";
  if (e == "iso-8859-1" || e == "latin1" || e == "us-ascii" || e == "ascii") return "WINDOWS-1252";
  if (e == "big5") return "BIG5-HKSCS";
  if (e == "shift_jis" || e == "sjis" || e == "x-sjis") return "CP932";
  if (e == "utf-16") return "UTF-16";
  return encoding;
}

// Unlike DecoderName, this does not widen Latin-1 or ASCII names to windows-1252: output must fit
// the encoding the file declares, and characters outside it take the caller's fallback.
std::string EncoderName(const std::string& encoding) {
  std::string e = AsciiLower(encoding);
  if (e == "gb2312" || e == "cp936" || e == "x-gbk" || e == "euc-cn") return "GBK";
  if (e == "shift_jis" || e == "sjis" || e == "x-sjis") return "CP932";
  // A file that declares UTF-16 without a byte order is written big-endian with a BOM.
  return encoding;
}

// Owns one conversion descriptor for the length of a scope. iconv_open reports an unsupported pair
// as (iconv_t)-1, so ok() has to be checked before cd is used, and the destructor skips closing in
// that case.
struct Iconv {
  iconv_t cd;
  Iconv(const std::string& to, const std::string& from) : cd(iconv_open(to.c_str(), from.c_str())) {}
  ~Iconv() {
    if (ok()) iconv_close(cd);
  }
  bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

// Length of the UTF-8 sequence starting at p (1 for an invalid lead byte).
size_t Utf8Len(const char* p, size_t left) {
  unsigned char c = static_cast<unsigned char>(*p);
  // The lead byte's high bits give the length: 110 means 2, 1110 means 3, 11110 means 4. The
  // result is capped at left so that a truncated tail is not overrun.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  return std::min(n, left);
}

unsigned long Utf8CodePoint(const char* p, size_t n) {
  unsigned char c = static_cast<unsigned char>(p[0]);
  if (n == 1) return c;
  // The mask keeps the lead byte's payload bits: 0x1F for n = 2, 0x0F for 3, 0x07 for 4. For C3
  // A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives 233.
  unsigned long cp = c & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(p[i]) & 0x3F);
  return cp;
}

}  // namespace

bool IsUtf8Name(const std::string& encoding) {
  std::string e = AsciiLower(encoding);
  return e.empty() || e == "utf-8" || e == "utf8";
}

std::string DeclaredEncoding(const std::string& bytes) {
  if (bytes.size() >= 2) {
    unsigned char a = bytes[0], b = bytes[1];
    if (a == 0xFF && b == 0xFE) return "UTF-16LE";
    if (a == 0xFE && b == 0xFF) return "UTF-16BE";
  }
  // UTF-16 without a byte order mark still shows itself by the zero bytes around "<?" at the
  // start.
  if (bytes.size() >= 4 && bytes[0] == '<' && bytes[1] == 0 && bytes[2] == '?' && bytes[3] == 0) return "UTF-16LE";
  if (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == '<' && bytes[2] == 0 && bytes[3] == '?') return "UTF-16BE";
  size_t i = 0;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return "UTF-8";
  while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
  if (bytes.compare(i, 5, "<?xml") != 0) return {};
  size_t end = bytes.find("?>", i);
  if (end == std::string::npos) return {};
  std::string decl = bytes.substr(i, end - i);
  size_t pos = decl.find("encoding");
  if (pos == std::string::npos) return {};
  pos += 8;
  while (pos < decl.size() && (std::isspace(static_cast<unsigned char>(decl[pos])) || decl[pos] == '=')) ++pos;
  // Only a quoted value counts; anything else after the equals sign is treated as nothing
  // declared.
  if (pos >= decl.size() || (decl[pos] != '"' && decl[pos] != '\'')) return {};
  char q = decl[pos++];
  size_t close = decl.find(q, pos);
  if (close == std::string::npos) return {};
  return decl.substr(pos, close - pos);
}

namespace {

// Length of the well-formed UTF-8 sequence at p (0 when it is not one).
size_t ValidSequence(const unsigned char* p, size_t left) {
  unsigned char c = p[0];
  if (c < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && (p[1] & 0xC0) == 0x80 ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;   // overlong
    if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) return 0;
    if (c == 0xF0 && p[1] < 0x90) return 0;
    // F4 90 and above would encode values past U+10FFFF.
    if (c == 0xF4 && p[1] >= 0x90) return 0;
    return 4;
  }
  return 0;
}

// Offset of the first byte that does not start a well-formed sequence, or size.
size_t FirstInvalidUtf8(const std::string& bytes, size_t from) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size(), i = from;
  while (i < n) {
    // Plain ASCII runs eight bytes at a time.
    while (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      // A set top bit in any of the eight bytes means non-ASCII, so the checks below take over
      // from i. memcpy is used because p + i need not be aligned for a 64-bit read.
      if (w & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    size_t len = ValidSequence(p + i, n - i);
    if (len == 0) return i;
    i += len;
  }
  return n;
}

}  // namespace

bool IsValidUtf8(const std::string& bytes) {
  size_t skip = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  return FirstInvalidUtf8(bytes, skip) == bytes.size();
}

bool ToUtf8(const std::string& bytes, const std::string& encoding, std::string& out, std::string* error,
            size_t* replaced) {
  out.clear();
  size_t ignored = 0;
  // Lets the counting below run unconditionally, whether or not the caller asked for the number.
  size_t& badCount = replaced ? *replaced : ignored;
  badCount = 0;
  if (IsUtf8Name(encoding)) {
    size_t skip = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    size_t bad = FirstInvalidUtf8(bytes, skip);
    if (bad == bytes.size()) {
      out.assign(bytes, skip);
      return true;
    }
    // Ill-formed sequences become U+FFFD, as in the other encodings.
    out.reserve(bytes.size() + 16);
    size_t pos = skip;
    while (pos < bytes.size()) {
      out.append(bytes, pos, bad - pos);
      if (bad == bytes.size()) break;
      out += "\xEF\xBF\xBD";
      ++badCount;
      // Only the one bad byte is skipped, so a sequence cut short costs one U+FFFD per leftover
      // byte: E4 BD followed by "a" gives two, and the "a" survives.
      pos = bad + 1;
      bad = FirstInvalidUtf8(bytes, pos);
    }
    return true;
  }
  Iconv cv("UTF-8", DecoderName(encoding));
  if (!cv.ok()) {
    if (error) *error = "unknown encoding \"" + encoding + "\"";
    return false;
  }
  // A first guess for double-byte text, where two bytes often become three in UTF-8; out still
  // grows if that is too little.
  out.reserve(bytes.size() * 3 / 2 + 16);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char buf[16384];
  while (inLeft > 0) {
    char* o = buf;
    size_t oLeft = sizeof buf;
    size_t r = iconv(cv.cd, &in, &inLeft, &o, &oLeft);
    out.append(buf, sizeof buf - oLeft);
    if (r == static_cast<size_t>(-1)) {
      // E2BIG only means buf is full. iconv has already moved in and inLeft past what it
      // converted, so the loop resumes there.
      if (errno == E2BIG) continue;
      // An invalid or truncated sequence: mark it and go on with the next byte.
      out += "\xEF\xBF\xBD";
      ++badCount;
      ++in;
      --inLeft;
    }
  }
  // A BOM decoded as U+FEFF is not text.
  if (out.compare(0, 3, "\xEF\xBB\xBF") == 0) out.erase(0, 3);
  return true;
}

namespace {
// Length of the XML-illegal character at p (1 for a control byte, 3 for
// U+FFFE/U+FFFF), 0 when the character there is allowed.
size_t IllegalAt(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r' ? 0 : 1;
  // U+FFFE and U+FFFF are EF BF BE and EF BF BF in UTF-8; the size check keeps a truncated tail
  // from being read past its end.
  if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
      (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF))
    return 3;
  return 0;
}
}  // namespace

// Stepping byte by byte is enough: in well-formed UTF-8 neither a control byte nor 0xEF occurs as
// a continuation byte.
bool HasXmlIllegalChars(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if ((c < 0x20 || c == 0xEF) && IllegalAt(utf8, i)) return true;
  }
  return false;
}

size_t ReplaceXmlIllegalChars(std::string& utf8) {
  // The scan comes first so that text with nothing to replace is neither copied nor changed.
  if (!HasXmlIllegalChars(utf8)) return 0;
  std::string out;
  out.reserve(utf8.size() + 16);
  size_t count = 0;
  for (size_t i = 0; i < utf8.size();) {
    size_t n = IllegalAt(utf8, i);
    if (n == 0) {
      out += utf8[i++];
      continue;
    }
    out += "\xEF\xBF\xBD";
    ++count;
    i += n;
  }
  utf8.swap(out);
  return count;
}

bool IsXmlCharData(std::string_view text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      if (p[i] < 0x20 && p[i] != '\t' && p[i] != '\n' && p[i] != '\r') return false;
      ++i;
      continue;
    }
    size_t len = ValidSequence(p + i, n - i);
    // A nonzero len for lead byte 0xEF means all three bytes are present, so p[i + 2] can be read;
    // as a continuation byte it is at most 0xBF, leaving just BE and BF to match.
    if (len == 0 || (p[i] == 0xEF && p[i + 1] == 0xBF && p[i + 2] >= 0xBE)) return false;
    i += len;
  }
  return true;
}

// Works in two passes: ill-formed bytes first, then well-formed characters XML forbids. The U+FFFD
// written by the first pass is legal, so the second does not count it again.
size_t MakeXmlCharData(std::string& text) {
  if (IsXmlCharData(text)) return 0;
  size_t count = 0;
  size_t bad = FirstInvalidUtf8(text, 0);
  if (bad != text.size()) {
    std::string out;
    out.reserve(text.size() + 16);
    size_t pos = 0;
    for (;;) {
      out.append(text, pos, bad - pos);
      // The tail after the last bad byte has been appended by now, possibly an empty one when that
      // byte ended the text.
      if (bad == text.size()) break;
      out += "\xEF\xBF\xBD";
      ++count;
      pos = bad + 1;
      bad = FirstInvalidUtf8(text, pos);
    }
    text.swap(out);
  }
  return count + ReplaceXmlIllegalChars(text);
}

bool FromUtf8(const std::string& utf8, const std::string& encoding, std::string& out, std::string* error) {
  out.clear();
  if (IsUtf8Name(encoding)) {
    out = utf8;
    return true;
  }
  Iconv cv(EncoderName(encoding), "UTF-8");
  if (!cv.ok()) {
    if (error) *error = "unknown encoding \"" + encoding + "\"";
    return false;
  }
  out.reserve(utf8.size() + 16);
  // Converted piece by piece: a piece ends where a CDATA section opens or closes,
  // so that a character reference is never written inside one.
  const std::string open = "<![CDATA[", close = "]]>";
  bool inCdata = false;
  size_t pos = 0;
  char buf[16384];
  while (pos < utf8.size()) {
    size_t next = utf8.find(inCdata ? close : open, pos);
    // The piece includes the marker itself, so inCdata holds for the whole piece and flips only
    // after it has been converted.
    size_t end = next == std::string::npos ? utf8.size() : next + (inCdata ? close.size() : open.size());
    char* in = const_cast<char*>(utf8.data() + pos);
    size_t inLeft = end - pos;
    while (inLeft > 0) {
      char* o = buf;
      size_t oLeft = sizeof buf;
      size_t r = iconv(cv.cd, &in, &inLeft, &o, &oLeft);
      out.append(buf, sizeof buf - oLeft);
      if (r == static_cast<size_t>(-1)) {
        if (errno == E2BIG) continue;
        // On failure in points at the character that would not convert; its whole sequence is
        // consumed, giving one reference per character.
        size_t n = Utf8Len(in, inLeft);
        std::string ref = "&#" + std::to_string(Utf8CodePoint(in, n)) + ";";
        // References are not expanded inside CDATA. With é unencodable, <![CDATA[aéb]]> becomes
        // <![CDATA[a]]>&#233;<![CDATA[b]]>, which parses to the same text.
        if (inCdata) ref = "]]>" + ref + "<![CDATA[";
        out += ref;
        in += n;
        inLeft -= n;
      }
    }
    if (next != std::string::npos) inCdata = !inCdata;
    pos = end;
  }
  // Flush any shift state.
  char* o = buf;
  size_t oLeft = sizeof buf;
  // A null input makes iconv write the bytes that return a stateful encoding such as ISO-2022-JP
  // to its initial state.
  iconv(cv.cd, nullptr, nullptr, &o, &oLeft);
  out.append(buf, sizeof buf - oLeft);
  return true;
}

bool FromUtf8Plain(const std::string& utf8, const std::string& encoding, std::string& out) {
  out.clear();
  if (IsUtf8Name(encoding)) {
    out = utf8;
    return true;
  }
  Iconv cv(EncoderName(encoding), "UTF-8");
  if (!cv.ok()) return false;
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char buf[4096];
  while (inLeft > 0) {
    char* o = buf;
    size_t oLeft = sizeof buf;
    size_t r = iconv(cv.cd, &in, &inLeft, &o, &oLeft);
    out.append(buf, sizeof buf - oLeft);
    // A full buffer is not an error here: the loop simply runs again with an empty one.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      size_t n = Utf8Len(in, inLeft);
      out += '?';
      in += n;
      inLeft -= n;
    }
  }
  return true;
}

// Changes only the label; the text's bytes are not converted.
std::string SetDeclaredEncoding(const std::string& text, const std::string& encoding) {
  size_t start = text.find("<?xml");
  // A few leading bytes, such as a BOM, are tolerated; a "<?xml" further in is not taken for the
  // declaration.
  if (start == std::string::npos || start > 8) return text;
  size_t end = text.find("?>", start);
  if (end == std::string::npos) return text;
  std::string decl = text.substr(start, end - start);
  size_t pos = decl.find("encoding");
  std::string newDecl;
  if (pos == std::string::npos) {
    newDecl = decl + " encoding=\"" + encoding + "\"";
  } else {
    size_t q = decl.find_first_of("\"'", pos);
    if (q == std::string::npos) return text;
    size_t qe = decl.find(decl[q], q + 1);
    if (qe == std::string::npos) return text;
    // Keeps the original quote character and whatever follows the value, since substr(qe) starts
    // at the closing quote.
    newDecl = decl.substr(0, q + 1) + encoding + decl.substr(qe);
  }
  return text.substr(0, start) + newDecl + text.substr(end);
}

// Each branch puts the top bits in the lead byte and six bits in each following byte: U+20AC takes
// the third branch and gives E2 82 AC.
void AppendUtf8(std::string& out, unsigned long cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
