#include <iconv.h>

#include <algorithm>
#include <pugixml.hpp>
#include <unordered_map>

#include "core/base/Encoding.h"
#include "core/base/Utils.h"
#include "core/formats/ConvertedFeed.h"
#include "core/xml/XmlFile.h"

namespace {

// The text as XML 1.0 can carry it: bytes that are not UTF-8 become U+FFFD,
// and characters XML cannot hold at all (controls other than tab and line
// breaks, U+FFFE, U+FFFF) are dropped. A JSON Feed, or a feed the tolerant
// parser read, may hold either.
std::string Clean(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (b >= 0x20 || b == '\t' || b == '\n' || b == '\r') out += static_cast<char>(b);
      ++i;
      continue;
    }
    const size_t len = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    unsigned long cp = len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    size_t k = 1;
    for (; len != 0 && k < len && i + k < n; ++k) {
      const unsigned char c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) break;
      cp = (cp << 6) | (c & 0x3F);
    }
    const bool whole = len != 0 && k == len;
    const bool valid = whole && !(len == 3 && cp < 0x800) && !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
                       !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!valid) {
      out += "\xEF\xBF\xBD";
      i += whole ? len : std::max<size_t>(k, 1);
      continue;
    }
    if (cp != 0xFFFE && cp != 0xFFFF) out.append(text, i, len);
    i += len;
  }
  return out;
}

// The stored file is rewritten as bytes by the normaliser, which needs the
// markup in ASCII; UTF-16 and UTF-32 feeds are therefore stored as UTF-8.
bool AsciiCompatible(const std::string& encoding) {
  const std::string e = AsciiLower(encoding);
  return e.compare(0, 6, "utf-16") != 0 && e.compare(0, 6, "utf-32") != 0 && e.compare(0, 3, "ucs") != 0;
}

// Makes texts fit an encoding before they are written in it. A character the
// encoding cannot hold would otherwise become a character reference, which
// splits a CDATA section in two and cuts the stored text at that point. In
// HTML it becomes an HTML reference inside the text (the page shows the
// character); in plain text its transliteration ("'" for a curly quote) or '?'.
class EncodingFitter {
 public:
  explicit EncodingFitter(const std::string& encoding)
      : encoding_(encoding), translit_(iconv_open((encoding + "//TRANSLIT").c_str(), "UTF-8")) {}
  ~EncodingFitter() {
    if (translit_ != reinterpret_cast<iconv_t>(-1)) iconv_close(translit_);
  }
  EncodingFitter(const EncodingFitter&) = delete;
  EncodingFitter& operator=(const EncodingFitter&) = delete;

  std::string Fit(const std::string& text, bool html) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
      if (i + n > text.size()) n = text.size() - i;
      std::string ch = text.substr(i, n);
      i += n;
      if (n == 1 || Fits(ch)) {
        out += ch;
      } else if (html) {
        out += "&#" + std::to_string(CodePoint(ch)) + ";";
      } else {
        out += Transliterate(ch);
      }
    }
    return out;
  }

 private:
  std::string encoding_;
  iconv_t translit_;
  std::unordered_map<std::string, bool> fits_;

  bool Fits(const std::string& ch) {
    auto it = fits_.find(ch);
    if (it != fits_.end()) return it->second;
    std::string out;
    bool ok = FromUtf8Plain(ch, encoding_, out) && out != "?";
    fits_.emplace(ch, ok);
    return ok;
  }

  static unsigned long CodePoint(const std::string& ch) {
    size_t n = ch.size();
    unsigned long cp = static_cast<unsigned char>(ch[0]) & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(ch[k]) & 0x3F);
    return cp;
  }

  std::string Transliterate(const std::string& ch) {
    if (translit_ == reinterpret_cast<iconv_t>(-1)) return "?";
    char buf[32];
    char* in = const_cast<char*>(ch.data());
    size_t inLeft = ch.size(), outLeft = sizeof buf;
    char* o = buf;
    iconv(translit_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(translit_, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1)) return "?";
    std::string encoded(buf, sizeof buf - outLeft), back;
    if (!ToUtf8(encoded, encoding_, back) || back.empty()) return "?";
    return back;
  }
};

// Text kept as one CDATA section: "]]>" cannot stand inside one, so its '>'
// is written as an entity (the stored file keeps CDATA texts as written).
void AddCdata(pugi::xml_node parent, const char* name, const std::string& text) {
  if (text.empty()) return;
  parent.append_child(name).append_child(pugi::node_cdata).set_value(ReplaceAllText(text, "]]>", "]]&gt;").c_str());
}

void AddText(pugi::xml_node parent, const char* name, const std::string& text) {
  if (text.empty()) return;
  parent.append_child(name).append_child(pugi::node_pcdata).set_value(text.c_str());
}

// Every text of feed passed through Clean.
ConvertedFeed Cleaned(const ConvertedFeed& in) {
  ConvertedFeed out = in;
  for (std::string* t :
       {&out.title, &out.link, &out.description, &out.language, &out.copyright, &out.generator, &out.lastBuildDate})
    *t = Clean(*t);
  for (ConvertedItem& it : out.items) {
    for (std::string* t : {&it.title, &it.link, &it.description, &it.author, &it.pubDate, &it.guid, &it.category,
                           &it.enclosureUrl, &it.enclosureLength, &it.enclosureType})
      *t = Clean(*t);
  }
  return out;
}

// Fits every text of feed to encoding (see EncodingFitter).
ConvertedFeed Fitted(const ConvertedFeed& in, const std::string& encoding) {
  EncodingFitter f(encoding);
  ConvertedFeed out = in;
  for (std::string* t : {&out.title, &out.link, &out.description, &out.language, &out.copyright, &out.generator})
    *t = f.Fit(*t, false);
  for (ConvertedItem& it : out.items) {
    for (std::string* t : {&it.title, &it.link, &it.author, &it.guid, &it.category, &it.enclosureUrl})
      *t = f.Fit(*t, false);
    it.description = f.Fit(it.description, true);
  }
  return out;
}

pugi::xml_document BuildDocument(const ConvertedFeed& feed) {
  pugi::xml_document doc;
  pugi::xml_node rss = doc.append_child("rss");
  rss.append_attribute("version") = "2.0";
  // The channel must stay the first child node of the root: per-item writes
  // take the root's first child as the channel.
  pugi::xml_node ch = rss.append_child("channel");
  AddCdata(ch, "title", feed.title);
  AddCdata(ch, "link", feed.link);
  AddCdata(ch, "description", feed.description);
  AddCdata(ch, "language", feed.language);
  AddCdata(ch, "copyright", feed.copyright);
  AddText(ch, "lastBuildDate", feed.lastBuildDate);
  AddCdata(ch, "generator", feed.generator);
  for (const ConvertedItem& it : feed.items) {
    pugi::xml_node item = ch.append_child("item");
    // Every item gets a title element so per-item marks always find one.
    item.append_child("title")
        .append_child(pugi::node_cdata)
        .set_value(ReplaceAllText(it.title, "]]>", "]]&gt;").c_str());
    AddCdata(item, "link", it.link);
    AddCdata(item, "description", it.description);
    AddCdata(item, "author", it.author);
    AddText(item, "pubDate", it.pubDate);
    if (!it.guid.empty()) {
      pugi::xml_node g = item.append_child("guid");
      g.append_attribute("isPermaLink") = "false";
      g.append_child(pugi::node_pcdata).set_value(it.guid.c_str());
    }
    AddCdata(item, "category", it.category);
    if (!it.enclosureUrl.empty()) {
      pugi::xml_node e = item.append_child("enclosure");
      e.append_attribute("url") = it.enclosureUrl.c_str();
      e.append_attribute("length") = it.enclosureLength.empty() ? "0" : it.enclosureLength.c_str();
      if (!it.enclosureType.empty()) e.append_attribute("type") = it.enclosureType.c_str();
    }
  }
  return doc;
}

std::string Serialize(const pugi::xml_document& doc) {
  XmlStringWriter w;
  doc.save(w, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  return w.out;
}

}  // namespace

std::string WriteRss20(const ConvertedFeed& original, const std::string& encoding) {
  const ConvertedFeed feed = Cleaned(original);
  std::string bytes;
  if (!encoding.empty() && !IsUtf8Name(encoding) && AsciiCompatible(encoding)) {
    std::string probe;
    if (FromUtf8Plain("", encoding, probe) &&
        FromUtf8(Serialize(BuildDocument(Fitted(feed, encoding))), encoding, bytes))
      return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n" + bytes;
  }
  std::string name = !encoding.empty() && IsUtf8Name(encoding) ? encoding : "utf-8";
  return "<?xml version=\"1.0\" encoding=\"" + name + "\"?>\n" + Serialize(BuildDocument(feed));
}
