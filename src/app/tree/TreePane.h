// The left pane of the window: the channel tree over the extended tree (news
// bins and watches), each under a header that folds the channel tree away, the
// channel tree's context menu and the extended tree's, and the commands of the
// channel tree (TreePaneCommands.cpp).
#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "app/lists/ItemNotice.h"

class QFrame;
class QMenu;
class QModelIndex;
class QSplitter;
class QToolButton;
class QTreeView;
class QWidget;
class TChannelTreeModel;
class TChannelTreeView;
class TVuvEzedMainForm;

class TTreePane : public QObject {
  Q_OBJECT
 public:
  // Builds the pane into parent and the menus; their actions belong to the window.
  TTreePane(TVuvEzedMainForm& form, QWidget* parent);

  // Shows the channel tree's model and follows its view.
  void AttachModel(TChannelTreeModel* model);

  QWidget* Panel() const { return panel_; }
  QSplitter* Splitter() const { return splitter_; }
  TChannelTreeView* View() const { return view_; }
  QTreeView* ExtendedView() const { return extendedView_; }
  QMenu* PopupMenu() const { return popupMenu_; }
  QMenu* ExportMenu() const { return exportMenu_; }
  QMenu* ExtendedMenu() const { return extendedMenu_; }
  // The channel tree's current node.
  quint64 SelectedNodeId() const;
  // Folds the channel tree away, or back out.
  void ShowHideTreeBtnClick();

  // --- commands (TreePaneCommands.cpp)
  void LoadChannelTree();
  void TreeView1Change(const QModelIndex& index);
  void TreeView1Expanded(const QModelIndex& index);
  void RenameNode(const QModelIndex& index, const QString& newText);
  void ReNameChannelMenuClick();
  void NewChannelMenuClick();
  void NewChannelDirMenuClick();
  void DelChannelMenuClick();
  void FullExpandChannelMenuClick();
  void FullCollapseChannelMenuClick();
  void ChannelPropertyMenuClick();
  void ChannelSourcrMenuClick();
  void ImportOPMLMenuClick();
  void ExportSelectedMenuClick(int scope);
  void DropNodes(const QModelIndex& target);
  // A list's read mark changed a channel's unread count by one.
  void AdjustUnreadCount(const ITEM_NOTICE_STRUCT& record);
  // The message panel says why the channel's last update failed, or drops
  // such a line it showed for another channel.
  void ShowChannelFailure(quint64 nodeId);

 private:
  void BuildMenus();
  void ConnectView();
  void NotAvailable(const char* command);
  // Removes a channel node with its stored feed and icon.
  void DeleteChannelNode(quint64 id);
  // Yes/no question in a modal box.
  bool AskYesNo(const QString& title, const QString& text);

  TVuvEzedMainForm& form_;
  const std::string channelFile_;
  const std::string iconFolder_;
  TChannelTreeModel* model_ = nullptr;
  QWidget* panel_ = nullptr;  // Panel_LeftTool
  QSplitter* splitter_ = nullptr;
  QFrame* treeHeader_ = nullptr;
  QToolButton* showHideTree_ = nullptr;
  QToolButton* showHideFav_ = nullptr;
  TChannelTreeView* view_ = nullptr;
  QTreeView* extendedView_ = nullptr;
  QMenu* popupMenu_ = nullptr;
  QMenu* exportMenu_ = nullptr;
  QMenu* extendedMenu_ = nullptr;
};
