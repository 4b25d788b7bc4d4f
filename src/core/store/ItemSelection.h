// Which items of a feed-layout file the item list shows, and what each row
// carries. The list widget only displays what these functions return.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/base/Result.h"
#include "core/formats/Rss20parser.h"

// One row of the item list: column 0 shows only the icon; the sub-items are
// item.title, item.pubDate (already in local time in ShownDateFormat()) and
// item.author. The row owns its record; the list sorts dates by instant.
struct ItemListRow {
  int icon = 0;  // 0 unread, 1 read
  RSS20_ItemStruct item;
  std::time_t instant = 0;  // the item's absolute time (UTC); 0 when it has no date
};

// The format of the dates shown (setting DateFormat, its fallback when unset).
std::string ShownDateFormat();

struct ItemListResult {
  RSS20_ChannelStruct channel;    // empty when the file is missing, tiny, bad or has no channel
  std::vector<ItemListRow> rows;  // in file order
};

// The view flags the list loads a channel with, from setting ShowHideItem of
// ChannelListItemSetting: VIEW_DEFAULT when it is "N" in any case, otherwise
// VIEW_DEFAULT | VIEW_HIDDEN (a missing setting shows hidden items too).
int DefaultViewFlags(const std::string& showHideItemSetting);

// The rows of parser.FileName under the parser's show switches (FillListView).
// The list is cleared and filled with exactly these rows. A missing file or one
// shorter than 50 bytes gives nothing; a file that does not load as XML fails
// with the notice for the user, "The RSS file format isn't correct!" + the
// parser's message. item.description stays empty here.
//
// Per item (direct children of <channel> named "item" in any case, with
// children): title, link, author, comments, enclosure, guid, category, source
// as written; read "N" when missing or empty; pubDate converted (ParseFeedDate;
// a text that does not parse counts as now) and shown in local time; an
// item whose date lies after now (zone applied) is hidden, otherwise hide is "Y"
// only when it says "Y" (any case). Rows: hidden items only when ShowHidden
// (icon 0 when read is "N", else 1); otherwise read "Y" when ShowRead (icon 1),
// read "N" when ShowUnread (icon 0); nothing else.
//
// now is the current time (0: the clock), given by tests.
Result<ItemListResult> FillListView(const TRSS20Parser& parser, std::time_t now = 0);

// The same selection restricted to items whose title contains filter (a
// case-sensitive byte search; "" matches every title), with item.description
// filled and no size test. A failure means "leave the list as it was": the
// file did not load (the reason is the notice for the user, "The RSS file
// format isn't correct!\nGet Items." + the parser's message) or has no channel
// (the reason is empty: nothing to tell). Otherwise the list is cleared and
// shows the rows returned.
Result<std::vector<ItemListRow>> FillListViewFiltered(const TRSS20Parser& parser, const std::string& filter,
                                                      std::time_t now = 0);
