// The menu bar: every command of the tool bar, the navigation bar and the
// window's context menus, grouped as desktop programs group them, with the
// standard shortcuts. The tool bar and context menus stay as they are; the
// menus share their actions.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <iterator>

#include "app/lists/ListViewFram.h"
#include "app/tree/ChannelTreeView.h"
#include "app/window/MainForm.h"
#include "core/settings/Language.h"

namespace {
// The bar's menus in order, with their design names (the language file's keys).
constexpr const char* BarMenuNames[] = {"FileBarMenu", "EditBarMenu",  "ViewBarMenu", "ChannelBarMenu",
                                        "ItemBarMenu", "ToolsBarMenu", "HelpBarMenu"};
constexpr const char* BarMenuDefaults[] = {"文件(&F)", "编辑(&E)", "查看(&V)", "频道(&C)",
                                           "新闻(&I)", "工具(&T)", "帮助(&H)"};
}  // namespace

void TVuvEzedMainForm::BuildMenuBar() {
  connect(this, &TVuvEzedMainForm::ListFrameCreated, this, &TVuvEzedMainForm::NameListForAccessibility);
  auto* top = new QWidget(this);
  top->setObjectName("MenuArea");
  auto* column = new QVBoxLayout(top);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  MainMenuBar = new QMenuBar(top);
  MainMenuBar->setObjectName("MainMenuBar");
  column->addWidget(MainMenuBar);
  column->addWidget(CoolBar1);
  setMenuWidget(top);
  for (size_t i = 0; i < std::size(BarMenuNames); ++i) {
    QMenu* m = MainMenuBar->addMenu(QString::fromUtf8(BarMenuDefaults[i]));
    m->setObjectName(QLatin1String(BarMenuNames[i]));
    barMenus_[i] = m;
  }
  auto add = [this](BarMenu which, const char* name, QKeySequence keys = {}) {
    QAction* a = findChild<QAction*>(QLatin1String(name));
    if (!a) return;
    if (!keys.isEmpty()) a->setShortcut(keys);
    AddBarCommand(which, a);
  };
  auto separator = [this](BarMenu which) { BarMenuOf(which)->addSeparator(); };

  add(BarMenu::File, "NewChannelMenu");
  add(BarMenu::File, "NewChannelDirMenu");
  separator(BarMenu::File);
  add(BarMenu::File, "ImportOPMLMenu");
  BarMenuOf(BarMenu::File)->addMenu(ToOPMLMenu);
  separator(BarMenu::File);
  add(BarMenu::File, "MinimizeMenu");
  add(BarMenu::File, "ExitMenu", QKeySequence(Qt::CTRL | Qt::Key_Q));

  add(BarMenu::Edit, "ReNameChannelMenu", QKeySequence(Qt::Key_F2));
  add(BarMenu::Edit, "DelChannelMenu");
  separator(BarMenu::Edit);
  add(BarMenu::Edit, "FilterBtn", QKeySequence(Qt::CTRL | Qt::Key_F));
  separator(BarMenu::Edit);
  add(BarMenu::Edit, "OptionBtn", QKeySequence::Preferences);

  QAction* toolBar = MakeAction("ToolbarBarAction", QString::fromUtf8("工具栏"), this);
  toolBar->setCheckable(true);
  toolBar->setChecked(true);
  connect(toolBar, &QAction::toggled, CoolBar1, &QWidget::setVisible);
  AddBarCommand(BarMenu::View, toolBar);
  QAction* channels = MakeAction("ChannelsBarAction", QString::fromUtf8("频道列表"), this);
  connect(channels, &QAction::triggered, this, &TVuvEzedMainForm::HideLeftTreeBtnClick);
  AddBarCommand(BarMenu::View, channels);
  separator(BarMenu::View);
  add(BarMenu::View, "FullExpandChannelMenu");
  add(BarMenu::View, "FullCollapseChannelMenu");
  add(BarMenu::View, "RefreshChannelMenu");
  separator(BarMenu::View);
  add(BarMenu::View, "FullViewBtn", QKeySequence::FullScreen);
  // The view styles: the navigation bar's drop-down, a sub-menu here.
  if (QAction* style = findChild<QAction*>("StyleBtn")) style->setMenu(HtmlStylePopupMenu);
  add(BarMenu::View, "StyleBtn");
  add(BarMenu::View, "CloseCurrentPageMenu");
  add(BarMenu::View, "CloseAllPageMenu");
  // From the menu bar the page commands act on the reader's pages.
  connect(BarMenuOf(BarMenu::View), &QMenu::aboutToShow, this, [this] {
    closeBound_ = true;
    closeBindsLists_ = false;
  });

  add(BarMenu::Channel, "UpdateSelChannelMenu");
  add(BarMenu::Channel, "UpdateSelTypeAllChannelMenu");
  add(BarMenu::Channel, "UpdateAllChannelMenu", QKeySequence(Qt::Key_F5));
  add(BarMenu::Channel, "StopFreshThreadMenu");
  separator(BarMenu::Channel);
  add(BarMenu::Channel, "ChannelPropertyMenu");
  add(BarMenu::Channel, "ChannelSourcrMenu");

  add(BarMenu::Item, "BackBtn", QKeySequence::Back);
  add(BarMenu::Item, "ForwordBtn", QKeySequence::Forward);
  add(BarMenu::Item, "StopBtn");
  add(BarMenu::Item, "RefreshBtn");
  add(BarMenu::Item, "NewTabBtn", QKeySequence::AddTab);
  separator(BarMenu::Item);
  add(BarMenu::Item, "SaveBtn", QKeySequence::Save);
  add(BarMenu::Item, "PrintBtn", QKeySequence::Print);
  add(BarMenu::Item, "PropertiesBtn");
  add(BarMenu::Item, "AddToFavBtn");
  add(BarMenu::Item, "SearchWeb");
  separator(BarMenu::Item);  // reading commands follow

  add(BarMenu::Tools, "ChangesBtn");
  separator(BarMenu::Tools);
  add(BarMenu::Tools, "NewStuffMenu");
  add(BarMenu::Tools, "DeleteNewsBinMenu");
  add(BarMenu::Tools, "AddWatchMenu");
  add(BarMenu::Tools, "WatchProtMenu");
  add(BarMenu::Tools, "ReSearchWatchMenu");
  add(BarMenu::Tools, "DelWatchMenu");

  add(BarMenu::Help, "HelpBtn", QKeySequence(Qt::Key_F1));
  add(BarMenu::Help, "AboutBtn");
}

QMenu* TVuvEzedMainForm::BarMenuOf(BarMenu which) const { return barMenus_[static_cast<size_t>(which)]; }

void TVuvEzedMainForm::AddBarCommand(BarMenu which, QAction* action) {
  BarMenuOf(which)->addAction(action);
  // Its shortcut works with the menu bar hidden too.
  addAction(action);
}

void TVuvEzedMainForm::NameControlsForKeyboard() {
  // Buttons of the tool bars take the focus from the Tab key like any other
  // control; what the pointer alone reached before is reachable by keyboard.
  for (QToolBar* bar : findChildren<QToolBar*>())
    for (QToolButton* b : bar->findChildren<QToolButton*>())
      if (b->focusPolicy() == Qt::NoFocus) b->setFocusPolicy(Qt::TabFocus);
  for (QAbstractButton* b :
       {static_cast<QAbstractButton*>(HideLeftTreeBtn), static_cast<QAbstractButton*>(HideExpolerBtn),
        static_cast<QAbstractButton*>(ShowHideTreeBtn), static_cast<QAbstractButton*>(ShowHideFavTreeBtn)})
    if (b && b->focusPolicy() == Qt::NoFocus) b->setFocusPolicy(Qt::TabFocus);
}

void TVuvEzedMainForm::NameControlsForAccessibility() {
  auto plain = [](QString text) { return text.remove(QLatin1Char('&')).trimmed(); };
  // Controls named after the caption shown beside them.
  const std::pair<QWidget*, QLabel*> labelled[] = {
      {TreeView1, findChild<QLabel*>("Panel_TreeToolCaption")},
      {ExtendedTreeView, findChild<QLabel*>("Panel_FavToolCaption")},
      {UrlComboBox, UrlLabel},
  };
  for (auto [control, label] : labelled)
    if (control && label)
      control->setAccessibleName(plain(label->text()).remove(QLatin1Char(':')).remove(QChar(0xFF1A)));
  if (UrlComboBox && UrlComboBox->lineEdit()) UrlComboBox->lineEdit()->setAccessibleName(UrlComboBox->accessibleName());
  // Picture-only buttons and the item lists: names of their own.
  const struct {
    QWidget* control;
    const char* key;
    const char* text;
  } named[] = {
      {HideLeftTreeBtn, "HideLeftTreeName", "显示或隐藏左侧面板"},
      {HideExpolerBtn, "HideExplorerName", "显示或隐藏新闻列表"},
      {ShowHideTreeBtn, "ShowHideTreeName", "展开或收起频道列表"},
      {ShowHideFavTreeBtn, "ShowHideFavTreeName", "展开或收起扩展功能"},
  };
  for (const auto& n : named)
    if (n.control) n.control->setAccessibleName(QString::fromStdString(Tr("ReadMain", n.key, n.text)));
  for (TListViewFrame* frame : ListFrames()) NameListForAccessibility(frame);
  // The button a tool bar shows when its buttons do not all fit.
  for (QToolBar* bar : findChildren<QToolBar*>())
    if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
      more->setAccessibleName(QString::fromStdString(Tr("ReadMain", "ToolBarMoreName", "更多工具按钮")));
  // Buttons by their text, else their action's, else their tool tip.
  for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
    if (!b->property("pelinorNamed").toBool() && !b->accessibleName().isEmpty()) continue;
    QString name = plain(b->text());
    auto* tool = qobject_cast<QToolButton*>(b);
    if (name.isEmpty() && tool && tool->defaultAction()) name = plain(tool->defaultAction()->text());
    if (name.isEmpty()) name = plain(b->toolTip());
    if (name.isEmpty()) continue;
    b->setAccessibleName(name);
    b->setProperty("pelinorNamed", true);
  }
}

void TVuvEzedMainForm::NameListForAccessibility(TListViewFrame* frame) {
  if (QTreeView* list = frame ? frame->ListView() : nullptr)
    list->setAccessibleName(QString::fromStdString(Tr("ReadMain", "ItemListName", "新闻列表")));
}
