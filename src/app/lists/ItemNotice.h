// The notices an item list sends to the main window, with the record they carry.
#pragma once

#include <QtGlobal>
#include <string>

// Notice codes (the dwData of the list's notices; kept as numbers).
enum ItemNoticeCode : int {
  NOTICE_SELECT_ITEM = 6568,
  NOTICE_HOVER_LINK = 6569,
  NOTICE_REFRESH_CHANNEL = 6570,
  NOTICE_UNREAD_DELTA = 6571,
  NOTICE_OPEN_NEW_TAB = 6575,
  NOTICE_SHOW_FEED = 6577,
  NOTICE_ADD_TO_BIN = 6579,
};

// Tree kinds of a list: the tree it was opened from.
enum TreeKindValue : int { TREE_KIND_CHANNEL = 0, TREE_KIND_EXTENDED = 1 };

struct ITEM_NOTICE_STRUCT {
  int treeKind = 0;
  std::string feedPath;
  std::string title;  // for NOTICE_UNREAD_DELTA: "+" or "-"; for NOTICE_HOVER_LINK: the link
  std::string extra;  // news bin name for NOTICE_ADD_TO_BIN
  quint64 treeItemId = 0;
};
