// The main window. It builds its parts, owns them and wires them together in
// one place (MainForm.cpp); MainFormPlacement.cpp keeps its placement and pane
// sizes. The parts:
//   TCommandBars     the tool bar, the menu bar and the plug-in menu (app/window)
//   TStatusPanel     the status bar's panels (app/window)
//   TTreePane        the channel and extended trees, their menus and the tree
//                    commands (app/tree)
//   TTabArea         list tabs, reader tabs and the navigation bar (app/window)
//   TReadingCommands next/previous unread, read on, mark read (app/window)
//   TWindowTray      the tray icon and its menu (app/window)
//   TVersionCheck    the check for a newer version (app/window)
// The update commands and timers are the update glue's (app/update/UpdateGlue.h);
// the dialogs and the extended tree are wired to the window's signals in
// ProgramWiring.cpp.
#pragma once

#include <QMainWindow>
#include <QMetaMethod>
#include <QPointer>
#include <memory>
#include <string>

#include "app/lists/ItemNotice.h"
#include "app/window/BusyForm.h"

class ChannelTree;
class QSplitter;
class TButtonSplitter;
class TChannelTreeModel;
class TChannelTreeView;
class TCommandBars;
class TExploreFrame;
class TListViewFrame;
class TOutsideMessages;
class TReadingCommands;
class TSingleInstance;
class TStatusPanel;
class TTabArea;
class TTreePane;
class TUpdateGlue;
class TVersionCheck;
class TWindowTray;

class TVuvEzedMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TVuvEzedMainForm(QWidget* parent = nullptr);
  ~TVuvEzedMainForm() override;

  // The creation handler: tree, placement, first tabs, timers, texts, proxy.
  void FormCreate();
  bool IsClosing() const { return closing_; }
  // The same shutdown as the close button (SIGTERM, end of session).
  void RequestClose();
  // Brings the window to the front (a second start asked for it).
  void ActivateFromOutside();
  void AttachInstance(TSingleInstance* instance);
  // Placement and pane sizes (tree width, list height, extended panel height).
  void SaveWindowPlacement();
  void ShowBusyNotice(const QString& text, bool modal);
  void HideBusyNotice();
  TBusyForm* BusyNotice() const { return busyForm_; }
  // A message box that does not block the window.
  void ShowInfoBox(const QString& title, const QString& text, bool warning = false);
  // Shows or hides the left panel (the trees).
  void HideLeftTreeBtnClick();
  QSplitter* TreeSplitter() const;
  // The shipped help page in the language of the interface.
  QString HelpPagePath() const;
  // The language file in use.
  const std::string& LanguageFile() const { return languageFile_; }
  // Whether some receiver handles the signal (a command nobody handles says so).
  template <typename Signal>
  bool Handled(Signal signal) const {
    return isSignalConnected(QMetaMethod::fromSignal(signal));
  }

  // The parts.
  TCommandBars& Bars() const { return *bars_; }
  TStatusPanel& Status() const { return *status_; }
  TTreePane& Tree() const { return *tree_; }
  TTabArea& Tabs() const { return *tabs_; }
  TReadingCommands& Reading() const { return *reading_; }
  TWindowTray& Tray() const { return *tray_; }
  TVersionCheck& VersionCheck() const { return *versionCheck_; }
  // The channel tree's view and model, and the update glue (commands, timers, scheduler).
  TChannelTreeView* TreeView() const;
  TChannelTreeModel* TreeModel() const { return treeModel_.get(); }
  TUpdateGlue* Updates() const { return updates_.get(); }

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
  void BuildParts();
  // Opens the shipped help page in a reader: it works offline and matches the program.
  void HelpBtnClick();
  void ConnectCommands();
  void ConnectParts();
  void LoadWindowPlacement();
  void ShowBrokenFileNotices();
  // Accessible names of the window's controls from the texts they show.
  void NameControlsForAccessibility();
  void NameControlsForKeyboard();

  bool closing_ = false;
  bool formShown_ = false;
  std::string languageFile_;
  TButtonSplitter* splitter1_ = nullptr;  // trees | lists and readers
  QPointer<TBusyForm> busyForm_;
  TSingleInstance* instance_ = nullptr;
  TOutsideMessages* outsideMessages_ = nullptr;
  // Owned in this order: the parts (built first, gone last; they keep no
  // pointer they use while going), the channel tree, its model and the glue.
  // The model observes the tree and the glue's scheduler observes it too: both
  // go before it.
  std::unique_ptr<TCommandBars> bars_;
  std::unique_ptr<TStatusPanel> status_;
  std::unique_ptr<TTreePane> tree_;
  std::unique_ptr<TTabArea> tabs_;
  std::unique_ptr<TReadingCommands> reading_;
  std::unique_ptr<TWindowTray> tray_;
  std::unique_ptr<TVersionCheck> versionCheck_;
  std::unique_ptr<ChannelTree> channelTree_;
  std::unique_ptr<TChannelTreeModel> treeModel_;
  std::unique_ptr<TUpdateGlue> updates_;
};
