/*
 * Recognises which feed format a block of bytes is in and rewrites the older or different ones as
 * RSS 2.0. ConvertFeedToRss20 does the work: a leading brace sends the bytes to the JSON reader,
 * otherwise a raw scan for the root tag decides whether the XML needs parsing at all. An rss root
 * is patched inside the original bytes, while Atom and RDF documents are parsed, read into a
 * ConvertedFeed and written out by WriteRss20. Detection runs the same conversion and keeps only
 * the kind, and the file variant writes back only a converted result. No state is kept between
 * calls.
 */
#include "core/formats/FeedFormats.h"

#include <cctype>
#include <cstring>
#include <pugixml.hpp>

#include "core/base/Encoding.h"
#include "core/base/FileIo.h"
#include "core/formats/ConvertedFeed.h"
#include "core/formats/FeedReaders.h"
#include "core/formats/FeedXml.h"
#include "core/formats/JsonValue.h"
#include "core/xml/XmlFile.h"

namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Returns s.size() for empty or blank input, so callers must check the bound before indexing.
size_t SkipBomAndSpace(const std::string& s) {
  size_t i = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  return i;
}

// The document element's start tag found by scanning past the declaration,
// processing instructions, comments and a DOCTYPE. Works on the raw bytes of
// any ASCII-compatible encoding.
struct RootTag {
  bool found = false;
  size_t begin = 0, end = 0;  // '<' .. one past '>'
  std::string name;
};

// Gives found false when text precedes the first tag, a construct is not closed or no element
// follows. An XML declaration of 21 bytes, a line feed and a 20-byte rss tag give begin 22 and end
// 42.
RootTag FindRootTag(const std::string& s) {
  RootTag r;
  size_t i = SkipBomAndSpace(s);
  while (i < s.size()) {
    if (IsSpace(s[i])) {
      ++i;
      continue;
    }
    if (s[i] != '<') return r;
    size_t stop;
    if (s.compare(i, 2, "<?") == 0) {
      stop = s.find("?>", i + 2);
      if (stop == std::string::npos) return r;
      i = stop + 2;
    } else if (s.compare(i, 4, "<!--") == 0) {
      stop = s.find("-->", i + 4);
      if (stop == std::string::npos) return r;
      i = stop + 3;
    } else if (s.compare(i, 2, "<!") == 0) {
      // DOCTYPE, possibly with an internal subset in brackets.
      size_t j = i + 2;
      // Entity declarations in the subset have their own '>', so only one outside the brackets
      // ends the DOCTYPE.
      int depth = 0;
      while (j < s.size() && (s[j] != '>' || depth > 0)) {
        if (s[j] == '[') ++depth;
        if (s[j] == ']') --depth;
        ++j;
      }
      if (j >= s.size()) return r;
      i = j + 1;
    } else {
      size_t j = i + 1;
      while (j < s.size() && !IsSpace(s[j]) && s[j] != '>' && s[j] != '/') ++j;
      // Stopping at '/' keeps the slash of a self-closing root out of the name; a stray closing
      // tag yields an empty name and is refused below.
      r.name = s.substr(i + 1, j - i - 1);
      stop = s.find('>', j);
      if (r.name.empty() || stop == std::string::npos) return r;
      r.begin = i;
      r.end = stop + 1;
      r.found = true;
      return r;
    }
  }
  return r;
}

// Value span of attribute name inside a start tag; npos when absent.
size_t AttributeValue(const std::string& tag, const std::string& name, size_t& length) {
  size_t pos = 0;
  while ((pos = tag.find(name, pos)) != std::string::npos) {
    // White space must come before the name, so a longer attribute name that merely ends in it is
    // not taken for it.
    bool startOk = pos > 0 && IsSpace(tag[pos - 1]);
    size_t j = pos + name.size();
    while (j < tag.size() && IsSpace(tag[j])) ++j;
    if (startOk && j < tag.size() && tag[j] == '=') {
      ++j;
      while (j < tag.size() && IsSpace(tag[j])) ++j;
      if (j < tag.size() && (tag[j] == '"' || tag[j] == '\'')) {
        size_t close = tag.find(tag[j], j + 1);
        if (close == std::string::npos) return std::string::npos;
        // For an rss tag with version="0.91" the name is found at 5 and the quotes at 13 and 18:
        // length is 4 and the result 14. length is written only on success.
        length = close - j - 1;
        return j + 1;
      }
    }
    pos += name.size();
  }
  return std::string::npos;
}

// A prefix test, so 0.91 and 0.92 both match; an empty version does not, and such a feed counts as
// RSS 2.0.
bool IsRss09Version(const std::string& v) { return v.compare(0, 3, "0.9") == 0; }

bool IsJsonFeed(const JsonValue& v) {
  if (!v.isObject()) return false;
  std::string version = v.getText("version");
  return version.rfind("https://jsonfeed.org/version/", 0) == 0 ||
         version.rfind("http://jsonfeed.org/version/", 0) == 0;
}

bool ParseFeedXml(const std::string& bytes, pugi::xml_document& doc, std::string& encoding) {
  encoding = DeclaredEncoding(bytes);
  std::string utf8;
  // The text is converted first and pugixml is then told it is UTF-8, whatever the declaration
  // inside says.
  if (!ToUtf8(bytes, encoding, utf8)) return false;
  // White space between inline elements matters in XHTML content.
  const unsigned flags = pugi::parse_default | pugi::parse_ws_pcdata;
  // load_buffer parses its own copy, so doc stays valid after utf8 is gone.
  return doc.load_buffer(utf8.data(), utf8.size(), flags, pugi::encoding_utf8) && doc.document_element();
}

// Kind of a parsed XML feed, with the namespace its feed elements use.
FeedKind KindOfDocument(pugi::xml_node root, std::string& ns) {
  const char* local = LocalName(root.name());
  ns = NamespaceOf(root);
  if (std::strcmp(local, "rss") == 0) {
    return IsRss09Version(root.attribute("version").value()) ? FeedKind::Rss09 : FeedKind::Rss20;
  }
  if (std::strcmp(local, "feed") == 0) {
    if (ns == kAtom10Ns) return FeedKind::Atom10;
    if (ns == kAtom03Ns) return FeedKind::Atom03;
    // Without a namespace only the version attribute can tell the two apart; anything but exactly
    // "0.3" is read as Atom 1.0.
    if (ns.empty())
      return std::string(root.attribute("version").value()) == "0.3" ? FeedKind::Atom03 : FeedKind::Atom10;
    return FeedKind::Unknown;
  }
  if (std::strcmp(local, "RDF") == 0 && ns == kRdfNs) {
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element || std::strcmp(LocalName(c.name()), "channel") != 0) continue;
      // The root's namespace is RDF's own, so the channel's tells the RSS version. It replaces ns
      // because the caller passes ns on to ReadRdfFeed.
      ns = NamespaceOf(c);
      if (ns == kRss10Ns) return FeedKind::Rss10;
      if (ns == kRss090Ns) return FeedKind::Rss09;
    }
  }
  return FeedKind::Unknown;
}

// In these encodings the markup is not single ASCII bytes, so the byte scan of FindRootTag cannot
// be used.
bool IsUtf16Or32(const std::string& encoding) {
  std::string e;
  for (char c : encoding) e += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e.compare(0, 6, "utf-16") == 0 || e.compare(0, 6, "utf-32") == 0;
}

}  // namespace

const char* FeedKindName(FeedKind kind) {
  switch (kind) {
    case FeedKind::Rss20:
      return "RSS 2.0";
    case FeedKind::Rss09:
      return "RSS 0.9x";
    case FeedKind::Rss10:
      return "RSS 1.0";
    case FeedKind::Atom10:
      return "Atom 1.0";
    case FeedKind::Atom03:
      return "Atom 0.3";
    case FeedKind::JsonFeed:
      return "JSON Feed";
    case FeedKind::Unknown:
    default:
      return "unknown";
  }
}

// Costs a full conversion, whose output is dropped.
FeedKind DetectFeedKind(const std::string& bytes) { return ConvertFeedToRss20(bytes, "").kind; }

FeedConversion ConvertFeedToRss20(const std::string& bytes, const std::string& feedUrl) {
  FeedConversion result;
  size_t start = SkipBomAndSpace(bytes);
  if (start < bytes.size() && bytes[start] == '{') {
    JsonValue json;
    std::string error;
    if (!JsonValue::Parse(bytes, json, error) || !IsJsonFeed(json)) return result;
    ConvertedFeed feed = ReadJsonFeed(json, feedUrl);
    result.kind = FeedKind::JsonFeed;
    result.items = static_cast<int>(feed.items.size());
    result.bytes = WriteRss20(feed, "utf-8");
    result.converted = true;
    return result;
  }

  std::string encoding = DeclaredEncoding(bytes);
  // An empty RootTag skips both raw-byte shortcuts below and leaves the decision to the parsed
  // document.
  RootTag root = IsUtf16Or32(encoding) ? RootTag() : FindRootTag(bytes);
  if (root.found && LocalName(root.name.c_str()) == std::string("rss")) {
    // RSS 2.0 needs nothing; RSS 0.91-0.94 is RSS 2.0's older form and only
    // its version changes, leaving everything else as the feed wrote it.
    std::string tag = bytes.substr(root.begin, root.end - root.begin);
    size_t len = 0, at = AttributeValue(tag, "version", len);
    std::string version = at == std::string::npos ? std::string() : tag.substr(at, len);
    // Returns before any parsing, so an RSS 2.0 feed is not checked for well-formedness here. Past
    // this point the version was found, so at is a valid offset.
    if (!IsRss09Version(version)) {
      result.kind = FeedKind::Rss20;
      return result;
    }
    // Parsed only to refuse malformed XML and to count the items; the output comes from the
    // original bytes.
    pugi::xml_document check;
    std::string enc;
    if (!ParseFeedXml(bytes, check, enc)) return result;
    result.kind = FeedKind::Rss09;
    result.bytes = bytes;
    // at counts from the start of the tag, hence the sum: with the tag at 22 and the value at 14
    // in it, the four bytes "0.91" from 36 become "2.0".
    result.bytes.replace(root.begin + at, len, "2.0");
    for (pugi::xml_node c = check.document_element().child("channel").first_child(); c; c = c.next_sibling())
      if (std::strcmp(c.name(), "item") == 0) ++result.items;
    result.converted = true;
    return result;
  }
  if (root.found) {
    const char* local = LocalName(root.name.c_str());
    // Other roots, such as an HTML page's, are turned away before the cost of a full parse.
    if (std::strcmp(local, "feed") != 0 && std::strcmp(local, "RDF") != 0) return result;
  }

  pugi::xml_document doc;
  if (!ParseFeedXml(bytes, doc, encoding)) return result;
  std::string ns;
  pugi::xml_node top = doc.document_element();
  // Set before the switch, so the default branch still reports the kind, for example RSS 2.0 in
  // UTF-16, with converted false.
  result.kind = KindOfDocument(top, ns);
  ConvertedFeed feed;
  switch (result.kind) {
    case FeedKind::Atom10:
    case FeedKind::Atom03:
      feed = ReadAtomFeed(top, ns, feedUrl);
      break;
    case FeedKind::Rss10:
      feed = ReadRdfFeed(top, ns, feedUrl);
      break;
    case FeedKind::Rss09:
      // This kind covers two layouts: the RDF one, which needs its own reader, and the rss
      // element, which only needs a new version.
      if (std::strcmp(LocalName(top.name()), "RDF") == 0) {
        feed = ReadRdfFeed(top, ns, feedUrl);
        break;
      }
      // A UTF-16 RSS 0.9x feed: stored as UTF-8 with the version changed.
      {
        top.attribute("version").set_value("2.0");
        // The parse flags leave out the feed's own declaration, so this adds the only one, naming
        // the encoding the text is now saved in.
        pugi::xml_node decl = doc.prepend_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "utf-8";
        XmlStringWriter w;
        doc.save(w, IndentFor(doc), pugi::format_indent, pugi::encoding_utf8);
        result.bytes = w.out;
        result.converted = true;
        return result;
      }
    default:
      return result;
  }
  result.items = static_cast<int>(feed.items.size());
  result.bytes = WriteRss20(feed, encoding);
  result.converted = true;
  return result;
}

FeedKind ConvertFeedFileToRss20(const std::string& path, const std::string& feedUrl) {
  std::string bytes;
  // A file this short holds no feed; it is left as it is.
  if (!ReadFileBytes(path, bytes) || bytes.size() < 50) return FeedKind::Unknown;
  // Only a converted result is written, so a file already in RSS 2.0 or of an unknown kind keeps
  // its bytes.
  FeedConversion c = ConvertFeedToRss20(bytes, feedUrl);
  if (c.converted) WriteFileAtomic(path, c.bytes);
  return c.kind;
}
