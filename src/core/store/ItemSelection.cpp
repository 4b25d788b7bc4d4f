/*
 * Turns a stored feed file into the rows of the item list. Both fill functions load the XML, find
 * the channel and hand it to CollectRows, which builds a record per item with ReadItem and lets
 * RowFor decide whether it is listed and with which icon. ReadItem must come first, because RowFor
 * relies on the marks it has filled in and on its hiding of items dated in the future. Nothing is
 * written back to the file.
 */
#include "core/store/ItemSelection.h"

#include <cctype>
#include <cstring>

#include "core/base/Utils.h"
#include "core/formats/FeedDate.h"
#include "core/settings/SettingsKeys.h"
#include "core/xml/XmlFile.h"

namespace {

std::string Upper(std::string s) {
  // The cast matters for UTF-8 text: toupper is undefined for a negative char other than EOF.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsItemName(const char* name) {
  // The length test comes first, so the four index reads stay inside the name.
  return std::strlen(name) == 4 && std::toupper(static_cast<unsigned char>(name[0])) == 'I' &&
         std::toupper(static_cast<unsigned char>(name[1])) == 'T' &&
         std::toupper(static_cast<unsigned char>(name[2])) == 'E' &&
         std::toupper(static_cast<unsigned char>(name[3])) == 'M';
}

// How dates are shown and when "now" is, for one load of a list.
struct DateView {
  std::time_t now;
  std::string format;
};

// The record of one item, dates converted and the hide rule applied; instant is
// set to the item's absolute time (0 without a date).
RSS20_ItemStruct ReadItem(pugi::xml_node item, bool withDescription, const DateView& view, std::time_t& instant) {
  const std::time_t now = view.now;
  RSS20_ItemStruct r;
  r.title = NodeText(item.child("title"));
  r.link = NodeText(item.child("link"));
  if (withDescription) r.description = NodeText(item.child("description"));
  r.author = NodeText(item.child("author"));
  r.comments = NodeText(item.child("comments"));
  r.read = NodeText(item.child("read"));
  // RowFor lists an item that is not hidden only on "Y" or "N", so an empty mark would drop it
  // from the list.
  if (r.read.empty()) r.read = "N";
  pugi::xml_node hide = item.child("hide");
  r.hide = hide ? NodeText(hide) : "N";
  if (Upper(NodeText(item.child("starred"))) == "Y") r.starred = "Y";
  if (pugi::xml_node e = item.child("enclosure")) {
    r.enclosure.url = e.attribute("url").value();
    r.enclosure.length = e.attribute("length").value();
    r.enclosure.type = e.attribute("type").value();
  }
  if (pugi::xml_node g = item.child("guid")) {
    r.guid.value = NodeText(g);
    r.guid.isPermaLink = g.attribute("isPermaLink").value();
  }
  if (pugi::xml_node c = item.child("category")) {
    r.category.value = NodeText(c);
    r.category.domain = c.attribute("domain").value();
  }
  if (pugi::xml_node s = item.child("source")) {
    r.source.value = NodeText(s);
    r.source.url = s.attribute("url").value();
  }
  if (pugi::xml_node pd = item.child("pubDate")) {
    FeedDate d;
    if (!ParseFeedDate(NodeText(pd), d)) d = LocalFeedDate(now);
    r.pubDate = FormatLocalDate(d.instant, view.format);
    instant = d.instant;
    // "In the future" is decided on the absolute time, so a fresh item from a
    // zone east of ours is not taken for a future one.
    if (d.instant > now) {
      // Changes the record only, so the item appears by itself in a load after its time has come.
      // With now at 1000, an instant of 1001 is hidden and one of 1000 is not.
      r.hide = "Y";
    } else {
      r.hide = Upper(r.hide) == "Y" ? "Y" : "N";
    }
  }
  return r;
}

// Row decision; false when the item is not listed.
bool RowFor(const TRSS20Parser& p, const RSS20_ItemStruct& r, int& icon) {
  std::string hide = Upper(r.hide), read = Upper(r.read);
  // Comes before the hidden test, so OnlyStarred narrows the hidden rows as well.
  if (p.OnlyStarred && r.starred != "Y") return false;
  if (p.ShowHidden && hide == "Y") {
    // A mark other than "Y" or "N" gets icon 1 here, whereas an item that is not hidden is left
    // out with such a mark.
    icon = read == "N" ? 0 : 1;
    return true;
  }
  if (hide == "Y") return false;
  if (p.ShowRead && read == "Y") {
    icon = 1;
    return true;
  }
  if (p.ShowUnread && read == "N") {
    icon = 0;
    return true;
  }
  return false;
}

// A null filter lists without descriptions; a non-null one fills them, even when it is empty and
// matches every title.
void CollectRows(const TRSS20Parser& p, pugi::xml_node channel, const std::string* filter, std::time_t now,
                 std::vector<ItemListRow>& rows) {
  const DateView view{now, ShownDateFormat()};
  // One allocation for the rows: growing a vector of large records page by page
  // costs more than reading them.
  size_t count = 0;
  // Counts every sibling from the first item on, whatever its name or type, so the reserve may
  // exceed the rows but never falls short.
  for (pugi::xml_node item = channel.child("item"); item; item = item.next_sibling()) ++count;
  rows.reserve(count);
  for (pugi::xml_node item = channel.child("item"); item; item = item.next_sibling()) {
    if (item.type() != pugi::node_element || !IsItemName(item.name()) || !item.first_child()) continue;
    // Tested before ReadItem, so an item that does not match costs only the reading of its title.
    if (filter && !filter->empty()) {
      std::string title = NodeText(item.child("title"));
      if (title.find(*filter) == std::string::npos) continue;
    }
    std::time_t instant = 0;
    RSS20_ItemStruct r = ReadItem(item, filter != nullptr, view, instant);
    int icon = 0;
    if (RowFor(p, r, icon)) rows.push_back(ItemListRow{icon, std::move(r), instant});
  }
}

}  // namespace

std::string ShownDateFormat() { return SettingOr(Key::DateFormat); }

int DefaultViewFlags(const std::string& showHideItemSetting) {
  return Upper(showHideItemSetting) == "N" ? VIEW_DEFAULT : (VIEW_DEFAULT | VIEW_HIDDEN);
}

Result<ItemListResult> FillListView(const TRSS20Parser& parser, std::time_t now) {
  ItemListResult result;
  if (now == 0) now = std::time(nullptr);
  // Tested before the load, so a tiny file gives an empty list instead of the failure notice.
  if (FileSizeOf(parser.FileName) < MinFeedFileSize) return result;
  pugi::xml_document doc;
  std::string error;
  if (!LoadFeedDocument(parser.FileName, doc, error)) return Fail("The RSS file format isn't correct!" + error);
  pugi::xml_node root = doc.document_element();
  if (!root.first_child()) return result;
  pugi::xml_node channel = root.child("channel");
  if (!channel) return result;
  result.channel = TRSS20Parser::ReadChannelElement(channel);
  CollectRows(parser, channel, nullptr, now, result.rows);
  return result;
}

Result<std::vector<ItemListRow>> FillListViewFiltered(const TRSS20Parser& parser, const std::string& filter,
                                                      std::time_t now) {
  if (now == 0) now = std::time(nullptr);
  pugi::xml_document doc;
  std::string error;
  if (!LoadFeedDocument(parser.FileName, doc, error))
    return Fail("The RSS file format isn't correct!\nGet Items." + error);
  pugi::xml_node root = doc.document_element();
  // A root without children leaves channel null and so ends in the same silent failure as a
  // missing channel, where FillListView returns an empty success.
  pugi::xml_node channel = root.first_child() ? root.child("channel") : pugi::xml_node();
  if (!channel) return Fail("");
  std::vector<ItemListRow> rows;
  CollectRows(parser, channel, &filter, now, rows);
  return rows;
}
