// The extended tree (news bins and watches) of the main window: loading it from
// Extended.ext, its popup menu and commands, copying items into bins, the unread
// bookkeeping of its lists and the watch searches.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "core/extended/ExtendedFile.h"

class QAction;
class QMenu;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class QWidget;

// What the tree needs from the main window.
struct ExtendedTreeHost {
  // Opens or activates the item list of tree kind 1 showing file for the node.
  std::function<void(const QString& file, quint64 nodeId)> OpenListTab;
  // Reloads an open list of the node, if any.
  std::function<void(quint64 nodeId)> ReloadListTabOfNode;
  // Closes an open list of the node, if any (its bin or watch was deleted).
  std::function<void(quint64 nodeId)> CloseListTabOfNode;
  std::function<void(const QString& text)> ShowBusyNotice;
  std::function<void()> HideBusyNotice;
  // Status bar panel 2.
  std::function<void(const QString& text)> SetStatusText;
  // The picture of the channel image list by index (8 news bin, 9 watch, 0 other).
  std::function<QIcon(int index)> Image;
};

class TExtendedTree : public QObject {
  Q_OBJECT
 public:
  // Shows the tree in view (with a model of its own). The popup entries are taken
  // from popupMenu by their design names when given, else a menu is made.
  TExtendedTree(QTreeView* view, ExtendedTreeHost host, QWidget* dialogParent, QMenu* popupMenu = nullptr);
  ~TExtendedTree() override;

  QTreeView* ExtendedTreeView;
  QStandardItemModel* Model = nullptr;
  QMenu* ExtendedTreePopupMenu = nullptr;
  QAction* NewStuffMenu = nullptr;
  QAction* DeleteNewsBinMenu = nullptr;
  QAction* AddWatchMenu = nullptr;
  QAction* ReSearchWatchMenu = nullptr;
  QAction* DelWatchMenu = nullptr;
  QAction* WatchProtMenu = nullptr;
  std::string ExtendedFile = ExtendedFilePath();

  // Rebuilds the tree from the file (creating it from the built-in text when
  // missing). A file that cannot be read leaves the tree as it was and is
  // reported once by a desktop notice. False in that case.
  bool LoadExtendedTree();
  QStandardItem* AddExtendedNode(QStandardItem* parent, const ExtendedNode& node);
  // Applies the language texts of the popup entries.
  void ApplyLanguage();

  static EXTENDED_TREE_INFO_STRUCT* RecordOf(QStandardItem* item);
  static quint64 IdOf(QStandardItem* item);
  // The first node, in tree order, whose stored name equals name exactly (a
  // name may hold "(" and counts are not part of it); with type, only nodes
  // of that extendedtype ("Stuff" bins, "Watch" watches).
  QStandardItem* FindNodeByName(const QString& name, const std::string& type = std::string()) const;
  QStandardItem* FindNodeById(quint64 id) const;
  // Removes a bin's or watch's node (its outline is already gone from the file).
  void RemoveNode(QStandardItem* item);

  void ExtendedTreeViewClick();
  // Sets the popup entries for the node the menu is about to be shown for.
  void UpdatePopupFor(QStandardItem* item);

  // A list of tree kind 1 changed one item's read state ("+" now unread, "-" now read).
  void AdjustExtendedUnread(quint64 treeItemId, const std::string& delta);
  // Copies the item of feedFile titled title into the bin named binName.
  void AddItemToBin(const std::string& feedFile, const std::string& title, const std::string& binName);

  void ExtendedMenuClick(int tag);
  void DeleteNewsBinMenuClick();
  void WatchProtMenuClick();
  void ReSearchWatchMenuClick();
  void DelWatchMenuClick();

  // Runs one watch over every feed file on a worker thread behind the busy
  // notice; the node's caption and open list follow when it ends.
  void SearchWatch(QStandardItem* node);
  QStandardItem* CurrentNode() const { return CurrentItem(); }
  bool Searching() const { return searching_; }
  // Shows the new counts of watches the update's watch stage searched; an
  // open list of a watch that gained items reloads.
  void ShowWatchCounts(const std::vector<EXTENDED_TREE_INFO_STRUCT>& watches);

 signals:
  // A search of one watch over every feed file started / ended: meanwhile it
  // writes the watch files, and nothing else may.
  void SearchStarted();
  void SearchFinished();

 private:
  void ShowPopup(const QPoint& at);
  bool eventFilter(QObject* watched, QEvent* event) override;
  QStandardItem* CurrentItem() const;
  template <typename F>
  void ForEachItem(F f) const;
  void SearchDone(EXTENDED_TREE_INFO_STRUCT record, bool reload);
  void SetCaption(QStandardItem* item);
  bool Ask(const char* key, const char* text);
  // Logs why the extended file could not be used and tells the user.
  void FileError(const std::string& reason);

  ExtendedTreeHost host_;
  QWidget* dialogParent_;
  QWidget* viewport_ = nullptr;
  quint64 nextId_ = 1;
  // A node keeps its id across reloads (open lists refer to it by id).
  std::map<std::string, quint64> idsByKey_;
  std::string lastError_;
  bool searching_ = false;
  bool reloadAfterSearch_ = false;
  std::thread worker_;
  std::atomic<bool> stop_{false};
};
