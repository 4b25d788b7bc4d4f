// The main window: channel tree, extended tree, list tabs, reader tabs,
// navigation bar, tool bar, tray icon and the update scheduler's timers.
// Its handlers are split over several files: MainForm.cpp (start-up, layout,
// placement, shutdown), MainFormDesign.cpp (controls and texts),
// MainFormTree.cpp (tree commands), MainFormTabs.cpp (tabs and notices),
// MainFormTray.cpp (tray). The update commands and timers are the update
// glue's (app/update/UpdateGlue.h); the dialogs and the extended tree are
// wired to the window's signals in ProgramWiring.cpp.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QMetaMethod>
#include <QPointer>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/lists/ItemNotice.h"
#include "app/window/BusyForm.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QSplitter;
class QSystemTrayIcon;
class QToolBar;
class QToolButton;
class QTreeView;
class QWidget;
class QModelIndex;

class ChannelTree;
class TButtonSplitter;
class TChannelTreeView;
class TChannelTreeModel;
class TStatusLabel;
class TExploreFrame;
class TListViewFrame;
class TPageControl;
class TSingleInstance;
class TUpdateGlue;
class TNavigationBar;
class TViewStyles;
class TLanguageMenu;
class TOutsideMessages;

class TVuvEzedMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TVuvEzedMainForm(QWidget* parent = nullptr);
  ~TVuvEzedMainForm() override;

  // --- start-up and shutdown (MainForm.cpp)
  // The creation handler: tree, placement, first tabs, timers, texts, proxy.
  void FormCreate();
  bool IsClosing() const { return Closing; }
  // The same shutdown as the close button (SIGTERM, end of session).
  void RequestClose();
  // Placement and pane sizes (tree width, list height, extended panel height).
  void LoadWindowPlacement();
  void SaveWindowPlacement();
  QSplitter* TreeSplitter() const;
  QSplitter* ListSplitter() const;
  QSplitter* ExtendedSplitter() const { return Splitter3; }
  void ShowBusyNotice(const QString& text, bool modal);
  void HideBusyNotice();
  TBusyForm* BusyNotice() const { return BusyForm; }
  void SetStatusMessage(const QString& text);
  QString StatusMessage() const;
  QString UpdateStatusText() const;
  void SetUpdateStatus(const QString& text);
  // The message panel says why the channel's last update failed, or drops
  // such a line it showed for another channel.
  void ShowChannelFailure(quint64 nodeId);
  // The channel tree's current node.
  quint64 SelectedNodeId() const;
  // Brings the window to the front (a second start asked for it).
  void ActivateFromOutside();
  void AttachInstance(TSingleInstance* instance);
  // Version check against setting UpdateServer (empty: no request).
  void StartVersionCheck();
  static int ParseVersionNumber(const std::string& text);
  // Reads the downloaded version file and tells about a newer version.
  void VersionCheckDone(const std::string& file);

  // --- layout controls
  void HideLeftTreeBtnClick();
  void HideExpolerBtnClick();
  void ShowHideTreeBtnClick();
  void HelpBtnClick();
  // The shipped help page in the language of the interface.
  QString HelpPagePath() const;

  // --- tree (MainFormTree.cpp)
  TChannelTreeView* TreeView() const { return TreeView1; }
  TChannelTreeModel* TreeModel() const { return treeModel_.get(); }
  QTreeView* ExtendedTree() const { return ExtendedTreeView; }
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
  void OptionBtnClick();
  // The list colours and font of the settings, on every open list at once.
  void ApplyListColors();
  void DropNodes(const QModelIndex& target);
  // A message box that does not block the window.
  void ShowInfoBox(const QString& title, const QString& text, bool warning = false);
  // Tells the user, in one box that does not block, about the data files set
  // aside since the last call (which file, why, where it is kept). Nothing when
  // there are none.
  void ShowBrokenFileNotices();

  // --- tabs and notices (MainFormTabs.cpp)
  // nodeId: the extended tree's node for tree kind 1 (the channel tree's
  // selection is used for kind 0). A bin or watch file that is not XML opens
  // as an empty list with a notice naming the file; the file is not touched.
  TListViewFrame* OpenListTab(int treeKind, const QString& feedFile, quint64 nodeId = 0);
  TExploreFrame* ShowItemInReader(const ITEM_NOTICE_STRUCT& record);
  TExploreFrame* OpenReaderTab(const QString& address);
  TExploreFrame* ActiveReader() const;
  TListViewFrame* ActiveList() const;
  TListViewFrame* ListFrameOfNode(quint64 nodeId) const;
  void ReloadListTabOfNode(quint64 nodeId);
  void DispatchNotice(int code, const ITEM_NOTICE_STRUCT& record);
  void AdjustUnreadCount(const ITEM_NOTICE_STRUCT& record);
  void HandleReaderState(TExploreFrame* frame, int kind);
  void CloseCurrentChannelPageMenuClick();
  void CloseAllChannelPageMenuClick();
  void CloseCurrentExplorePageMenuClick();
  void CloseAllExplorePageMenuClick();
  void ListStripDoubleClick();
  void ExploreStripDoubleClick();
  void ExplorePageControlChange(int index);
  void FilterBtnClick();
  TPageControl* ListPages() const { return ListItemPageControl; }
  TPageControl* ReaderPages() const { return ExplorePageControl; }
  // Caption cut to ChannelViewTitleLength characters, never fewer than
  // MinCaptionLength, with an ellipsis where it was cut.
  static constexpr int MinCaptionLength = 20;
  static QString CutCaption(const QString& text);

  // --- reading (MainFormReading.cpp)
  // Selects the next (previous) unread item: further down (up) the open list,
  // then in the following (preceding) channels in tree order, wrapping around.
  // False when no channel has an unread item.
  bool NextUnread(bool forward);
  void NextUnreadClick();
  void PrevUnreadClick();
  // Space: scrolls the open item page one screen; at its end, the next unread item.
  void ReadOn();
  // The selected channel, or every channel of the selected folder, marked read.
  void MarkChannelReadMenuClick();
  // Every channel marked read.
  void MarkAllReadMenuClick();
  // Takes back the last mark-all: its items are unread again.
  void UndoMarkReadMenuClick();
  bool CanUndoMarkRead() const;
  // StarItemAction follows the active list's selected item: enabled for an
  // online account's item, checked while it is starred.
  void ShowStarState();
  // The reading commands by name (NextUnreadAction, PrevUnreadAction,
  // ReadOnAction, MarkChannelReadMenu, MarkAllReadMenu, UndoMarkReadMenu,
  // StarItemAction).
  QAction* ReadingAction(const char* name) const;

  // --- navigation bar accessors (its behaviour is the reader's)
  QToolBar* NavigationBar() const { return ExploreToolBar; }
  QComboBox* AddressBox() const { return UrlComboBox; }
  QAction* NavAction(const char* name) const;
  QMenu* PlugInMenu() const { return PlugInPopupMenu; }
  QMenu* LanguageMenuItem() const { return LanguageMenu; }
  QMenu* HtmlStyleMenu() const { return HtmlStylePopupMenu; }
  QMenu* ExtendedMenu() const { return ExtendedPopupMenu; }
  TNavigationBar* NavBar() const { return navBar_; }
  TViewStyles* ViewStyles() const { return viewStyles_; }
  TLanguageMenu* Languages() const { return languageMenu_; }
  // --- the menu bar: File, Edit, View, Channel, Item, Tools, Help
  enum class BarMenu { File, Edit, View, Channel, Item, Tools, Help };
  QMenuBar* MenuBarOfWindow() const { return MainMenuBar; }
  QMenu* BarMenuOf(BarMenu which) const;
  // Adds a window command to the end of a menu of the bar (the Item menu ends
  // with the reading commands); its shortcut works with the bar hidden too.
  void AddBarCommand(BarMenu which, QAction* action);
  // Accessible names of the window's controls from the texts they show (again
  // after a language switch).
  void NameControlsForAccessibility();

  // Every open reader frame / list frame.
  QList<TExploreFrame*> Readers() const;
  QList<TListViewFrame*> ListFrames() const;

  // --- tray (MainFormTray.cpp)
  QSystemTrayIcon* Tray() const { return TrayIcon; }
  void ApplicationEvents1Minimize();
  void NewTrayIcon1LeftBtnDown();
  void MinimizeMenuClick();
  bool HiddenInTray() const { return hiddenInTray_; }
  void ApplyTrayType();
  // The tray tip, cut to the 127 characters the notification area shows.
  static QString TrayTip(const QString& text);
  void SetTrayTip(const QString& text);

  // --- updates (their commands, timers and scheduler are the glue's)
  TUpdateGlue* Updates() const { return updates_.get(); }
  void SetBatchControlsEnabled(bool enabled);
  // Opens an empty list tab when none is left.
  void EnsureListTab();

  // The language file in use.
  std::string LanguageFile;

 signals:
  // The hand-off tool announced data/~tmp.tmp (HANDOFF_FILE_READY).
  void HandoffFileReady();
  // A list frame or reader was created (for the reader's and extended hooks).
  void ReaderCreated(TExploreFrame* frame);
  void ListFrameCreated(TListViewFrame* frame);
  // Commands whose dialogs live outside the window (ProgramWiring.cpp connects
  // them; a command nobody handles says it is not available).
  void NewChannelRequested(quint64 parentNode);
  void PropertiesRequested(quint64 nodeId);
  void AboutRequested();
  // An item goes to the news bin named record.extra; an extended tree's list
  // changed its unread count; the language was switched.
  void AddItemToBinRequested(const ITEM_NOTICE_STRUCT& record);
  void ExtendedUnreadChanged(const ITEM_NOTICE_STRUCT& record);
  void LanguageSwitched();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // MainFormDesign.cpp
  void BuildDesign();
  void BuildToolBar();
  void BuildLeftPanel();
  void BuildRightPanel();
  void BuildNavigationBar();
  void BuildMenus();
  void BuildStatusBar();
  // MainFormMenuBar.cpp
  void BuildMenuBar();
  void NameControlsForKeyboard();
  void NameListForAccessibility(TListViewFrame* frame);
  void BuildTray();
  void ApplyDefaultTexts();
  void AttachReaderParts();
  QAction* MakeAction(const char* name, const QString& caption, QObject* owner);
  QAction* AddToolButton(const char* name, const QString& caption);
  void ConnectCommands();
  void ExploreToolBarResize();

  // MainFormReading.cpp
  void BuildReadingActions();
  std::vector<quint64> ChannelsBelow(quint64 nodeId) const;
  void MarkChannelsRead(const std::vector<quint64>& channels);
  void SetUnreadFromFile(quint64 nodeId, const std::string& feed);
  struct MarkReadEntry {
    quint64 node;
    std::string feed;
    std::vector<std::string> titles;  // the items the mark changed
  };
  std::vector<MarkReadEntry> lastMarkRead_;

  // MainFormTabs.cpp
  TListViewFrame* NewListFrame(int treeKind);
  TExploreFrame* NewReaderFrame(int picture);
  void RemoveListTab(int index);
  void RemoveReaderTab(int index);
  int ReaderIndexOfNode(int treeKind, quint64 nodeId) const;
  void WaitForDownload();

  // MainFormTree.cpp
  void ConnectTree();
  void NotAvailable(const char* command);
  // Removes a channel node with its stored feed and icon.
  void DeleteChannelNode(quint64 id);
  // Yes/no question in a modal box.
  bool AskYesNo(const QString& title, const QString& text);
  // Whether some receiver handles the signal.
  template <typename Signal>
  bool Handled(Signal signal) const {
    return isSignalConnected(QMetaMethod::fromSignal(signal));
  }
  void ShowItem(TExploreFrame* frame, const ITEM_NOTICE_STRUCT& record);

  // Members of the design.
  bool Closing = false;
  int ListTabCount = 1;
  int ReaderTabCount = 1;
  std::string ChannelFile;
  std::string PlaceholderText = "TempListChild";
  std::string IconFolderPath;
  std::string FaceStylePath;
  std::string ExtendedFile;
  bool formShown_ = false;
  bool hiddenInTray_ = false;
  bool closeBound_ = false;  // ChannelPopupMenu bound to a group yet
  bool closeBindsLists_ = true;

  QWidget* CoolBar1 = nullptr;
  QToolBar* ToolsToolBar = nullptr;
  TButtonSplitter* Splitter1 = nullptr;
  QWidget* Panel_LeftTool = nullptr;
  QFrame* Panel_TreeTool = nullptr;
  QToolButton* ShowHideTreeBtn = nullptr;
  TChannelTreeView* TreeView1 = nullptr;
  QSplitter* Splitter3 = nullptr;
  QWidget* TreeArea = nullptr;
  QWidget* Panel_Fav = nullptr;
  QFrame* Panel_FavTool = nullptr;
  QToolButton* ShowHideFavTreeBtn = nullptr;
  QTreeView* ExtendedTreeView = nullptr;
  QToolButton* HideLeftTreeBtn = nullptr;
  QWidget* Panel_RightTool = nullptr;
  TButtonSplitter* Splitter2 = nullptr;
  QWidget* Panel_Channel = nullptr;
  TPageControl* ListItemPageControl = nullptr;
  QToolButton* HideExpolerBtn = nullptr;
  QWidget* Panel_Exporer = nullptr;
  QToolBar* ExploreToolBar = nullptr;
  QLabel* UrlLabel = nullptr;
  QComboBox* UrlComboBox = nullptr;
  TPageControl* ExplorePageControl = nullptr;
  QLabel* StatusFixedPanel = nullptr;
  QLabel* StatusMessagePanel = nullptr;
  QString failureStatus_;  // the failure line ShowChannelFailure put in the message panel
  TStatusLabel* StatusUpdatePanel = nullptr;

  QMenuBar* MainMenuBar = nullptr;
  std::array<QMenu*, 7> barMenus_{};
  QMenu* TreePopupMenu = nullptr;
  QMenu* AddChannelMneu = nullptr;
  QMenu* ToOPMLMenu = nullptr;
  QMenu* PlugInPopupMenu = nullptr;
  QMenu* LanguageMenu = nullptr;
  QMenu* InterfaceStyleMenu = nullptr;
  QMenu* HtmlStylePopupMenu = nullptr;
  QMenu* ChannelPopupMenu = nullptr;
  QMenu* TrayIconPopupMenu = nullptr;
  QMenu* ExtendedPopupMenu = nullptr;
  QSystemTrayIcon* TrayIcon = nullptr;
  QPointer<TBusyForm> BusyForm;
  TSingleInstance* instance_ = nullptr;
  TNavigationBar* navBar_ = nullptr;
  TViewStyles* viewStyles_ = nullptr;
  TLanguageMenu* languageMenu_ = nullptr;
  TOutsideMessages* outsideMessages_ = nullptr;
  // Owned in this order: the model observes the tree, the glue's scheduler
  // observes it too, and both go before it.
  std::unique_ptr<ChannelTree> channelTree_;
  std::unique_ptr<TChannelTreeModel> treeModel_;
  std::unique_ptr<TUpdateGlue> updates_;
};
