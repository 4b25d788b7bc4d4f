// Rows of an item list as the core's item selection gives them, and the root
// information of a feed file, for the list frame.
#pragma once

#include <string>
#include <vector>

#include "core/store/ItemSelection.h"
#include "core/store/LocalFeedFile.h"

struct FeedRootInfo;

// The row owns its item record.
using ListRow = ItemListRow;

struct ListLoadResult {
  bool loaded = false;  // the list is to show rows (the file held a channel)
  std::string channelTitle;
  std::vector<ListRow> rows;
};

// The rows of the file for the view flags; with a filter, only titles that
// contain it (case-sensitive) with the descriptions filled, and loaded false
// when the list is to stay as it was.
ListLoadResult LoadListRows(const std::string& path, int viewFlags, const std::string* filter);
FeedRootInfo ReadListRootInfo(const std::string& path);
