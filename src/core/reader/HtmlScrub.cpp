#include "core/reader/HtmlScrub.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/UrlResolve.h"
#include "core/base/Utils.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  if (text.size() - std::min(at, text.size()) < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  return true;
}

struct Attribute {
  std::string_view raw;    // name, and "=value" with its quotes when there is one
  std::string name;        // lower case
  std::string_view value;  // without quotes
};

struct Tag {
  bool end = false;
  bool selfClosing = false;
  std::string name;  // lower case
  std::vector<Attribute> attributes;
  size_t next = 0;  // position after '>'
};

// Reads the tag that starts at text[at] == '<' (start tag: '<' + letter; end
// tag: "</" + letter) following the browser's tokeniser. False when the text
// ends before the tag does.
bool ReadTag(std::string_view text, size_t at, Tag& tag) {
  size_t i = at + 1;
  if (text[i] == '/') {
    tag.end = true;
    ++i;
  }
  size_t nameStart = i;
  while (i < text.size() && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>') ++i;
  tag.name = AsciiLower(text.substr(nameStart, i - nameStart));
  for (;;) {
    while (i < text.size() && (IsSpace(text[i]) || text[i] == '/')) {
      tag.selfClosing = text[i] == '/';
      ++i;
    }
    if (i >= text.size()) return false;
    if (text[i] == '>') {
      tag.next = i + 1;
      return true;
    }
    tag.selfClosing = false;
    size_t attrStart = i;
    ++i;  // the first character belongs to the name, even '='
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>' && text[i] != '=') ++i;
    Attribute attr;
    attr.name = AsciiLower(text.substr(attrStart, i - attrStart));
    size_t attrEnd = i;
    size_t j = i;
    while (j < text.size() && IsSpace(text[j])) ++j;
    if (j < text.size() && text[j] == '=') {
      ++j;
      while (j < text.size() && IsSpace(text[j])) ++j;
      if (j >= text.size()) return false;
      if (text[j] == '"' || text[j] == '\'') {
        char quote = text[j];
        size_t close = text.find(quote, j + 1);
        if (close == std::string_view::npos) return false;
        attr.value = text.substr(j + 1, close - j - 1);
        attrEnd = close + 1;
      } else if (text[j] == '>') {
        attrEnd = j;  // "name=" with no value before the end of the tag
      } else {
        size_t v = j;
        while (j < text.size() && !IsSpace(text[j]) && text[j] != '>') ++j;
        attr.value = text.substr(v, j - v);
        attrEnd = j;
      }
      i = attrEnd;
    }
    attr.raw = text.substr(attrStart, attrEnd - attrStart);
    tag.attributes.push_back(std::move(attr));
  }
}

// Position after the end tag "</name" (any case) that closes a raw-text element
// whose content starts at from; npos when the text has none.
size_t SkipRawText(std::string_view text, size_t from, std::string_view name) {
  size_t i = from;
  while ((i = text.find("</", i)) != std::string_view::npos) {
    size_t after = i + 2 + name.size();
    if (StartsWithNoCase(text, i + 2, name) &&
        (after >= text.size() || IsSpace(text[after]) || text[after] == '/' || text[after] == '>')) {
      Tag closing;
      if (!ReadTag(text, i, closing)) return std::string_view::npos;
      return closing.next;
    }
    i += 2;
  }
  return std::string_view::npos;
}

// Position after a comment that starts at text[at] == "<!--".
size_t SkipComment(std::string_view text, size_t at) {
  size_t body = at + 4;
  if (text.compare(body, 1, ">") == 0) return body + 1;
  if (text.compare(body, 2, "->") == 0) return body + 2;
  size_t a = text.find("-->", body);
  size_t b = text.find("--!>", body);
  size_t end =
      std::min(a == std::string_view::npos ? text.size() : a + 3, b == std::string_view::npos ? text.size() : b + 4);
  return end;
}

size_t SkipToGreater(std::string_view text, size_t from) {
  size_t gt = text.find('>', from);
  return gt == std::string_view::npos ? text.size() : gt + 1;
}

bool DroppedTagName(const std::string& name) {
  static const char* const names[] = {"frame", "frameset", "object", "embed", "applet"};
  return std::find_if(std::begin(names), std::end(names), [&](const char* n) { return name == n; }) != std::end(names);
}

bool IsMetaRefresh(const Tag& tag) {
  if (tag.name != "meta") return false;
  for (const Attribute& a : tag.attributes) {
    if (a.name != "http-equiv") continue;
    std::string v = AsciiLower(a.value);
    v.erase(std::remove_if(v.begin(), v.end(), [](char c) { return IsSpace(c); }), v.end());
    if (v == "refresh") return true;
  }
  return false;
}

// Kept attributes are written back one space apart. A name that begins with
// '=' (reached by "/=" after another attribute) would then be read as that
// attribute's value and could pull a quoted value of a later attribute open:
// such an attribute goes too.
bool DroppedAttribute(const Attribute& a) {
  return a.name.rfind("on", 0) == 0 || a.name.rfind('=', 0) == 0 || IsScriptAddress(std::string(a.value));
}

void AppendCodePoint(std::string& out, uint32_t cp) {
  // Only the ASCII range matters for recognising a scheme.
  out += cp < 128 ? static_cast<char>(cp) : '?';
}

// Decodes the character references that can spell a scheme name.
std::string DecodeForScheme(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size();) {
    if (v[i] != '&') {
      out += v[i++];
      continue;
    }
    if (i + 1 < v.size() && v[i + 1] == '#') {
      size_t j = i + 2;
      bool hex = j < v.size() && (v[j] == 'x' || v[j] == 'X');
      if (hex) ++j;
      uint32_t cp = 0;
      size_t digits = 0;
      while (j < v.size() && digits < 8 &&
             (hex ? std::isxdigit(static_cast<unsigned char>(v[j])) : std::isdigit(static_cast<unsigned char>(v[j])))) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(v[j])));
        cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        ++j;
        ++digits;
      }
      while (j < v.size() && digits > 0 && std::isxdigit(static_cast<unsigned char>(v[j]))) ++j;  // overlong
      if (digits > 0) {
        if (j < v.size() && v[j] == ';') ++j;
        AppendCodePoint(out, cp);
        i = j;
        continue;
      }
    }
    static const std::pair<const char*, char> named[] = {{"&colon;", ':'}, {"&Tab;", '\t'}, {"&NewLine;", '\n'}};
    bool matched = false;
    for (const auto& [name, c] : named) {
      std::string_view n(name);
      if (v.compare(i, n.size(), n) == 0) {
        out += c;
        i += n.size();
        matched = true;
        break;
      }
    }
    if (!matched) out += v[i++];
  }
  return out;
}

bool IsWebAddress(const std::string& address) {
  std::string lower = AsciiLower(address.substr(0, 8));
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// Whether value names its own scheme ("http:", "data:", "mailto:"...): such an
// address is left as it stands.
bool HasScheme(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && IsSpace(value[i])) ++i;
  if (i >= value.size() || !IsAlpha(value[i])) return false;
  for (++i; i < value.size(); ++i) {
    char c = value[i];
    if (c == ':') return true;
    if (!IsAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

bool IsAddressAttribute(const std::string& name) {
  return name == "src" || name == "href" || name == "poster" || name == "background";
}

// The address as written (character references and all: the browser reads
// them in the resolved text as it would have in the relative one).
std::string ResolveOne(const std::string& base, std::string_view value) {
  std::string v(value);
  if (HasScheme(v)) return v;
  return ResolveUrl(base, v);
}

// A srcset: candidates "address [descriptor]" separated by commas.
std::string ResolveSrcset(const std::string& base, std::string_view value) {
  std::string out;
  size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && (IsSpace(value[i]) || value[i] == ',')) ++i;
    if (i >= value.size()) break;
    size_t start = i;
    while (i < value.size() && !IsSpace(value[i])) ++i;
    std::string_view address = value.substr(start, i - start);
    bool trailingComma = !address.empty() && address.back() == ',';
    if (trailingComma) address.remove_suffix(1);
    size_t descStart = i;
    if (!trailingComma)
      while (i < value.size() && value[i] != ',') ++i;
    if (!out.empty()) out += ", ";
    out += ResolveOne(base, address);
    std::string_view descriptor = value.substr(descStart, i - descStart);
    while (!descriptor.empty() && IsSpace(descriptor.back())) descriptor.remove_suffix(1);
    out.append(descriptor);
  }
  return out;
}

std::string QuotedValue(const std::string& value) { return "\"" + ReplaceAllText(value, "\"", "&quot;") + "\""; }

std::string Scrub(const std::string& input, const std::string& base);

}  // namespace

bool IsScriptAddress(const std::string& value) {
  std::string v = DecodeForScheme(value);
  // An address loses its leading and trailing controls and blanks and every tab
  // and line break before its scheme is read.
  std::string compact;
  for (char c : v) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u == '\t' || u == '\n' || u == '\r') continue;
    if (compact.empty() && u <= 0x20) continue;
    compact += static_cast<char>(std::tolower(u));
  }
  return compact.rfind("javascript:", 0) == 0 || compact.rfind("vbscript:", 0) == 0;
}

std::string RemoveActiveContent(const std::string& input) { return Scrub(input, std::string()); }

std::string RemoveActiveContent(const std::string& input, const std::string& base) {
  return Scrub(input, IsWebAddress(base) ? base : std::string());
}

namespace {
std::string Scrub(const std::string& input, const std::string& base) {
  std::string clean;
  clean.reserve(input.size());
  for (char c : input)
    if (c != '\0') clean += c;
  std::string_view text(clean);

  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t lt = text.find('<', i);
    if (lt == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, lt - i));
    i = lt;
    char next = lt + 1 < text.size() ? text[lt + 1] : '\0';
    if (next == '!') {
      if (text.compare(lt, 4, "<!--") == 0) {
        i = SkipComment(text, lt);
      } else if (StartsWithNoCase(text, lt + 2, "doctype")) {
        size_t end = SkipToGreater(text, lt);
        out.append(text.substr(lt, end - lt));
        i = end;
      } else {
        i = SkipToGreater(text, lt);
      }
      continue;
    }
    if (next == '?') {
      i = SkipToGreater(text, lt);
      continue;
    }
    if (next == '/') {
      char after = lt + 2 < text.size() ? text[lt + 2] : '\0';
      if (!IsAlpha(after)) {
        if (lt + 2 >= text.size()) {
          out.append("&lt;/");
          i = text.size();
        } else {
          i = after == '>' ? lt + 3 : SkipToGreater(text, lt);
        }
        continue;
      }
    } else if (!IsAlpha(next)) {
      // Written as a reference: a construct removed right after it would
      // otherwise join it to the text behind into a new tag ("<<?x>script>").
      out += "&lt;";
      i = lt + 1;
      continue;
    }

    Tag tag;
    if (!ReadTag(text, lt, tag)) break;  // an unfinished tag at the end is dropped, as the browser does
    i = tag.next;
    if (tag.end) {
      if (tag.name != "script" && tag.name != "iframe" && !DroppedTagName(tag.name)) out += "</" + tag.name + ">";
      continue;
    }
    if (tag.name == "script" || tag.name == "iframe") {
      size_t end = SkipRawText(text, i, tag.name);
      i = end == std::string_view::npos ? text.size() : end;
      continue;
    }
    if (DroppedTagName(tag.name) || IsMetaRefresh(tag)) continue;
    out += '<';
    out.append(text.substr(lt + 1, tag.name.size()));
    for (const Attribute& a : tag.attributes) {
      if (DroppedAttribute(a)) continue;
      out += ' ';
      const bool address = IsAddressAttribute(a.name), srcset = a.name == "srcset";
      if (!base.empty() && (address || srcset) && !a.value.empty() && !(address && HasScheme(a.value))) {
        out.append(a.raw.substr(0, a.name.size()));
        out += '=';
        out += QuotedValue(srcset ? ResolveSrcset(base, a.value) : ResolveOne(base, a.value));
      } else {
        out.append(a.raw);
      }
    }
    out += tag.selfClosing ? " />" : ">";
  }
  return out;
}
}  // namespace
