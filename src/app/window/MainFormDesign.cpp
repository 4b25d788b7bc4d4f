// The window's controls, menus and texts, named as designed.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/dialogs/ButtonSplitter.h"
#include "app/lists/ListViewFram.h"
#include "app/platform/DarkPalette.h"
#include "app/reader/ExploreFram.h"
#include "app/reader/LanguageMenu.h"
#include "app/reader/NavigationBar.h"
#include "app/reader/ViewStyles.h"
#include "app/tree/ChannelTreeView.h"
#include "app/window/AppImages.h"
#include "app/window/MainForm.h"
#include "app/window/PageControl.h"
#include "app/window/StatusLabel.h"
#include "core/settings/Language.h"
#include "core/settings/SettingsKeys.h"
#include "core/xml/XmlFile.h"

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A panel header that reports clicks (Panel_TreeTool, Panel_FavTool). Its
// colours follow the desktop's: light blue on a light desktop, dark blue on a
// dark one, the caption always in contrast.
class THeaderPanel : public QFrame {
 public:
  // The object name is set before PaintForPalette, because the style sheet built there selects the
  // panel by that name.
  THeaderPanel(const char* name, QWidget* parent, std::function<void()> onClick)
      : QFrame(parent), onClick_(std::move(onClick)) {
    setObjectName(name);
    setFixedHeight(20);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    PaintForPalette();
  }

 protected:
  // A press on the caption arrives here as well, since a plain QLabel leaves mouse presses to its
  // parent. The small tool button in the header keeps its own presses, so they do not also run
  // onClick_.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && onClick_) onClick_();
  }
  void changeEvent(QEvent* e) override {
    QFrame::changeEvent(e);
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange) PaintForPalette();
  }

 private:
  void PaintForPalette() {
    // The application's palette is asked, not the panel's own, because the style sheet set below
    // gives the panel colours of its own.
    const int dark = IsDarkPalette(QApplication::palette()) ? 1 : 0;
    // Setting a style sheet can itself bring further change events to the panel. Since painted_ is
    // stored before the sheet is set, such a nested call finds its shade already painted and stops
    // here.
    if (dark == painted_) return;
    painted_ = dark;
    const char* top = dark ? "#33404f" : "#f4f7fb";
    const char* bottom = dark ? "#26303c" : "#dde5f0";
    const char* line = dark ? "#47566a" : "#b9c6d8";
    const char* text = dark ? "#dbe6f3" : "#24364f";
    // A QLabel is a QFrame too, so without the name in the selector the caption would get its own
    // gradient and bottom line. For Panel_TreeTool the rule begins with "QFrame#Panel_TreeTool".
    setStyleSheet(
        QStringLiteral("QFrame#%1 { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 %2, "
                       "stop:1 %3); border-bottom: 1px solid %4; } QLabel { color: %5; }")
            .arg(objectName(), QLatin1String(top), QLatin1String(bottom), QLatin1String(line), QLatin1String(text)));
  }
  std::function<void()> onClick_;
  // The shade last painted: 0 light, 1 dark. The starting value -1 equals neither, so the first
  // call in the constructor always paints.
  int painted_ = -1;
};
}  // namespace

// Gives the action the object name by which ConnectCommands and other code find it. It is not
// placed in any menu or bar here; the caller does that, and the owner deletes it.
QAction* TVuvEzedMainForm::MakeAction(const char* name, const QString& caption, QObject* owner) {
  auto* a = new QAction(caption, owner);
  a->setObjectName(QLatin1String(name));
  return a;
}

// One name serves three purposes: it names the action, picks the picture and names the button.
// Since action and button share it, a search by name must also state the type, QAction or
// QToolButton.
QAction* TVuvEzedMainForm::AddToolButton(const char* name, const QString& caption) {
  QAction* a = MakeAction(name, caption, this);
  a->setIcon(AppImages::BigToolImage(name));
  ToolsToolBar->addAction(a);
  // The button exists only once the action has been added to the bar, so it can't be named any
  // earlier.
  if (QWidget* w = ToolsToolBar->widgetForAction(a)) w->setObjectName(QLatin1String(name));
  return a;
}

// The order of the calls is fixed by what they use. The tool bar comes before the menus, which
// hang one of them on ChangesBtn; the menus come before the tray icon, which takes its menu from
// them; Splitter1 comes before the panels that have it as parent; and ConnectCommands follows once
// the actions have their names.
void TVuvEzedMainForm::BuildDesign() {
  setObjectName("TVuvEzedMainForm");
  setWindowIcon(AppImages::AppIcon());
  QFont f = font();
  f.setFamilies({U("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"), f.family()});
  f.setPixelSize(13);
  setFont(f);
  BuildToolBar();
  BuildMenus();
  Splitter1 = new TButtonSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setHandleWidth(5);
  Splitter1->setChildrenCollapsible(false);
  BuildLeftPanel();
  BuildRightPanel();
  // The order of these two calls puts the trees on the left, and the indexes 0 and 1 in the
  // stretch factors and sizes below rely on it.
  Splitter1->addWidget(Panel_LeftTool);
  Splitter1->addWidget(Panel_RightTool);
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({240, 860});
  HideLeftTreeBtn = Splitter1->Button();
  HideLeftTreeBtn->setObjectName("HideLeftTreeBtn");
  HideLeftTreeBtn->setIcon(AppImages::LayoutImage("HIDETREE_1"));
  // Splitter2 is created by BuildRightPanel, so its button can be fetched only after that call.
  HideExpolerBtn = Splitter2->Button();
  HideExpolerBtn->setObjectName("HideExpolerBtn");
  HideExpolerBtn->setIcon(AppImages::LayoutImage("HIDELIST_1"));
  setCentralWidget(Splitter1);
  BuildStatusBar();
  BuildTray();
  BuildReadingActions();
  BuildMenuBar();
  // The reading commands in the bar; their keys stay with the tree and the
  // lists, so typing in the address box or a page keeps N and Space.
  for (const char* name : {"NextUnreadAction", "PrevUnreadAction", "StarItemAction"})
    BarMenuOf(BarMenu::Item)->addAction(ReadingAction(name));
  connect(BarMenuOf(BarMenu::Item), &QMenu::aboutToShow, this, &TVuvEzedMainForm::ShowStarState);
  for (const char* name : {"MarkChannelReadMenu", "MarkAllReadMenu", "UndoMarkReadMenu"})
    BarMenuOf(BarMenu::Channel)->addAction(ReadingAction(name));
  NameControlsForKeyboard();
  ConnectCommands();
  resize(FallbackNumber(Key::Width), FallbackNumber(Key::Height));
}

void TVuvEzedMainForm::BuildToolBar() {
  CoolBar1 = new QWidget(this);
  CoolBar1->setObjectName("CoolBar1");
  auto* band = new QHBoxLayout(CoolBar1);
  band->setContentsMargins(2, 1, 2, 1);
  ToolsToolBar = new QToolBar(CoolBar1);
  ToolsToolBar->setObjectName("ToolsToolBar");
  ToolsToolBar->setIconSize(QSize(24, 24));
  // The captions are not drawn on the buttons, but Qt shows them as tool tips, so they still have
  // to be given.
  ToolsToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolsToolBar->setMinimumHeight(30);
  ToolsToolBar->setMovable(false);
  band->addWidget(ToolsToolBar);
  AddToolButton("NewChannelToolBtn", U("新频道"));
  AddToolButton("NewChannelBirBtn", U("新频道类别"));
  AddToolButton("ReNameChannelBtn", U("重命名"));
  AddToolButton("DelChannelBtn", U("删除频道"));
  ToolsToolBar->addSeparator();
  AddToolButton("UpdateSelChannelBtn", U("更新所选频道"));
  AddToolButton("UpdateSelTypeAllChannelBtn", U("更新所选目录中的所有频道"));
  AddToolButton("UpdateAllChannelBtn", U("更新所有频道"));
  AddToolButton("StopFreshThreadBtn", U("停止更新"));
  ToolsToolBar->addSeparator();
  AddToolButton("OptionBtn", U("设置"));
  // BuildMenus looks for this action under exactly this name to attach PlugInPopupMenu. Under
  // another name the button would stay but open no menu.
  QAction* changes = AddToolButton("ChangesBtn", U("界面样式"));
  Q_UNUSED(changes);
  AddToolButton("FilterBtn", U("过滤器"));
  ToolsToolBar->addSeparator();
  AddToolButton("AboutBtn", U("关于"));
  AddToolButton("HelpBtn", U("帮助"));
  AddToolButton("CloseBtn", U("关闭"));
}

// Two stacked panes in Splitter3: the channel tree above, the extended tree below, each under a
// header of its own. Splitter1 must exist already, as it is the parent.
void TVuvEzedMainForm::BuildLeftPanel() {
  Panel_LeftTool = new QWidget(Splitter1);
  Panel_LeftTool->setObjectName("Panel_LeftTool");
  // As Splitter1 does not let its panes collapse, this is the narrowest the trees can be dragged.
  // To get them out of the way altogether, the panel has to be hidden.
  Panel_LeftTool->setMinimumWidth(120);
  auto* left = new QVBoxLayout(Panel_LeftTool);
  left->setContentsMargins(2, 2, 0, 2);
  left->setSpacing(0);
  Splitter3 = new QSplitter(Qt::Vertical, Panel_LeftTool);
  Splitter3->setObjectName("Splitter3");
  Splitter3->setHandleWidth(3);
  Splitter3->setChildrenCollapsible(false);
  left->addWidget(Splitter3);

  TreeArea = new QWidget(Splitter3);
  TreeArea->setObjectName("TreeArea");
  auto* treeLayout = new QVBoxLayout(TreeArea);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  treeLayout->setSpacing(0);
  // Both headers get this same function, so a click on either one runs ShowHideTreeBtnClick, which
  // is not told which header was clicked.
  auto toggle = [this] { ShowHideTreeBtnClick(); };
  Panel_TreeTool = new THeaderPanel("Panel_TreeTool", TreeArea, toggle);
  auto* th = new QHBoxLayout(Panel_TreeTool);
  th->setContentsMargins(0, 0, 2, 0);
  auto* treeCaption = new QLabel(U("  频道列表"), Panel_TreeTool);
  treeCaption->setObjectName("Panel_TreeToolCaption");
  // The stretch of 1 gives the caption all the spare width and so keeps the button at the right
  // edge.
  th->addWidget(treeCaption, 1);
  ShowHideTreeBtn = new QToolButton(Panel_TreeTool);
  ShowHideTreeBtn->setObjectName("ShowHideTreeBtn");
  ShowHideTreeBtn->setAutoRaise(true);
  ShowHideTreeBtn->setFixedSize(21, 19);
  ShowHideTreeBtn->setIcon(AppImages::LayoutImage("COLLAPSE"));
  th->addWidget(ShowHideTreeBtn);
  treeLayout->addWidget(Panel_TreeTool);
  TreeView1 = new TChannelTreeView(TreeArea);
  TreeView1->setObjectName("TreeView1");
  treeLayout->addWidget(TreeView1, 1);

  Panel_Fav = new QWidget(Splitter3);
  Panel_Fav->setObjectName("Panel_Fav");
  Panel_Fav->setMinimumHeight(70);
  auto* favLayout = new QVBoxLayout(Panel_Fav);
  favLayout->setContentsMargins(0, 0, 0, 0);
  favLayout->setSpacing(0);
  Panel_FavTool = new THeaderPanel("Panel_FavTool", Panel_Fav, toggle);
  auto* fh = new QHBoxLayout(Panel_FavTool);
  fh->setContentsMargins(0, 0, 2, 0);
  auto* favCaption = new QLabel(U("  扩展功能"), Panel_FavTool);
  favCaption->setObjectName("Panel_FavToolCaption");
  fh->addWidget(favCaption, 1);
  ShowHideFavTreeBtn = new QToolButton(Panel_FavTool);
  ShowHideFavTreeBtn->setObjectName("ShowHideFavTreeBtn");
  ShowHideFavTreeBtn->setAutoRaise(true);
  ShowHideFavTreeBtn->setFixedSize(21, 19);
  ShowHideFavTreeBtn->setIcon(AppImages::LayoutImage("COLLAPSE"));
  fh->addWidget(ShowHideFavTreeBtn);
  favLayout->addWidget(Panel_FavTool);
  ExtendedTreeView = new QTreeView(Panel_Fav);
  ExtendedTreeView->setObjectName("ExtendedTreeView");
  ExtendedTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ExtendedTreeView->setHeaderHidden(true);
  ExtendedTreeView->setIndentation(19);
  ExtendedTreeView->setProperty("TreeKind", 1);
  // With this policy Qt opens no menu itself but emits customContextMenuRequested; a menu appears
  // only if a receiver of that signal shows one.
  ExtendedTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  favLayout->addWidget(ExtendedTreeView, 1);
  Splitter3->addWidget(TreeArea);
  Splitter3->addWidget(Panel_Fav);
  // The channel tree takes the extra height when the window grows, while the extended tree stays
  // near the 190 pixels set below.
  Splitter3->setStretchFactor(0, 1);
  Splitter3->setStretchFactor(1, 0);
  Splitter3->setSizes({480, 190});
}

// The lists are above and the readers below, with the navigation bar over the reader pages. When
// the window grows, the reader pane takes the extra height, as the stretch factors 0 and 1 say.
void TVuvEzedMainForm::BuildRightPanel() {
  Panel_RightTool = new QWidget(Splitter1);
  Panel_RightTool->setObjectName("Panel_RightTool");
  auto* right = new QVBoxLayout(Panel_RightTool);
  right->setContentsMargins(0, 2, 2, 2);
  Splitter2 = new TButtonSplitter(Qt::Vertical, Panel_RightTool);
  Splitter2->setObjectName("Splitter2");
  Splitter2->setHandleWidth(6);
  Splitter2->setChildrenCollapsible(false);
  right->addWidget(Splitter2);

  Panel_Channel = new QWidget(Splitter2);
  Panel_Channel->setObjectName("Panel_Channel");
  auto* ch = new QVBoxLayout(Panel_Channel);
  ch->setContentsMargins(0, 0, 0, 0);
  ListItemPageControl = new TPageControl(Panel_Channel);
  ListItemPageControl->setObjectName("ListItemPageControl");
  ListItemPageControl->setContextMenuPolicy(Qt::CustomContextMenu);
  // The tab bar is a widget of its own and emits its own signal, with the position in its own
  // coordinates. A handler must map that position from the bar, not from the page control.
  ListItemPageControl->Bar()->setContextMenuPolicy(Qt::CustomContextMenu);
  ch->addWidget(ListItemPageControl);

  Panel_Exporer = new QWidget(Splitter2);
  Panel_Exporer->setObjectName("Panel_Exporer");
  auto* ex = new QVBoxLayout(Panel_Exporer);
  ex->setContentsMargins(0, 0, 0, 0);
  ex->setSpacing(0);
  // Needs Panel_Exporer as the parent and creates ExploreToolBar, which the next line puts into
  // the layout above the pages.
  BuildNavigationBar();
  ex->addWidget(ExploreToolBar);
  ExplorePageControl = new TPageControl(Panel_Exporer);
  ExplorePageControl->setObjectName("ExplorePageControl");
  ExplorePageControl->setContextMenuPolicy(Qt::CustomContextMenu);
  ExplorePageControl->Bar()->setContextMenuPolicy(Qt::CustomContextMenu);
  ex->addWidget(ExplorePageControl, 1);
  Splitter2->addWidget(Panel_Channel);
  Splitter2->addWidget(Panel_Exporer);
  Splitter2->setStretchFactor(0, 0);
  Splitter2->setStretchFactor(1, 1);
  Splitter2->setSizes({300, 380});
}

void TVuvEzedMainForm::BuildNavigationBar() {
  ExploreToolBar = new QToolBar(Panel_Exporer);
  ExploreToolBar->setObjectName("ExploreToolBar");
  ExploreToolBar->setIconSize(QSize(16, 16));
  ExploreToolBar->setFixedHeight(26);
  ExploreToolBar->setMovable(false);
  // The picture number is an index into the bar's images and not the button's place: FullViewBtn
  // has 6 and stands before PropertiesBtn, which has 5. Moving a button must therefore leave its
  // number as it is.
  auto add = [this](const char* name, const QString& caption, int picture) {
    QAction* a = MakeAction(name, caption, this);
    a->setIcon(AppImages::ToolBarImage(picture));
    ExploreToolBar->addAction(a);
    if (QWidget* w = ExploreToolBar->widgetForAction(a)) w->setObjectName(QLatin1String(name));
    return a;
  };
  add("BackBtn", U("后退"), 0);
  add("ForwordBtn", U("前进"), 1);
  add("StopBtn", U("停止"), 2);
  add("RefreshBtn", U("刷新"), 3);
  add("SaveBtn", U("保存"), 4);
  ExploreToolBar->addSeparator();
  add("FullViewBtn", U("全屏"), 6);
  add("PropertiesBtn", U("属性"), 5);
  add("PrintBtn", U("打印"), 9);
  add("AddToFavBtn", U("添加到收藏夹"), 10);
  add("SearchWeb", U("查找帮助"), 11);
  QAction* style = add("StyleBtn", U("样式"), 12);
  Q_UNUSED(style);
  ExploreToolBar->addSeparator();
  UrlLabel = new QLabel(U("地址："), ExploreToolBar);
  UrlLabel->setObjectName("UrlLabel");
  UrlLabel->setAlignment(Qt::AlignCenter);
  ExploreToolBar->addWidget(UrlLabel);
  UrlComboBox = new QComboBox(ExploreToolBar);
  UrlComboBox->setObjectName("UrlComboBox");
  UrlComboBox->setEditable(true);
  // Pressing Enter does not put the typed address into the drop-down list; only code adds entries.
  UrlComboBox->setInsertPolicy(QComboBox::NoInsert);
  // The address box takes the width the buttons leave over, and the minimum set below keeps it
  // from shrinking under 120 pixels.
  UrlComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  UrlComboBox->setMinimumWidth(120);
  ExploreToolBar->addWidget(UrlComboBox);
  add("NewTabBtn", U("新页面"), 13);
  // The search is by type as well as name, because each action in the bar bears the same name as
  // its button. A button added to the bar needs its name in this list too, or it will be drawn
  // with a raised frame unlike the others.
  for (const char* name : {"BackBtn", "ForwordBtn", "StopBtn", "RefreshBtn", "SaveBtn", "FullViewBtn", "PropertiesBtn",
                           "PrintBtn", "AddToFavBtn", "SearchWeb", "StyleBtn", "NewTabBtn"})
    if (auto* b = ExploreToolBar->findChild<QToolButton*>(QLatin1String(name))) b->setAutoRaise(true);
}

// Needs the tool bar to be built, since it searches for ChangesBtn and asks ToolsToolBar for that
// button. The window is the parent of the popup menus, so they last as long as it does.
void TVuvEzedMainForm::BuildMenus() {
  TreePopupMenu = new QMenu(this);
  TreePopupMenu->setObjectName("TreePopupMenu");
  auto item = [this](QMenu* menu, const char* name, const QString& caption) {
    QAction* a = MakeAction(name, caption, this);
    menu->addAction(a);
    return a;
  };
  item(TreePopupMenu, "UpdateSelChannelMenu", U("更新所选频道"));
  item(TreePopupMenu, "UpdateSelTypeAllChannelMenu", U("更新所选目录中的所有频道"));
  item(TreePopupMenu, "UpdateAllChannelMenu", U("更新所有频道"));
  item(TreePopupMenu, "StopFreshThreadMenu", U("停止更新"));
  TreePopupMenu->addSeparator();
  AddChannelMneu = TreePopupMenu->addMenu(U("新增"));
  AddChannelMneu->setObjectName("AddChannelMneu");
  // A submenu and the action that opens it are two objects. Both get the name, so that a search
  // for a QMenu and one for a QAction each succeed.
  AddChannelMneu->menuAction()->setObjectName("AddChannelMneu");
  QAction* newChannel = item(AddChannelMneu, "NewChannelMenu", U("新增频道"));
  newChannel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  QAction* newDir = item(AddChannelMneu, "NewChannelDirMenu", U("新增频道目录"));
  newDir->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
  // An action that sits only in a popup menu does not answer its shortcut while the menu is
  // closed. Adding both to the window as well makes Ctrl+N and Ctrl+Alt+N work at any time.
  addAction(newChannel);
  addAction(newDir);
  item(TreePopupMenu, "DelChannelMenu", U("删除"));
  item(TreePopupMenu, "ReNameChannelMenu", U("重命名"));
  item(TreePopupMenu, "FullExpandChannelMenu", U("展开所有频道"));
  item(TreePopupMenu, "FullCollapseChannelMenu", U("收起所有频道"));
  TreePopupMenu->addSeparator();
  item(TreePopupMenu, "ChannelPropertyMenu", U("所选频道属性"));
  item(TreePopupMenu, "ChannelSourcrMenu", U("所选频道源码"));
  TreePopupMenu->addSeparator();
  item(TreePopupMenu, "RefreshChannelMenu", U("刷新列表"));
  item(TreePopupMenu, "ImportOPMLMenu", U("导入OPML文件"));
  ToOPMLMenu = TreePopupMenu->addMenu(U("导出到OPML文件"));
  ToOPMLMenu->setObjectName("ToOPMLMenu");
  ToOPMLMenu->menuAction()->setObjectName("ToOPMLMenu");
  // The data tells the two exports apart, 1 for the selected folder and 0 for all channels, and
  // matches the values that ConnectCommands passes to ExportSelectedMenuClick.
  item(ToOPMLMenu, "ExportSelectedMenu", U("导出所选目录"))->setData(1);
  item(ToOPMLMenu, "ExportAllChannelMenu", U("导出所有频道"))->setData(0);

  PlugInPopupMenu = new QMenu(this);
  PlugInPopupMenu->setObjectName("PlugInPopupMenu");
  LanguageMenu = PlugInPopupMenu->addMenu(U("语言"));
  LanguageMenu->setObjectName("LanguageMenu");
  LanguageMenu->menuAction()->setObjectName("LanguageMenu");
  PlugInPopupMenu->addSeparator();
  InterfaceStyleMenu = PlugInPopupMenu->addMenu(U("界面插件"));
  InterfaceStyleMenu->setObjectName("InterfaceStyleMenu");
  InterfaceStyleMenu->menuAction()->setObjectName("InterfaceStyleMenu");
  // Qt leaves out a separator at the top of a menu, so this line is seen only once entries are
  // inserted above it. The same holds for the one that opens HtmlStylePopupMenu.
  InterfaceStyleMenu->addSeparator();
  QAction* normal = item(InterfaceStyleMenu, "NomalStyleMenu", U("正常界面"));
  normal->setCheckable(true);
  if (auto* changes = findChild<QAction*>("ChangesBtn")) {
    changes->setMenu(PlugInPopupMenu);
    // InstantPopup makes a press on the button open the menu at once, and the action of the button
    // itself is then not triggered.
    if (auto* b = qobject_cast<QToolButton*>(ToolsToolBar->widgetForAction(changes)))
      b->setPopupMode(QToolButton::InstantPopup);
  }

  HtmlStylePopupMenu = new QMenu(this);
  HtmlStylePopupMenu->setObjectName("HtmlStylePopupMenu");
  HtmlStylePopupMenu->addSeparator();
  item(HtmlStylePopupMenu, "StyleManagerMenu", U("管理样式"));
  item(HtmlStylePopupMenu, "DownLoadNewStyleMenu", U("下载新的样式......"));

  ChannelPopupMenu = new QMenu(this);
  ChannelPopupMenu->setObjectName("ChannelPopupMenu");
  item(ChannelPopupMenu, "CloseCurrentPageMenu", U("关闭当前页面"))->setIcon(AppImages::ToolBarImage(24));
  item(ChannelPopupMenu, "CloseAllPageMenu", U("关闭所有页面"));

  TrayIconPopupMenu = new QMenu(this);
  TrayIconPopupMenu->setObjectName("TrayIconPopupMenu");
  item(TrayIconPopupMenu, "MinimizeMenu", U("最小化"))->setIcon(AppImages::ToolBarImage(22));
  QAction* restore = item(TrayIconPopupMenu, "RestoreMenu", U("还原窗口"));
  restore->setIcon(AppImages::ToolBarImage(21));
  // Hidden at first, when the window has not been minimised and there is nothing to restore.
  restore->setVisible(false);
  TrayIconPopupMenu->addSeparator();
  item(TrayIconPopupMenu, "UpdateAllMenu", U("更新所有频道"))->setIcon(AppImages::ToolBarImage(31));
  TrayIconPopupMenu->addSeparator();
  item(TrayIconPopupMenu, "ExitMenu", U("退出"))->setIcon(AppImages::ToolBarImage(18));

  ExtendedPopupMenu = new QMenu(this);
  ExtendedPopupMenu->setObjectName("ExtendedPopupMenu");
  item(ExtendedPopupMenu, "NewStuffMenu", U("新增加剪报"));
  item(ExtendedPopupMenu, "AddWatchMenu", U("新增加监视"));
  item(ExtendedPopupMenu, "WatchProtMenu", U("监视室属性"));
  ExtendedPopupMenu->addSeparator();
  item(ExtendedPopupMenu, "DeleteNewsBinMenu", U("删除剪报室"));
  item(ExtendedPopupMenu, "DelWatchMenu", U("删除监视室"));
  item(ExtendedPopupMenu, "ReSearchWatchMenu", U("重新检索监视室"));
}

void TVuvEzedMainForm::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("RSSStatusBar");
  bar->setSizeGripEnabled(true);
  StatusFixedPanel = new QLabel(U("手动更新"), bar);
  StatusFixedPanel->setObjectName("RSSStatusBarPanel0");
  StatusFixedPanel->setFixedWidth(80);
  StatusFixedPanel->setFrameShape(QFrame::StyledPanel);
  StatusMessagePanel = new QLabel(bar);
  StatusMessagePanel->setObjectName("RSSStatusBarMessage");
  // By default a QLabel guesses whether a text is rich text. As plain text, a message that
  // contains tags is shown letter for letter.
  StatusMessagePanel->setTextFormat(Qt::PlainText);
  // A label normally asks for at least the width of its text. With this small minimum a long
  // message is cut off instead of forcing the window to grow.
  StatusMessagePanel->setMinimumWidth(10);
  StatusUpdatePanel = new TStatusLabel(bar);
  StatusUpdatePanel->setObjectName("RSSStatusBarUpdate");
  // The first panel keeps its fixed 80 pixels and the other two share the rest about 3 to 2: of
  // 500 pixels left, some 300 go to the message and 200 to the update panel.
  bar->addWidget(StatusFixedPanel);
  bar->addWidget(StatusMessagePanel, 3);
  bar->addWidget(StatusUpdatePanel, 2);
}

void TVuvEzedMainForm::BuildTray() {
  TrayIcon = new QSystemTrayIcon(AppImages::ChannelImage(AppImages::PicApp), this);
  TrayIcon->setObjectName("TrayIcon");
  SetTrayTip(U("Torvane工作室 --RSS阅读器"));
  // The tray icon does not take ownership of the menu; the window, its parent since BuildMenus,
  // deletes it. BuildMenus must have run before, or the icon would get no menu.
  TrayIcon->setContextMenu(TrayIconPopupMenu);
}

// Texts of the window: the language file's entries over the design texts.
void TVuvEzedMainForm::ApplyDefaultTexts() {
  // May be called only after AttachReaderParts, which creates languageMenu_. The texts come first
  // because the accessible names are taken from them.
  languageMenu_->ApplyLanguageTexts();
  NameControlsForAccessibility();
}

// The three reader parts share one set of links and reach the window through these. The links read
// the window's members when they are called, so they follow a later change of language file or
// reader.
void TVuvEzedMainForm::AttachReaderParts() {
  ReaderWindowLinks links;
  links.activeReader = [this] { return ActiveReader(); };
  links.openReaderTab = [this](const QString& address) { return OpenReaderTab(address); };
  links.readers = [this] { return Readers(); };
  links.languageChanged = [this](const std::string& file) {
    NameControlsForAccessibility();
    for (TListViewFrame* f : ListFrames()) f->ApplyLanguage(file);
    emit LanguageSwitched();
  };
  links.languageFile = [this] { return LanguageFile; };
  links.setLanguageFile = [this](const std::string& file) { LanguageFile = file; };
  navBar_ = new TNavigationBar(this, links);
  viewStyles_ = new TViewStyles(this, links);
  languageMenu_ = new TLanguageMenu(this, links);
  // viewStyles_ is created before languageMenu_ and so can't be given it directly. The function
  // looks the pointer up when it is called, by which time both exist.
  viewStyles_->fillLanguageMenu = [this] { languageMenu_->FillLanguageMenu(); };
  // Only readers that show an item page and know its feed are written again, from the notice they
  // last showed. A reader on an ordinary web page has nothing to restyle and keeps its page.
  viewStyles_->viewStyleChanged = [this] {
    if (Closing) return;
    // Every reader showing an item page writes it again in the new style.
    for (TExploreFrame* frame : Readers())
      if (frame->ShowsItemPage() && !frame->LastNotice.feedPath.empty())
        frame->ShowItem(viewStyles_->CurrentViewStyle(), frame->LastNotice);
  };
  // This has to be connected before the first reader is created: one made earlier would have no
  // link to the navigation bar, no language path, and nobody to answer its requests for new tabs.
  connect(this, &TVuvEzedMainForm::ReaderCreated, this, [this](TExploreFrame* frame) {
    navBar_->WatchReader(frame);
    frame->LanguagePath = QString::fromStdString(LanguageFile);
    connect(frame, &TExploreFrame::NewTabRequested, this, [this](const QString& url, bool fromFeed) {
      // An address that does not come from a feed is opened directly. One from a feed gets a blank
      // tab first and is passed to OpenFeedLink, so that it is handled as a feed's link; if no tab
      // could be opened, nothing happens.
      if (!fromFeed) {
        OpenReaderTab(url);
      } else if (TExploreFrame* tab = OpenReaderTab(QStringLiteral("about:blank"))) {
        tab->OpenFeedLink(url);
      }
    });
    // A dropped link may come from any page: it opens as a link of downloaded content.
    connect(frame, &TExploreFrame::ReaderDropText, this, [this](const QString& text) {
      if (Closing || text.isEmpty()) return;
      if (TExploreFrame* tab = OpenReaderTab(QStringLiteral("about:blank"))) tab->OpenFeedLink(text);
    });
    connect(frame, &TExploreFrame::LinkRefused, this, [this](const QString& message) {
      if (!Closing) SetStatusMessage(message);
    });
  });
  // Switching between reader tabs creates no reader, so ReaderCreated is not sent. This signal is
  // what tells the navigation bar that another page is now in front.
  connect(ExplorePageControl, &QTabWidget::currentChanged, navBar_, &TNavigationBar::ActiveReaderChanged);
}
