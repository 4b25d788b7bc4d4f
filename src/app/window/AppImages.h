// The program's pictures: the image lists of the window (tree nodes and tabs,
// menus and navigation bar, tool bar, list rows) and the splash picture.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace AppImages {
// Picture indexes of ChannelImageList (tree nodes and tabs).
enum ChannelPicture : int {
  PicApp = 0,
  PicFolder = 1,
  PicFolderOpen = 2,
  PicChannel = 3,
  PicFailed = 4,
  PicDownloading = 5,
  PicBlank = 7,
  PicNewsBin = 10,
  PicWatch = 11,
};
// Picks the icon theme once (the desktop's, else Adwaita when installed).
void InitTheme();
QIcon AppIcon();
QIcon ChannelImage(int index);
// ToolImageList of the item list: 0 unread, 1 read, 12 downloading.
QIcon ListImage(int index);
// ToolBarImageList (menus and navigation bar) by design index.
QIcon ToolBarImage(int index);
// Big tool bar buttons by the button's design name.
QIcon BigToolImage(const char* buttonName);
// Small pictures of the layout buttons: "HIDETREE_1", "HIDETREE_2", "HIDELIST_1",
// "HIDELIST_2", "COLLAPSE", "EXPAND".
QIcon LayoutImage(const char* name);
// The start-up picture (459 x 248).
QPixmap SplashPixmap();
}  // namespace AppImages
