#include "app/lists/ListRows.h"

#include "app/lists/ListViewFram.h"
#include "core/formats/Rss20parser.h"

ListLoadResult LoadListRows(const std::string& path, int viewFlags, const std::string* filter) {
  TRSS20Parser parser(path);
  parser.SetViewFlags(viewFlags);
  ListLoadResult out;
  if (filter) {
    auto rows = FillListViewFiltered(parser, *filter);
    if (!rows) return out;
    out.loaded = true;
    out.rows = std::move(*rows);
    return out;
  }
  ItemListResult result = FillListView(parser);
  out.loaded = true;
  out.channelTitle = result.channel.title;
  out.rows = std::move(result.rows);
  return out;
}

FeedRootInfo ReadListRootInfo(const std::string& path) {
  std::string conversionError;
  XML_Info info = ReadRootInfo(path, &conversionError);
  FeedRootInfo out;
  out.version = info.version;
  std::string type = info.type;
  for (char& c : type) c = char(std::toupper(static_cast<unsigned char>(c)));
  out.isRss2 = type == "RSS" && info.version == 2.0;
  return out;
}
