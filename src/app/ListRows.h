// Rows of an item list as loaded from a feed file (adapter over the core's
// item selection).
#pragma once

#include <string>
#include <vector>

struct FeedRootInfo;

// TEMPORARY until the core's records land.
struct RSS20_ItemStruct {
  std::string title, link, description, author, comments, pubDate, read, hide;
};
inline constexpr int VIEW_READ = 0x1;
inline constexpr int VIEW_UNREAD = 0x10;
inline constexpr int VIEW_HIDDEN = 0x100;
inline constexpr int VIEW_ALL = 0x1000;
inline constexpr int VIEW_DEFAULT = 0x10000;
inline void SetItemField(const std::string&, const std::string&, const std::string&, const std::string&) {}

struct ListRow {
  RSS20_ItemStruct item;
  int icon = 0;  // 0 unread, 1 read
  std::string dateText;
};

struct ListLoadResult {
  bool loaded = false;  // the file held a channel element
  std::string channelTitle;
  std::vector<ListRow> rows;
};

// The rows of the file for the view flags; with a filter, only titles that
// contain it (case-sensitive) and the descriptions filled.
ListLoadResult LoadListRows(const std::string& path, int viewFlags, const std::string* filter);
FeedRootInfo ReadListRootInfo(const std::string& path);
inline std::string GetItemField(const std::string&, const std::string&, const std::string&) { return {}; }
