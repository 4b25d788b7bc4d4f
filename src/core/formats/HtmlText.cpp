/*
 * Converts between markup and plain text with single passes over the bytes of a string.
 * HtmlToPlainText strips tags first, then decodes references, then collapses white space;
 * ItemTitleText decodes up to twice and leaves tags alone. Everything special to these scans is
 * ASCII, so the bytes of multi-byte UTF-8 characters pass through unchanged. The functions share
 * only the constant entity table and keep no state between calls.
 */
#include "core/formats/HtmlText.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/base/Encoding.h"

namespace {

// One named reference: name without "&" and ";", compared case-sensitively (Agrave and agrave
// differ), and code as the Unicode code point handed to AppendUtf8.
struct Entity {
  const char* name;
  unsigned code;
};

// The references feeds use most; the rest of HTML's list is rare in them.
const Entity kEntities[] = {
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},    {"nbsp", 0xA0},
    {"iexcl", 0xA1},   {"cent", 0xA2},    {"pound", 0xA3},   {"yen", 0xA5},     {"sect", 0xA7},    {"copy", 0xA9},
    {"laquo", 0xAB},   {"reg", 0xAE},     {"deg", 0xB0},     {"plusmn", 0xB1},  {"middot", 0xB7},  {"raquo", 0xBB},
    {"frac12", 0xBD},  {"iquest", 0xBF},  {"Agrave", 0xC0},  {"Aacute", 0xC1},  {"Acirc", 0xC2},   {"Auml", 0xC4},
    {"Aring", 0xC5},   {"Ccedil", 0xC7},  {"Egrave", 0xC8},  {"Eacute", 0xC9},  {"Ecirc", 0xCA},   {"Ntilde", 0xD1},
    {"Oacute", 0xD3},  {"Ouml", 0xD6},    {"times", 0xD7},   {"Uuml", 0xDC},    {"szlig", 0xDF},   {"agrave", 0xE0},
    {"aacute", 0xE1},  {"acirc", 0xE2},   {"auml", 0xE4},    {"aring", 0xE5},   {"ccedil", 0xE7},  {"egrave", 0xE8},
    {"eacute", 0xE9},  {"ecirc", 0xEA},   {"euml", 0xEB},    {"igrave", 0xEC},  {"iacute", 0xED},  {"ntilde", 0xF1},
    {"ograve", 0xF2},  {"oacute", 0xF3},  {"ocirc", 0xF4},   {"ouml", 0xF6},    {"divide", 0xF7},  {"ugrave", 0xF9},
    {"uacute", 0xFA},  {"uuml", 0xFC},    {"ndash", 0x2013}, {"mdash", 0x2014}, {"lsquo", 0x2018}, {"rsquo", 0x2019},
    {"sbquo", 0x201A}, {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"bdquo", 0x201E}, {"bull", 0x2022},  {"hellip", 0x2026},
    {"euro", 0x20AC},  {"trade", 0x2122}, {"larr", 0x2190},  {"rarr", 0x2192},
};

// Whether the tag whose name starts at pos (after '<', maybe '/') separates
// words: line breaks and block elements do, inline elements do not.
bool BreaksText(const std::string& html, size_t pos) {
  if (pos < html.size() && html[pos] == '/') ++pos;
  std::string name;
  // Reads the whole name before comparing, so "<br/>" gives "br" and matches, while "<body>" does
  // not match "b" or "br".
  while (pos < html.size() && std::isalnum(static_cast<unsigned char>(html[pos])))
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[pos++])));
  static const char* const kBlocks[] = {"br", "p",  "div", "li", "ul", "ol",         "tr",  "td", "th",  "table", "h1",
                                        "h2", "h3", "h4",  "h5", "h6", "blockquote", "pre", "hr", "img", "dd",    "dt"};
  for (const char* b : kBlocks)
    if (name == b) return true;
  return false;
}

// The cast matters: isspace is undefined for negative values, which bytes from 0x80 up become
// where char is signed.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string DecodeHtmlEntities(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c != '&') {
      out += c;
      ++i;
      continue;
    }
    size_t semi = text.find(';', i + 1);
    // A semicolon more than 12 bytes on means the "&" is ordinary text, so a name has at most 11
    // characters.
    if (semi == std::string::npos || semi - i > 12) {
      out += c;
      ++i;
      continue;
    }
    std::string name = text.substr(i + 1, semi - i - 1);
    bool done = false;
    // The size test protects name[1]. "&#;" falls through to the table, matches nothing and stays
    // as written.
    if (name.size() >= 2 && name[0] == '#') {
      bool hex = name[1] == 'x' || name[1] == 'X';
      // Skips "#x" or "#": "&#xE9;" leaves "E9" for base 16, "&#233;" leaves "233" for base 10,
      // and both give the same character. Digits are checked first because strtoul would accept
      // signs, spaces and trailing text.
      std::string digits = name.substr(hex ? 2 : 1);
      bool valid = !digits.empty();
      for (char d : digits)
        if (!(hex ? std::isxdigit(static_cast<unsigned char>(d)) : std::isdigit(static_cast<unsigned char>(d))))
          valid = false;
      if (valid) {
        AppendUtf8(out, std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10));
        done = true;
      }
    } else {
      for (const Entity& e : kEntities) {
        if (name == e.name) {
          AppendUtf8(out, e.code);
          done = true;
          break;
        }
      }
    }
    if (done) {
      // Continues after the semicolon, so decoded output is not read again: "&amp;lt;" becomes
      // "&lt;", not "<".
      i = semi + 1;
    } else {
      // Only the "&" is copied, and scanning resumes right behind it. In "&foo&amp;" the first
      // attempt sees the name "foo&amp" and fails, yet the later "&amp;" is still decoded.
      out += c;
      ++i;
    }
  }
  return out;
}

// Existing references are not recognised: "&amp;" becomes "&amp;amp;". Pass plain text, and pass
// it once.
std::string EscapeMarkup(const std::string& text, unsigned flags) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Compares the unsigned value; a signed char would put UTF-8 bytes below 0x20 and drop them.
    if ((flags & DropControls) && u < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += (flags & EscapeQuote) ? "&quot;" : "\"";
        break;
      case '\'':
        out += (flags & EscapeApostrophe) ? "&#39;" : "'";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string CollapseSpace(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool space = false;
  for (char c : text) {
    if (IsSpace(c)) {
      space = true;
      continue;
    }
    // A space is written only when another character follows, and not at the start, which trims
    // both ends: " a \n b " becomes "a b".
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

std::string HtmlToPlainText(const std::string& html) {
  std::string text;
  text.reserve(html.size());
  size_t i = 0;
  while (i < html.size()) {
    if (html[i] != '<') {
      text += html[i++];
      continue;
    }
    if (html.compare(i, 4, "<!--") == 0) {
      size_t end = html.find("-->", i + 4);
      // An unclosed comment swallows the rest of the input.
      i = end == std::string::npos ? html.size() : end + 3;
      continue;
    }
    // A '<' that does not open a tag is text ("a < b").
    char next = i + 1 < html.size() ? html[i + 1] : '\0';
    if (!std::isalpha(static_cast<unsigned char>(next)) && next != '/' && next != '!' && next != '?') {
      text += html[i++];
      continue;
    }
    size_t end = html.find('>', i + 1);
    // A tag that is never closed ends the text; what was gathered before it is kept.
    if (end == std::string::npos) break;
    // Keeps words of neighbouring blocks apart: "<p>a</p><p>b</p>" gives "a b", but "a<b>b</b>"
    // gives "ab". Surplus spaces vanish in the final collapse.
    if (BreaksText(html, i + 1)) text += ' ';
    i = end + 1;
  }
  // Decoding has to follow tag removal, otherwise "&lt;b&gt;" would become a tag and be stripped
  // instead of reading "<b>".
  return CollapseSpace(DecodeHtmlEntities(text));
}

std::string ItemTitleText(const std::string& title) {
  std::string once = DecodeHtmlEntities(title);
  // A second pass only where the first one left a reference behind.
  std::string text = once.find('&') == std::string::npos ? once : DecodeHtmlEntities(once);
  // Collapsing comes last because decoding can itself produce white space, for example from
  // "&#10;".
  return CollapseSpace(text);
}
