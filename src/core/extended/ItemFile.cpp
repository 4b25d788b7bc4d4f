/*
 * Grows RSS item files by splicing text rather than by saving a parsed tree, so the items already
 * there are not reformatted. Feed bytes are decoded to UTF-8 with uniform line breaks and cut into
 * item texts, which are views into that decoded text. Insertion decodes the target file, checks it
 * with pugixml, adds the new texts at a place found by scanning and writes the result back in the
 * file's own encoding.
 */
#include "core/extended/ItemFile.h"

#include <cstring>

#include "core/base/Encoding.h"
#include "core/base/FileIo.h"
#include "core/formats/HtmlText.h"
#include "core/xml/BrokenFile.h"
#include "core/xml/XmlFile.h"

// The title line must stay exactly as CreateItemFile searches for it, tabs included, because
// std::string::replace throws when the position is npos.
const char* const ItemFileSkeleton =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<rss version=\"2.0\">\r\n"
    "\t<channel>\r\n"
    "\t\t<title></title>\r\n"
    "\t\t<description>Items kept by Pelinor</description>\r\n"
    "\t\t<link>https://pelinor.example.org/</link>\r\n"
    "\t\t<language>zh-cn</language>\r\n"
    "\t\t<generator>https://pelinor.example.org/</generator>\r\n"
    "\t\t<copyright>Copyright the Pelinor authors</copyright>\r\n"
    "\r\n"
    "\r\n"
    "\t</channel>\r\n"
    "</rss>\r\n";

std::string EscapeXmlText(const std::string& text) { return EscapeMarkup(text, 0); }

bool CreateItemFile(const std::string& path, const std::string& indent, const std::string& name, std::string* error) {
  if (FileExists(path)) return true;
  std::string text = ItemFileSkeleton;
  std::string oldLine = "\t\t<title></title>";
  size_t pos = text.find(oldLine);
  // The two tabs belong to the replaced text, so the caller's indent takes their place. A raw < or
  // & in the name would make the new file fail the XML check in InsertItemTexts.
  text.replace(pos, oldLine.size(), indent + "<title>" + EscapeXmlText(name) + "</title>");
  return WriteFileAtomic(path, text, error);
}

namespace {
// Every line break as CR LF and no break after the last line; counts the lines.
void NormaliseLines(const std::string& in, FeedText& out) {
  out.text.clear();
  out.text.reserve(in.size() + in.size() / 32);
  out.lines = in.empty() ? 0 : 1;
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
      // A break that ends the input is dropped: "a\nb\n" becomes "a\r\nb" with a line count of 2.
      if (i + 1 == in.size()) break;
      out.text += "\r\n";
      ++out.lines;
    } else {
      out.text += c;
    }
  }
}
}  // namespace

bool DecodeFeedText(const std::string& bytes, FeedText& out) {
  std::string utf8;
  if (!ToUtf8(bytes, DeclaredEncoding(bytes), utf8)) return false;
  NormaliseLines(utf8, out);
  return true;
}

bool ReadFeedText(const std::string& path, FeedText& out) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) return false;
  return DecodeFeedText(bytes, out);
}

// The views point into text, so the caller must keep it alive and unchanged while using them.
std::vector<std::string_view> ItemTexts(std::string_view text) {
  std::vector<std::string_view> items;
  size_t pos = 0;
  while (true) {
    size_t start = text.find("<item", pos);
    if (start == std::string_view::npos) break;
    size_t open = start + 5;
    size_t bodyStart = std::string_view::npos;
    // The tag may hold one character after its name at most: <item> and <item > open an item,
    // while <item id="1"> is passed over.
    if (open < text.size() && text[open] == '>')
      bodyStart = open + 1;
    else if (open + 1 < text.size() && text[open + 1] == '>')
      bodyStart = open + 2;
    if (bodyStart == std::string_view::npos) {
      pos = start + 1;
      continue;
    }
    size_t close = text.find("</item>", bodyStart);
    if (close == std::string_view::npos) break;  // no closing tag lies further on
    size_t end = close + 7;
    items.push_back(text.substr(start, end - start));
    pos = end;
  }
  return items;
}

namespace {
// Start of the line that holds offset.
size_t LineStart(const std::string& text, size_t offset) {
  // Searching from offset - 1 keeps a break at offset itself on the line it ends. At offset 0 the
  // subtraction would wrap round and search the whole text, hence the guard.
  size_t nl = offset == 0 ? std::string::npos : text.rfind('\n', offset - 1);
  return nl == std::string::npos ? 0 : nl + 1;
}

bool IsBlank(const std::string& text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') return false;
  return true;
}

// Where new entries go: before a blank line that precedes the channel's closing
// tag, else before the line of that tag; without the tag, before the last three
// lines. npos when there is no such place.
size_t InsertionPoint(const std::string& text) {
  // The last closing tag is taken, since an earlier one may be quoted inside the text of an item.
  size_t close = text.rfind("</channel>");
  if (close != std::string::npos) {
    size_t line = LineStart(text, close);
    if (!IsBlank(text, line, close)) return close;  // the tag shares its line with other text
    if (line > 0) {
      // Offset line - 1 is the break that ends the line above. In a new file that is the second of
      // two blank lines, so entries land between the two, and the next call finds the same blank
      // line again, below the earlier entries.
      size_t prev = LineStart(text, line - 1);
      if (IsBlank(text, prev, line)) return prev;
    }
    return line;
  }
  size_t end = text.size();
  if (end > 0 && text[end - 1] == '\n') end = LineStart(text, end - 1);  // the final line break ends a line
  size_t p = end;
  for (int i = 0; i < 3; ++i) {
    if (p == 0) return std::string::npos;
    p = LineStart(text, p - 1);
  }
  return p;
}
}  // namespace

bool InsertItemTexts(const std::string& path, const std::vector<std::string>& utf8Items, std::string* error) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) {
    if (error) *error = path + ": cannot be read";
    return false;
  }
  std::string encoding = DeclaredEncoding(bytes);
  std::string text;
  if (!ToUtf8(bytes, encoding, text, error)) return false;
  // A file that is not XML cannot take items: it is kept aside, as at start,
  // so that the caller can begin a new one.
  pugi::xml_document check;
  pugi::xml_parse_result parsed = check.load_buffer(text.data(), text.size(), XmlParseFlags, pugi::encoding_utf8);
  if (!parsed || !check.document_element()) {
    std::string reason =
        parsed ? "not an XML file" : std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset);
    // AddItemTexts tells this failure from the others by the file being gone from path afterwards;
    // the other failures here do not set the file aside.
    SetBrokenFileAside(path, reason);
    if (error) *error = path + ": " + reason;
    return false;
  }
  size_t at = InsertionPoint(text);
  if (at == std::string::npos) {
    if (error) *error = path + ": not a news bin or watch file";
    return false;
  }
  std::string entries;
  for (const std::string& item : utf8Items) entries += item + "\r\n";
  text.insert(at, entries);
  std::string out;
  // The declaration inside the text is unchanged, so the bytes must go back to the encoding it
  // names. A failed conversion returns before anything is written.
  if (!FromUtf8(text, encoding, out, error)) return false;
  return WriteFileAtomic(path, out, error);
}

bool AddItemTexts(const std::string& path, const std::string& indent, const std::string& name,
                  const std::vector<std::string>& utf8Items, std::string* error) {
  if (!CreateItemFile(path, indent, name, error)) return false;
  if (InsertItemTexts(path, utf8Items, error)) return true;
  if (FileExists(path)) return false;  // not set aside: the write itself failed
  return CreateItemFile(path, indent, name, error) && InsertItemTexts(path, utf8Items, error);
}

namespace {
bool ParseFragment(std::string_view itemText, pugi::xml_document& doc) {
  // pugixml does not resolve namespaces, so an item cut out of its feed still parses when its
  // prefixes are declared on an outer element.
  return doc.load_buffer(itemText.data(), itemText.size(), XmlParseFlags, pugi::encoding_utf8) &&
         doc.document_element();
}

std::string AllText(pugi::xml_node element) {
  std::string out;
  for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
  return out;
}
}  // namespace

ItemIdentity ReadItemIdentity(std::string_view itemText) {
  ItemIdentity id;
  pugi::xml_document doc;
  if (!ParseFragment(itemText, doc)) return id;
  pugi::xml_node item = doc.document_element();
  id.ok = true;
  id.title = NodeText(item.child("title"));
  id.link = NodeText(item.child("link"));
  return id;
}

ItemIdentity ReadItemKey(std::string_view itemText) {
  ItemIdentity id;
  pugi::xml_document doc;
  if (!ParseFragment(itemText, doc)) return id;
  pugi::xml_node item = doc.document_element();
  id.ok = true;
  // A missing title or link gives a null node without children and reads as empty, while ok stays
  // true.
  id.title = AllText(item.child("title"));
  id.link = AllText(item.child("link"));
  return id;
}
