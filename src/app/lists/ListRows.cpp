/*
 * Turns a feed file into rows for the list frame and reads the file's root type and version. A
 * read failure comes up as a desktop notice, and the caller gets a default-valued result instead
 * of an error.
 */
#include "app/lists/ListRows.h"

#include "app/lists/ListViewFram.h"
#include "app/platform/DesktopNotifier.h"
#include "core/formats/Rss20parser.h"

ListLoadResult LoadListRows(const std::string& path, int viewFlags, const std::string* filter) {
  TRSS20Parser parser(path);
  parser.SetViewFlags(viewFlags);
  ListLoadResult out;
  if (filter) {
    Result<std::vector<ItemListRow>> rows = FillListViewFiltered(parser, *filter);
    if (!rows) {
      // An empty reason raises no notice; the caller then only sees loaded still false.
      if (!rows.reason().empty()) TDesktopNotifier::Show(QString::fromStdString(rows.reason()));
      return out;
    }
    out.loaded = true;
    out.rows = std::move(rows).value();
    return out;
  }
  Result<ItemListResult> read = FillListView(parser);
  if (!read) TDesktopNotifier::Show(QString::fromStdString(read.reason()));
  ItemListResult result = std::move(read).value_or({});
  out.loaded = true;
  out.channelTitle = result.channel.title;
  out.rows = std::move(result.rows);
  return out;
}

FeedRootInfo ReadListRootInfo(const std::string& path) {
  std::string conversionError;
  Result<XML_Info> read = ReadRootInfo(path, &conversionError);
  if (!read) TDesktopNotifier::Show(QString::fromStdString(read.reason()));
  XML_Info info = read.value_or({});
  FeedRootInfo out;
  out.version = info.version;
  std::string type = info.type;
  // toupper is undefined for negative values, so the cast keeps bytes above 127 in range.
  for (char& c : type) c = char(std::toupper(static_cast<unsigned char>(c)));
  out.isRss2 = type == "RSS" && info.version == 2.0;
  return out;
}
