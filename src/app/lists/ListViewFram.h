// The item list of one RSS-format file (a channel's feed, a news bin, a watch):
// a report list with read/unread painting, sorting, the filter panel and the
// item pop-up menu. Read and hidden marks are written straight into the file;
// everything else goes to the main window as notices.
#pragma once

#include <QPersistentModelIndex>
#include <QWidget>
#include <string>

#include "app/lists/ItemNotice.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;
#include <QFrame>
class TItemListModel;
struct ItemListRow;
using ListRow = ItemListRow;

// Root information of a feed file: version 0 means the file is no feed.
struct FeedRootInfo {
  double version = 0;
  bool isRss2 = false;
};

class TListViewFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TListViewFrame(QWidget* parent = nullptr);
  ~TListViewFrame() override;

  static FeedRootInfo ReadRoot(const std::string& path);

  // Fills the list from the file with the default view; returns the channel's
  // title ("" when the file held no channel).
  QString LoadChannel(const QString& path);
  void Reload();
  void ReloadView(int viewFlags);
  void ShowDownloading();
  void LoadListColors();
  void ApplyLanguage(const std::string& languageFile);
  void FilterMenuClick();

  int TreeKind = 0;
  quint64 TreeItemId = 0;
  QString FeedFile;
  std::string LanguagePath;
  int SortColumn = 0;
  bool SortDescending = false;

  QTreeView* ListView() const { return Rss20ListView; }
  TItemListModel* Model() const { return model_; }
  QMenu* PopupMenu() const { return OperPopupMenu; }
  QWidget* FilterPanel() const { return SearchTitlePanel; }
  QLineEdit* FilterEdit() const { return SearchTitleEdit; }
  QComboBox* ViewCombo() const { return ViewStyleComboBox; }
  QMenu* NewsBinMenu() const { return AddToStuffMenu; }
  // The row's read state after a press at column (0: the icon); what a click does.
  void ClickRow(int row, int column);
  // The popup is about to show: enabling rules, then the news bins from the extended file.
  void OperPopupMenuPopup();
  // The enabling rules alone (on every selection change).
  void UpdateMenuState();
  void FillNewsBinMenu();
  // Selects the next (forward) or previous unread row in the order shown,
  // counted from the current row, or from the top (bottom) when fromEdge or
  // when no row is current. Selecting shows and marks the item as a click
  // does. False when there is no such row.
  bool SelectUnread(bool forward, bool fromEdge);
  // Number of unread rows shown.
  int UnreadRows() const;
  // Whether the selected row is an item of an online account, which can be
  // starred (and whether it is).
  bool SelectedCanStar(bool* starred = nullptr) const;
  // Stars the selected account item, or unstars it: the file's mark changes at
  // once (and from there goes to the server). False when no such row is selected.
  bool ToggleStarred();

 signals:
  void Notice(int code, const ITEM_NOTICE_STRUCT& record);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void BuildDesign();
  ITEM_NOTICE_STRUCT Record(const ListRow* row) const;
  const ListRow* SelectedRow(int* rowOut = nullptr) const;
  void SelectionChanged();
  void HeaderClicked(int column);
  void ResizeColumns();
  void SetRead(int row, bool read);
  // Marks an unread row read and tells the window (a row selected without a click).
  void MarkRowRead(int row);
  void MarkReadToggle();
  void HideItem();
  void CopyUrl();
  void MailItem();
  void SearchTitleEditChange(bool fromCombo);
  void SetViewType(int tag);
  void FillRows(int viewFlags, const std::string* filter);

  bool Destroying = false;
  QPersistentModelIndex LastNotifiedItem;
  bool selectionAttached_ = false;

  QTreeView* Rss20ListView = nullptr;
  TItemListModel* model_ = nullptr;
  QFrame* SearchTitlePanel = nullptr;
  QLabel* filtraterLabel = nullptr;
  QLabel* SearchTitleLabel = nullptr;
  QLineEdit* SearchTitleEdit = nullptr;
  QComboBox* ViewStyleComboBox = nullptr;
  QPushButton* HideSearchBtn = nullptr;
  QMenu* OperPopupMenu = nullptr;
  QMenu* AddToStuffMenu = nullptr;
  QMenu* ListTypeMenu = nullptr;
  QActionGroup* listTypeGroup_ = nullptr;
};
