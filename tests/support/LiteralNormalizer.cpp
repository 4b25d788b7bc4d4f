/*
 * Rewrites a feed in whole-text passes whose order matters. Line ends become CRLF, namespace
 * prefixes leave the tags, old CDATA marks go and the listed elements get new ones, and a comment
 * and a stylesheet line follow the XML declaration. Regex wraps PCRE2 for the pattern steps, while
 * SplitLines and ReplaceText do the plain text work.
 */
#include "LiteralNormalizer.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

namespace {

// Owns the compiled pattern and one match block. Search() writes to that block even though it is
// const, so one object must not be used by two threads at once.
class Regex {
 public:
  explicit Regex(const char* pattern) {
    int err = 0;
    PCRE2_SIZE off = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0, &err, &off, nullptr);
    if (!code_) throw std::runtime_error(std::string("bad pattern ") + pattern);
    pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
    md_ = pcre2_match_data_create_from_pattern(code_, nullptr);
  }
  ~Regex() {
    pcre2_match_data_free(md_);
    pcre2_code_free(code_);
  }
  // Leftmost match at or after from: [begin, end), or false.
  bool Search(const std::string& s, size_t from, size_t& begin, size_t& end) const {
    int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), from, 0, md_, nullptr);
    // No match and a matching error both end here as false.
    if (rc < 0) return false;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md_);
    begin = ov[0];
    end = ov[1];
    return true;
  }
  std::string ReplaceAll(const std::string& s, const std::string& by) const {
    std::string out;
    size_t pos = 0, b, e;
    while (pos <= s.size() && Search(s, pos, b, e)) {
      out.append(s, pos, b - pos);
      out += by;
      // An empty match would be found again at the same place forever, so one character is copied
      // and the search moves past it.
      if (e == b) {
        if (b < s.size()) out += s[b];
        pos = b + 1;
      } else {
        pos = e;
      }
    }
    if (pos < s.size()) out.append(s, pos, std::string::npos);
    return out;
  }

 private:
  pcre2_code* code_;
  pcre2_match_data* md_;
};

// Splits at CR, LF or CRLF, and a break at the end adds no empty line: "a\r\n\r\nb\n" gives "a",
// "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t e = text.find_first_of("\r\n", pos);
    if (e == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, e - pos));
    pos = (text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ? e + 2 : e + 1;
  }
  return lines;
}

// Inserted text is not searched again. from must not be empty, or pos would never advance.
std::string ReplaceText(const std::string& s, const std::string& from, const std::string& to) {
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t f = s.find(from, pos);
    if (f == std::string::npos) break;
    out.append(s, pos, f - pos);
    out += to;
    pos = f + from.size();
  }
  out.append(s, pos, std::string::npos);
  return out;
}

}  // namespace

std::string LiteralNormalize(std::string_view bytes, std::string_view nowText) {
  if (bytes.size() < 50) return std::string(bytes);
  std::vector<std::string> lines = SplitLines(std::string(bytes));
  static const Regex decl("(?i)<\\?xml [^>]*\\?>");
  if (!lines.empty()) {
    size_t b, e;
    // Drops whatever precedes the declaration on the first line, such as a byte order mark.
    if (decl.Search(lines[0], 0, b, e)) lines[0] = lines[0].substr(b);
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";

  struct Loop {
    const char* pattern;
    const char* lead;
  };
  static const Regex a("(?i)<[^!/][^ >]*:[^ />]+>"), b("(?i)<rdf:[^>]+>"), c("(?i)</[^ >]*:[^ />]+>");
  const std::pair<const Regex*, const char*> loops[] = {{&a, "<"}, {&b, "<"}, {&c, "</"}};
  for (auto [re, lead] : loops) {
    size_t mb, me;
    // Starts over after each change because the result may match again: <a:b:c> becomes <b:c>,
    // then <c>. Each pass shortens the text, so the loop ends.
    while (re->Search(text, 0, mb, me)) {
      std::string t = text.substr(mb, me - mb);
      std::string r = std::string(lead) + t.substr(t.find(':') + 1);
      text = ReplaceText(text, t, r);
    }
  }
  static const Regex open("(?i)>(\\s*)<!\\[CDATA\\["), close("(?i)\\]\\]>(\\s*)</");
  // Existing CDATA marks must go before the next step, or the new ones would be nested in them.
  text = open.ReplaceAll(text, ">");
  text = close.ReplaceAll(text, "</");
  static const char* names[] = {"title",     "link",      "description", "language", "copyright",  "managingEditor",
                                "webMaster", "generator", "docs",        "rating",   "cloud",      "ttl",
                                "name",      "author",    "comments",    "comment",  "commentrss", "category"};
  for (const char* n : names) {
    Regex r(("(?i)<" + std::string(n) + ">").c_str());
    text = r.ReplaceAll(text, "<" + std::string(n) + "><![CDATA[");
  }
  // With the step above, <TITLE>Hi</TITLE> becomes <title><![CDATA[Hi ]]></title>; the space
  // before the end mark is part of the result.
  for (const char* n : names) {
    Regex r(("(?i)</" + std::string(n) + ">").c_str());
    text = r.ReplaceAll(text, " ]]></" + std::string(n) + ">");
  }
  // Split anew, since the CDATA patterns may have swallowed line breaks.
  lines = SplitLines(text);
  std::string h = "<!-- Created By Torvane Studio Rss Reader " + std::string(nowText) +
                  " -->\r\n<?xml-stylesheet type='text/xsl' href=\"..\\readall.xsl\"?>\r\n";
  if (lines.size() > 2) {
    size_t i = 0;
    while (i < lines.size()) {
      // Empty lines at the top are removed first, so the declaration moves up to the first line.
      if (lines[0].empty()) {
        lines.erase(lines.begin());
        i = 0;
        continue;
      }
      std::string up = lines[i];
      std::transform(up.begin(), up.end(), up.begin(), [](unsigned char ch) { return std::toupper(ch); });
      if (up.find("<?XML ") != std::string::npos) {
        // h already ends with a line break and the join below adds another, so an empty line
        // follows it. Without a declaration nothing is inserted.
        lines.insert(lines.begin() + i + 1, h);
        break;
      }
      ++i;
    }
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}
