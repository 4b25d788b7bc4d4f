/*
 * Reads the channel record and the root attributes of a feed file. ReadChannel and ReadRootInfo
 * share one path: a size check, LoadFeedDocument, then copying values out of the document, which
 * is dropped on return. Files that are too short give an empty record, while files that do not
 * load give a failure whose text is meant for the user. SetViewFlags only sets switches and
 * touches no file.
 */
#include "core/formats/Rss20parser.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/base/Utils.h"
#include "core/xml/XmlFile.h"

namespace {

std::string Attr(pugi::xml_node node, const char* name) { return node.attribute(name).value(); }

// Leading digits are enough: "32px" gives 32. A missing attribute, text with no number, or a value
// outside 32 bits, such as "3000000000", gives 0.
int32_t AttrInt(pugi::xml_node node, const char* name) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) return 0;
  const char* s = a.value();
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure here.
  errno = 0;
  long long v = std::strtoll(s, &end, 10);
  if (end == s || errno != 0 || v < INT32_MIN || v > INT32_MAX) return 0;
  return static_cast<int32_t>(v);
}

// A decimal number with '.' as separator and optional surrounding blanks.
bool ToDouble(const std::string& text, double& value) {
  const char* s = text.c_str();
  while (*s == ' ' || *s == '\t') ++s;
  if (*s == '\0') return false;
  // strtod alone would also accept "inf", "nan" and hexadecimal such as "0x10"; this filter
  // refuses them first.
  for (const char* p = s; *p; ++p) {
    if (!(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-' || *p == '+' || *p == ' ' ||
          *p == 'e' || *p == 'E'))
      return false;
  }
  char* end = nullptr;
  // strtod stops at the first character it cannot use: "2.0.1" leaves ".1" behind and is refused
  // below, though value has already been written. Callers must look at the result before using
  // value.
  value = std::strtod(s, &end);
  if (end == s) return false;
  while (*end == ' ' || *end == '\t') ++end;
  return *end == '\0';
}

}  // namespace

void TRSS20Parser::SetViewFlags(int flags) {
  if (flags & VIEW_READ) ShowRead = true;
  if (flags & VIEW_UNREAD) ShowUnread = true;
  if (flags & VIEW_HIDDEN) ShowHidden = true;
  if (flags & VIEW_ALL) ShowRead = ShowUnread = ShowHidden = true;
  if (flags & VIEW_DEFAULT) ShowRead = ShowUnread = true;
  // OnlyStarred narrows whatever the other switches list, so VIEW_ALL combined with VIEW_STARRED
  // still means starred items only.
  if (flags & VIEW_STARRED) ShowRead = ShowUnread = OnlyStarred = true;
}

bool LoadFeedDocument(const std::string& path, pugi::xml_document& doc, std::string& error) {
  std::string encoding;
  // The two extra characters are the ": " after the path: for path "a.xml", the error "a.xml: bad"
  // becomes "bad". An error without that prefix is kept whole.
  if (!LoadXmlFile(path, doc, encoding, error)) {
    // The notices carry the parser's reason, not the path.
    if (error.compare(0, path.size() + 2, path + ": ") == 0) error.erase(0, path.size() + 2);
    return false;
  }
  return true;
}

RSS20_ChannelStruct TRSS20Parser::ReadChannelElement(pugi::xml_node channel) {
  RSS20_ChannelStruct c;
  // ReadChannel relies on this for a root without a channel child: the null node gives the empty
  // record, not an error.
  if (!channel) return c;
  c.title = NodeText(channel.child("title"));
  c.link = NodeText(channel.child("link"));
  c.description = NodeText(channel.child("description"));
  c.language = NodeText(channel.child("language"));
  c.copyright = NodeText(channel.child("copyright"));
  c.managingEditor = NodeText(channel.child("managingEditor"));
  c.webMaster = NodeText(channel.child("webMaster"));
  c.pubDate = NodeText(channel.child("pubDate"));
  c.lastBuildDate = NodeText(channel.child("lastBuildDate"));
  if (pugi::xml_node cat = channel.child("category")) {
    std::string v = NodeText(cat);
    if (!v.empty()) c.category.value = v;
    // The domain is kept even when the category has no text.
    if (pugi::xml_attribute d = cat.attribute("domain")) c.category.domain = d.value();
  }
  c.generator = NodeText(channel.child("generator"));
  c.docs = NodeText(channel.child("docs"));
  c.rating = NodeText(channel.child("rating"));
  c.skipHours = NodeText(channel.child("skipHours"));
  c.skipDays = NodeText(channel.child("skipDays"));
  // Printed raw, so the stored markup gets no added indentation or line breaks.
  if (pugi::xml_node cloud = channel.child("cloud")) {
    XmlStringWriter w;
    cloud.print(w, "", pugi::format_raw);
    c.cloud = std::move(w.out);
  }
  c.ttl = NodeText(channel.child("ttl"));
  if (pugi::xml_node image = channel.child("image")) {
    c.image.width = AttrInt(image, "width");
    c.image.height = AttrInt(image, "height");
    c.image.url = Attr(image, "url");
    c.image.title = Attr(image, "title");
    c.image.img = Attr(image, "img");
    c.image.link = Attr(image, "link");
  }
  if (pugi::xml_node ti = channel.child("textInput")) {
    c.textInput.title = Attr(ti, "title");
    c.textInput.description = Attr(ti, "description");
    c.textInput.img = Attr(ti, "img");
    c.textInput.name = Attr(ti, "name");
    c.textInput.link = Attr(ti, "link");
  }
  return c;
}

Result<RSS20_ChannelStruct> TRSS20Parser::ReadChannel() const {
  // Checked before loading, so that an empty or tiny file does not raise the format notice.
  if (FileSizeOf(FileName) < MinFeedFileSize) return RSS20_ChannelStruct{};
  pugi::xml_document doc;
  std::string error;
  if (!LoadFeedDocument(FileName, doc, error))
    return Fail("The RSS file format isn't correct!\nGet channel info.\n" + error);
  pugi::xml_node root = doc.document_element();
  if (!root.first_child()) return RSS20_ChannelStruct{};
  return ReadChannelElement(root.child("channel"));
}

Result<XML_Info> ReadRootInfo(const std::string& path, std::string* conversionError) {
  XML_Info info;
  if (FileSizeOf(path) < MinFeedFileSize) return info;
  pugi::xml_document doc;
  std::string error;
  if (!LoadFeedDocument(path, doc, error))
    return Fail("The RSS file format isn't correct!\nGet RSS root info.\n" + error);
  pugi::xml_node root = doc.document_element();
  if (pugi::xml_attribute v = root.attribute("version")) {
    // The parsed number goes through a local, so a refused version leaves info.version at 0. The
    // call still succeeds and goes on to read the other attributes.
    double d = 0;
    if (ToDouble(v.value(), d)) {
      info.version = d;
    } else if (conversionError) {
      *conversionError = std::string("'") + v.value() + "' is not a valid floating point value";
    }
  }
  pugi::xml_attribute type = root.attribute("type");
  // Only an absent attribute becomes "RSS"; one that is present but empty stays empty.
  info.type = type ? type.value() : "RSS";
  if (pugi::xml_attribute code = root.attribute("versionCode")) info.versionCode = code.value();
  return info;
}
