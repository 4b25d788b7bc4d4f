// The right side of the window: the item lists in tabs over the readers in
// tabs, with the navigation bar (its behaviour is TNavigationBar's) between
// them, the tabs' context menu, the view styles and the language menu. Tabs are
// opened, closed and told about by TabAreaPages.cpp, which also passes on what
// lists and readers report.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "app/lists/ItemNotice.h"
#include "app/reader/ReaderWindowLinks.h"

class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QWidget;
class TButtonSplitter;
class TExploreFrame;
class TLanguageMenu;
class TListViewFrame;
class TNavigationBar;
class TPageControl;
class TViewStyles;
class TVuvEzedMainForm;

class TTabArea : public QObject {
  Q_OBJECT
 public:
  // Builds the area into parent and its menus; their actions belong to the window.
  TTabArea(TVuvEzedMainForm& form, QWidget* parent);
  // Closes every tab: the frames may talk to the window while they go.
  void CloseAllFrames();
  // The navigation bar, the view styles and the language menu, tied to the window by links.
  void AttachReaderParts(ReaderWindowLinks links);

  QWidget* Panel() const { return panel_; }
  QSplitter* Splitter() const;
  QWidget* ListPanel() const { return listPanel_; }
  TPageControl* ListPages() const { return listPages_; }
  TPageControl* ReaderPages() const { return readerPages_; }
  QToolBar* NavigationBar() const { return navigationBar_; }
  QComboBox* AddressBox() const { return addressBox_; }
  QLabel* AddressLabel() const { return addressLabel_; }
  QToolButton* HideListButton() const { return hideListButton_; }
  QMenu* HtmlStyleMenu() const { return htmlStyleMenu_; }
  TNavigationBar* NavBar() const { return navBar_; }
  TViewStyles* ViewStyles() const { return viewStyles_; }
  TLanguageMenu* Languages() const { return languageMenu_; }
  // Shows or hides the lists.
  void HideExpolerBtnClick();
  // The address box takes what the buttons leave of the bar.
  void FitNavigationBar();
  // The tabs' context menu acts on the lists (true) or the readers.
  void BindPageMenu(bool lists);

  // --- tabs (TabAreaPages.cpp)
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
  // Every open reader frame / list frame.
  QList<TExploreFrame*> Readers() const;
  QList<TListViewFrame*> ListFrames() const;
  // Opens an empty list tab when none is left.
  void EnsureListTab();
  void DispatchNotice(int code, const ITEM_NOTICE_STRUCT& record);
  void HandleReaderState(TExploreFrame* frame, int kind);
  void CloseCurrentChannelPageMenuClick();
  void CloseAllChannelPageMenuClick();
  void CloseCurrentExplorePageMenuClick();
  void CloseAllExplorePageMenuClick();
  void ListStripDoubleClick();
  void ExploreStripDoubleClick();
  void ExplorePageControlChange(int index);
  void FilterBtnClick();
  // The list colours and font of the settings, on every open list at once.
  void ApplyListColors();
  // Caption cut to ChannelViewTitleLength characters, never fewer than
  // MinCaptionLength, with an ellipsis where it was cut.
  static constexpr int MinCaptionLength = 20;
  static QString CutCaption(const QString& text);

 private:
  void BuildNavigationBar();
  void BuildMenus();
  void ConnectPages();
  TListViewFrame* NewListFrame(int treeKind);
  TExploreFrame* NewReaderFrame(int picture);
  void RemoveListTab(int index);
  void RemoveReaderTab(int index);
  int ReaderIndexOfNode(int treeKind, quint64 nodeId) const;
  void WaitForDownload();
  void ShowItem(TExploreFrame* frame, const ITEM_NOTICE_STRUCT& record);

  TVuvEzedMainForm& form_;
  int listTabCount_ = 1;
  int readerTabCount_ = 1;
  bool closeBound_ = false;  // the page menu bound to a group yet
  bool closeBindsLists_ = true;
  QWidget* panel_ = nullptr;  // Panel_RightTool
  TButtonSplitter* splitter_ = nullptr;
  QToolButton* hideListButton_ = nullptr;
  QWidget* listPanel_ = nullptr;
  TPageControl* listPages_ = nullptr;
  QWidget* readerPanel_ = nullptr;
  QToolBar* navigationBar_ = nullptr;
  QLabel* addressLabel_ = nullptr;
  QComboBox* addressBox_ = nullptr;
  TPageControl* readerPages_ = nullptr;
  QMenu* htmlStyleMenu_ = nullptr;
  QMenu* pageMenu_ = nullptr;
  TNavigationBar* navBar_ = nullptr;
  TViewStyles* viewStyles_ = nullptr;
  TLanguageMenu* languageMenu_ = nullptr;
};
