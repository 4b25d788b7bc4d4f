/*
 * Sets up the tab area in two stages. The constructor creates the menus, the splitter, both tab
 * groups and the navigation bar, and connects their signals; AttachReaderParts later adds the
 * parts that need the window's links and hooks ReaderCreated, so that a new reader is wired as it
 * appears. One page menu serves both tab groups: closeBindsLists_, set just before the menu pops
 * up, tells its actions which group to close. Several handlers ask form_.IsClosing() first and do
 * nothing during shutdown.
 */
#include "app/window/TabArea.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/dialogs/ButtonSplitter.h"
#include "app/lists/ListViewFram.h"
#include "app/reader/ExploreFram.h"
#include "app/reader/LanguageMenu.h"
#include "app/reader/NavigationBar.h"
#include "app/reader/ViewStyles.h"
#include "app/window/AppImages.h"
#include "app/window/MainForm.h"
#include "app/window/NamedAction.h"
#include "app/window/PageControl.h"
#include "app/window/StatusPanel.h"

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

// The order of steps counts: BuildNavigationBar parents the bar to readerPanel_, so that must
// exist, and ConnectPages comes last because it uses both page controls and the splitter's button.
TTabArea::TTabArea(TVuvEzedMainForm& form, QWidget* parent) : form_(form) {
  BuildMenus();
  panel_ = new QWidget(parent);
  panel_->setObjectName("Panel_RightTool");
  auto* right = new QVBoxLayout(panel_);
  right->setContentsMargins(0, 2, 2, 2);
  splitter_ = new TButtonSplitter(Qt::Vertical, panel_);
  splitter_->setObjectName("Splitter2");
  splitter_->setHandleWidth(6);
  // Dragging the handle cannot squeeze either pane to nothing; the lists are hidden through the
  // button instead.
  splitter_->setChildrenCollapsible(false);
  right->addWidget(splitter_);

  listPanel_ = new QWidget(splitter_);
  listPanel_->setObjectName("Panel_Channel");
  auto* ch = new QVBoxLayout(listPanel_);
  ch->setContentsMargins(0, 0, 0, 0);
  listPages_ = new TPageControl(listPanel_);
  listPages_->setObjectName("ListItemPageControl");
  listPages_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The tab bar is a widget of its own and needs the policy too, or a right click on a tab would
  // not send the signal ConnectPages listens for.
  listPages_->Bar()->setContextMenuPolicy(Qt::CustomContextMenu);
  ch->addWidget(listPages_);

  readerPanel_ = new QWidget(splitter_);
  readerPanel_->setObjectName("Panel_Exporer");
  auto* ex = new QVBoxLayout(readerPanel_);
  ex->setContentsMargins(0, 0, 0, 0);
  ex->setSpacing(0);
  BuildNavigationBar();
  ex->addWidget(navigationBar_);
  readerPages_ = new TPageControl(readerPanel_);
  readerPages_->setObjectName("ExplorePageControl");
  readerPages_->setContextMenuPolicy(Qt::CustomContextMenu);
  readerPages_->Bar()->setContextMenuPolicy(Qt::CustomContextMenu);
  ex->addWidget(readerPages_, 1);
  splitter_->addWidget(listPanel_);
  splitter_->addWidget(readerPanel_);
  // Index 0 is the lists, 1 the readers: when the window grows, the extra height goes to the
  // readers and the lists keep theirs.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({300, 380});
  hideListButton_ = splitter_->Button();
  hideListButton_->setObjectName("HideExpolerBtn");
  hideListButton_->setIcon(AppImages::LayoutImage("HIDELIST_1"));

  // The empty list and the reader that never showed anything are no tabs to show.
  listPages_->IsPlaceholder = [](QWidget* page) {
    auto* f = qobject_cast<TListViewFrame*>(page);
    // Both conditions are needed: a channel not yet downloaded may have no feed file, but its node
    // id is not 0, so its tab still counts as a real one.
    return f && f->FeedFile.isEmpty() && f->TreeItemId == 0;
  };
  readerPages_->IsPlaceholder = [](QWidget* page) {
    auto* f = qobject_cast<TExploreFrame*>(page);
    // A reader of no node stops being a placeholder once its browser view exists, as with a page
    // opened by address.
    return f && f->TreeItemId == 0 && !f->HasView();
  };
  ConnectPages();
}

QSplitter* TTabArea::Splitter() const { return splitter_; }

void TTabArea::BuildNavigationBar() {
  navigationBar_ = new QToolBar(readerPanel_);
  navigationBar_->setObjectName("ExploreToolBar");
  navigationBar_->setIconSize(QSize(16, 16));
  navigationBar_->setFixedHeight(26);
  navigationBar_->setMovable(false);
  // Makes an action owned by the window and shows it on the bar. The picture number is an index
  // into the toolbar images and does not follow the button order: 6 comes before 5.
  auto add = [this](const char* name, const QString& caption, int picture) {
    QAction* a = MakeNamedAction(name, caption, &form_);
    a->setIcon(AppImages::ToolBarImage(picture));
    navigationBar_->addAction(a);
    // The tool button takes its action's name, which the findChild loop at the end of this method
    // relies on.
    if (QWidget* w = navigationBar_->widgetForAction(a)) w->setObjectName(QLatin1String(name));
    return a;
  };
  add("BackBtn", U("后退"), 0);
  add("ForwordBtn", U("前进"), 1);
  add("StopBtn", U("停止"), 2);
  add("RefreshBtn", U("刷新"), 3);
  add("SaveBtn", U("保存"), 4);
  navigationBar_->addSeparator();
  add("FullViewBtn", U("全屏"), 6);
  add("PropertiesBtn", U("属性"), 5);
  add("PrintBtn", U("打印"), 9);
  add("AddToFavBtn", U("添加到收藏夹"), 10);
  add("SearchWeb", U("查找帮助"), 11);
  add("StyleBtn", U("样式"), 12);
  navigationBar_->addSeparator();
  addressLabel_ = new QLabel(U("地址："), navigationBar_);
  addressLabel_->setObjectName("UrlLabel");
  addressLabel_->setAlignment(Qt::AlignCenter);
  navigationBar_->addWidget(addressLabel_);
  addressBox_ = new QComboBox(navigationBar_);
  addressBox_->setObjectName("UrlComboBox");
  addressBox_->setEditable(true);
  // Pressing Enter in the box must not add the typed text to the list by itself.
  addressBox_->setInsertPolicy(QComboBox::NoInsert);
  addressBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  addressBox_->setMinimumWidth(120);
  navigationBar_->addWidget(addressBox_);
  add("NewTabBtn", U("新页面"), 13);
  // Names must match those passed to add() above; a name not found is skipped silently.
  for (const char* name : {"BackBtn", "ForwordBtn", "StopBtn", "RefreshBtn", "SaveBtn", "FullViewBtn", "PropertiesBtn",
                           "PrintBtn", "AddToFavBtn", "SearchWeb", "StyleBtn", "NewTabBtn"})
    if (auto* b = navigationBar_->findChild<QToolButton*>(QLatin1String(name))) b->setAutoRaise(true);
}

void TTabArea::BuildMenus() {
  auto item = [this](QMenu* menu, const char* name, const QString& caption) {
    QAction* a = MakeNamedAction(name, caption, &form_);
    menu->addAction(a);
    return a;
  };
  htmlStyleMenu_ = new QMenu(&form_);
  htmlStyleMenu_->setObjectName("HtmlStylePopupMenu");
  htmlStyleMenu_->addSeparator();
  item(htmlStyleMenu_, "StyleManagerMenu", U("管理样式"));
  item(htmlStyleMenu_, "DownLoadNewStyleMenu", U("下载新的样式......"));

  pageMenu_ = new QMenu(&form_);
  pageMenu_->setObjectName("ChannelPopupMenu");
  QAction* closeCurrent = item(pageMenu_, "CloseCurrentPageMenu", U("关闭当前页面"));
  closeCurrent->setIcon(AppImages::ToolBarImage(24));
  QAction* closeAll = item(pageMenu_, "CloseAllPageMenu", U("关闭所有页面"));
  connect(closeCurrent, &QAction::triggered, this, [this] {
    // Until BindPageMenu has run once, neither group is chosen and the action does nothing.
    if (!closeBound_) return;
    if (closeBindsLists_)
      CloseCurrentChannelPageMenuClick();
    else
      CloseCurrentExplorePageMenuClick();
  });
  connect(closeAll, &QAction::triggered, this, [this] {
    if (!closeBound_) return;
    if (closeBindsLists_)
      CloseAllChannelPageMenuClick();
    else
      CloseAllExplorePageMenuClick();
  });
}

void TTabArea::BindPageMenu(bool lists) {
  closeBound_ = true;
  closeBindsLists_ = lists;
}

void TTabArea::ConnectPages() {
  connect(hideListButton_, &QToolButton::clicked, this, &TTabArea::HideExpolerBtnClick);
  for (TPageControl* pages : {listPages_, readerPages_}) {
    // Takes a position in the page control's coordinates. The group is bound before popup(), which
    // returns at once; the chosen action fires later and reads the binding then.
    auto popup = [this, pages](const QPoint& pos) {
      if (form_.IsClosing()) return;
      BindPageMenu(pages == listPages_);
      pageMenu_->popup(pages->mapToGlobal(pos));
    };
    connect(pages, &QWidget::customContextMenuRequested, this, popup);
    // The bar reports positions in its own coordinates, so they are mapped to the page control
    // before popup maps them to the screen.
    connect(pages->Bar(), &QWidget::customContextMenuRequested, this,
            [pages, popup](const QPoint& pos) { popup(pages->Bar()->mapTo(pages, pos)); });
    connect(pages, &TPageControl::HoverHint, this, [this](const QString& hint) {
      if (!form_.IsClosing()) form_.Status().SetMessage(hint);
    });
  }
  connect(listPages_, &TPageControl::StripDoubleClicked, this, &TTabArea::ListStripDoubleClick);
  connect(readerPages_, &TPageControl::StripDoubleClicked, this, &TTabArea::ExploreStripDoubleClick);
  connect(readerPages_, &QTabWidget::currentChanged, this, &TTabArea::ExplorePageControlChange);
}

// Must run before the first reader tab opens: readers created earlier would miss the ReaderCreated
// hook, and showing an item uses viewStyles_, which is null until here.
void TTabArea::AttachReaderParts(ReaderWindowLinks links) {
  navBar_ = new TNavigationBar(&form_, links);
  viewStyles_ = new TViewStyles(&form_, links);
  languageMenu_ = new TLanguageMenu(&form_, links);
  // The style object reaches the language menu only through this callback, so neither needs to
  // know the other.
  viewStyles_->fillLanguageMenu = [this] { languageMenu_->FillLanguageMenu(); };
  viewStyles_->viewStyleChanged = [this] {
    if (form_.IsClosing()) return;
    // Every reader showing an item page writes it again in the new style.
    for (TExploreFrame* frame : Readers())
      if (frame->ShowsItemPage() && !frame->LastNotice.feedPath.empty())
        frame->ShowItem(viewStyles_->CurrentViewStyle(), frame->LastNotice);
  };
  connect(&form_, &TVuvEzedMainForm::ReaderCreated, this, [this](TExploreFrame* frame) {
    navBar_->WatchReader(frame);
    frame->LanguagePath = QString::fromStdString(form_.LanguageFile());
    // A link from a feed is not passed as the tab's address: a blank tab opens first and
    // OpenFeedLink gets the link. Other addresses are navigated to directly. OpenReaderTab emits
    // ReaderCreated, so the new tab gets these same connections, and it returns null while the
    // window closes.
    connect(frame, &TExploreFrame::NewTabRequested, this, [this](const QString& url, bool fromFeed) {
      if (!fromFeed) {
        OpenReaderTab(url);
      } else if (TExploreFrame* tab = OpenReaderTab(QStringLiteral("about:blank"))) {
        tab->OpenFeedLink(url);
      }
    });
    // A dropped link may come from any page: it opens as a link of downloaded content.
    connect(frame, &TExploreFrame::ReaderDropText, this, [this](const QString& text) {
      if (form_.IsClosing() || text.isEmpty()) return;
      if (TExploreFrame* tab = OpenReaderTab(QStringLiteral("about:blank"))) tab->OpenFeedLink(text);
    });
    connect(frame, &TExploreFrame::LinkRefused, this, [this](const QString& message) {
      if (!form_.IsClosing()) form_.Status().SetMessage(message);
    });
  });
  // Connected here, not in ConnectPages, because navBar_ does not exist before. It runs after
  // ExplorePageControlChange, which was connected earlier to the same signal.
  connect(readerPages_, &QTabWidget::currentChanged, navBar_, &TNavigationBar::ActiveReaderChanged);
}

void TTabArea::HideExpolerBtnClick() {
  bool show = !listPanel_->isVisible();
  listPanel_->setVisible(show);
  // The picture follows the new state: HIDELIST_1 while the lists show, HIDELIST_2 while they are
  // hidden.
  hideListButton_->setIcon(AppImages::LayoutImage(show ? "HIDELIST_1" : "HIDELIST_2"));
}

// Sets only the lower limit of 120; any further width comes from the Expanding policy given in
// BuildNavigationBar.
void TTabArea::FitNavigationBar() { addressBox_->setMinimumWidth(120); }

// Deleting a page also takes it out of its tab widget, so count() falls each round and widget(0)
// is the next page. Unlike the page menu's close commands, this opens no blank tab afterwards.
void TTabArea::CloseAllFrames() {
  while (listPages_->count() > 0) delete listPages_->widget(0);
  while (readerPages_->count() > 0) delete readerPages_->widget(0);
}

void TTabArea::ApplyListColors() {
  if (form_.IsClosing()) return;
  for (TListViewFrame* f : ListFrames()) {
    f->LoadListColors();
    // The rows are painted on the viewport, so that is the widget to repaint after new colours are
    // loaded.
    f->ListView()->viewport()->update();
  }
}
