/*
 * Builds the tool bar with its drop-down in the constructor, and later the menu bar above it in
 * BuildMenuBar. The menus are filled by looking up actions by object name under the form, so
 * BuildMenuBar has to run after the actions, the tree pane and the tab area exist. One QAction can
 * stand in several bars at once, which is why a shortcut or an enabled state set here shows
 * wherever that action appears. AddBarCommand and BarMenuOf are of use only after BuildMenuBar, as
 * the menu pointers are null until then.
 */
#include "app/window/CommandBars.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>

#include "app/tree/TreePane.h"
#include "app/window/AppImages.h"
#include "app/window/MainForm.h"
#include "app/window/NamedAction.h"
#include "app/window/TabArea.h"

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The bar's menus in order, with their design names (the language file's keys).
constexpr const char* BarMenuNames[] = {"FileBarMenu", "EditBarMenu",  "ViewBarMenu", "ChannelBarMenu",
                                        "ItemBarMenu", "ToolsBarMenu", "HelpBarMenu"};
// Paired by index with BarMenuNames, and both follow the order of the BarMenu enum, whose value
// BarMenuOf uses as the index. A new menu needs an entry at the same place in all three and a
// larger barMenus_. The letter after & is the Alt key of the menu.
constexpr const char* BarMenuDefaults[] = {"文件(&F)", "编辑(&E)", "查看(&V)", "频道(&C)",
                                           "新闻(&I)", "工具(&T)", "帮助(&H)"};
}  // namespace

// The tool bar has to exist before the first AddToolButton call, which adds to it. coolBar_ is
// only filled here; BuildMenuBar puts it into the window's layout.
TCommandBars::TCommandBars(TVuvEzedMainForm& form) : form_(form) {
  coolBar_ = new QWidget(&form);
  coolBar_->setObjectName("CoolBar1");
  auto* band = new QHBoxLayout(coolBar_);
  band->setContentsMargins(2, 1, 2, 1);
  toolBar_ = new QToolBar(coolBar_);
  toolBar_->setObjectName("ToolsToolBar");
  toolBar_->setIconSize(QSize(24, 24));
  toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  toolBar_->setMinimumHeight(30);
  toolBar_->setMovable(false);
  band->addWidget(toolBar_);
  AddToolButton("NewChannelToolBtn", U("新频道"));
  AddToolButton("NewChannelBirBtn", U("新频道类别"));
  AddToolButton("ReNameChannelBtn", U("重命名"));
  AddToolButton("DelChannelBtn", U("删除频道"));
  toolBar_->addSeparator();
  AddToolButton("UpdateSelChannelBtn", U("更新所选频道"));
  AddToolButton("UpdateSelTypeAllChannelBtn", U("更新所选目录中的所有频道"));
  AddToolButton("UpdateAllChannelBtn", U("更新所有频道"));
  AddToolButton("StopFreshThreadBtn", U("停止更新"));
  toolBar_->addSeparator();
  AddToolButton("OptionBtn", U("设置"));
  QAction* changes = AddToolButton("ChangesBtn", U("界面样式"));
  AddToolButton("FilterBtn", U("过滤器"));
  toolBar_->addSeparator();
  AddToolButton("AboutBtn", U("关于"));
  AddToolButton("HelpBtn", U("帮助"));
  AddToolButton("CloseBtn", U("关闭"));

  // The "interface style" button's drop-down.
  plugInMenu_ = new QMenu(&form);
  plugInMenu_->setObjectName("PlugInPopupMenu");
  languageMenu_ = plugInMenu_->addMenu(U("语言"));
  languageMenu_->setObjectName("LanguageMenu");
  // A menu and its menuAction are separate objects. The action gets the name too, so that a lookup
  // for a QAction by this name finds it.
  languageMenu_->menuAction()->setObjectName("LanguageMenu");
  plugInMenu_->addSeparator();
  QMenu* interfaceStyles = plugInMenu_->addMenu(U("界面插件"));
  interfaceStyles->setObjectName("InterfaceStyleMenu");
  interfaceStyles->menuAction()->setObjectName("InterfaceStyleMenu");
  interfaceStyles->addSeparator();
  QAction* normal = MakeNamedAction("NomalStyleMenu", U("正常界面"), &form);
  interfaceStyles->addAction(normal);
  normal->setCheckable(true);
  changes->setMenu(plugInMenu_);
  // InstantPopup opens the menu on a plain click instead of triggering the action. The button
  // exists only because the action was added to the tool bar above.
  if (auto* b = qobject_cast<QToolButton*>(toolBar_->widgetForAction(changes)))
    b->setPopupMode(QToolButton::InstantPopup);
}

// The name picks the icon and also becomes the button widget's object name. Lookups in this class
// ask for a QAction, so the widget of the same name is not mistaken for it.
QAction* TCommandBars::AddToolButton(const char* name, const QString& caption) {
  QAction* a = MakeNamedAction(name, caption, &form_);
  a->setIcon(AppImages::BigToolImage(name));
  toolBar_->addAction(a);
  // The tool bar makes the button while adding the action, so it can be named only after
  // addAction.
  if (QWidget* w = toolBar_->widgetForAction(a)) w->setObjectName(QLatin1String(name));
  return a;
}

void TCommandBars::BuildMenuBar() {
  auto* top = new QWidget(&form_);
  top->setObjectName("MenuArea");
  auto* column = new QVBoxLayout(top);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  menuBar_ = new QMenuBar(top);
  menuBar_->setObjectName("menuBar_");
  column->addWidget(menuBar_);
  column->addWidget(coolBar_);
  // The menu bar and the tool bar share one widget in the main window's menu place, so hiding
  // coolBar_ leaves the menu bar visible. The window takes ownership of the widget.
  form_.setMenuWidget(top);
  for (size_t i = 0; i < std::size(BarMenuNames); ++i) {
    QMenu* m = menuBar_->addMenu(QString::fromUtf8(BarMenuDefaults[i]));
    m->setObjectName(QLatin1String(BarMenuNames[i]));
    barMenus_[i] = m;
  }
  // An action that is not found is left out without a message, so a misspelt name shows only as a
  // missing menu entry. An empty key sequence, which a standard key gives on a platform that has
  // no binding for it, leaves the action's present shortcut alone.
  auto add = [this](BarMenu which, const char* name, QKeySequence keys = {}) {
    QAction* a = form_.findChild<QAction*>(QLatin1String(name));
    if (!a) return;
    if (!keys.isEmpty()) a->setShortcut(keys);
    AddBarCommand(which, a);
  };
  auto separator = [this](BarMenu which) { BarMenuOf(which)->addSeparator(); };

  add(BarMenu::File, "NewChannelMenu");
  add(BarMenu::File, "NewChannelDirMenu");
  separator(BarMenu::File);
  add(BarMenu::File, "ImportOPMLMenu");
  // The tree pane's own export menu is hung in here as a sub-menu, not copied, so its entries are
  // the same in both places.
  BarMenuOf(BarMenu::File)->addMenu(form_.Tree().ExportMenu());
  separator(BarMenu::File);
  add(BarMenu::File, "MinimizeMenu");
  add(BarMenu::File, "ExitMenu", QKeySequence(Qt::CTRL | Qt::Key_Q));

  add(BarMenu::Edit, "ReNameChannelMenu", QKeySequence(Qt::Key_F2));
  add(BarMenu::Edit, "DelChannelMenu");
  separator(BarMenu::Edit);
  add(BarMenu::Edit, "FilterBtn", QKeySequence(Qt::CTRL | Qt::Key_F));
  separator(BarMenu::Edit);
  add(BarMenu::Edit, "OptionBtn", QKeySequence::Preferences);

  QAction* toolBar = MakeNamedAction("ToolbarBarAction", QString::fromUtf8("工具栏"), &form_);
  toolBar->setCheckable(true);
  toolBar->setChecked(true);
  // Connected after setChecked, so the first toggled signal comes from a later change and not from
  // this set-up.
  connect(toolBar, &QAction::toggled, coolBar_, &QWidget::setVisible);
  AddBarCommand(BarMenu::View, toolBar);
  QAction* channels = MakeNamedAction("ChannelsBarAction", QString::fromUtf8("频道列表"), &form_);
  connect(channels, &QAction::triggered, &form_, &TVuvEzedMainForm::HideLeftTreeBtnClick);
  AddBarCommand(BarMenu::View, channels);
  separator(BarMenu::View);
  add(BarMenu::View, "FullExpandChannelMenu");
  add(BarMenu::View, "FullCollapseChannelMenu");
  add(BarMenu::View, "RefreshChannelMenu");
  separator(BarMenu::View);
  add(BarMenu::View, "FullViewBtn", QKeySequence::FullScreen);
  // The view styles: the navigation bar's drop-down, a sub-menu here.
  if (QAction* style = form_.findChild<QAction*>("StyleBtn")) style->setMenu(form_.Tabs().HtmlStyleMenu());
  add(BarMenu::View, "StyleBtn");
  add(BarMenu::View, "CloseCurrentPageMenu");
  add(BarMenu::View, "CloseAllPageMenu");
  // From the menu bar the page commands act on the reader's pages.
  connect(BarMenuOf(BarMenu::View), &QMenu::aboutToShow, this, &TCommandBars::ViewMenuShown);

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

void TCommandBars::AddBarCommand(BarMenu which, QAction* action) {
  BarMenuOf(which)->addAction(action);
  // Its shortcut works with the menu bar hidden too.
  form_.addAction(action);
}

// The menu and tool bar commands are separate actions, so both names are listed; an entry of the
// menu bar that shares one of them greys out with it. Calls are not counted: the last one decides,
// however many batches asked. The stop commands are not in the list and keep their state.
void TCommandBars::SetBatchControlsEnabled(bool enabled) {
  for (const char* name : {"UpdateAllChannelMenu", "UpdateSelChannelMenu", "UpdateSelTypeAllChannelMenu",
                           "UpdateAllChannelBtn", "UpdateSelChannelBtn", "UpdateSelTypeAllChannelBtn", "OptionBtn"})
    if (QAction* a = form_.findChild<QAction*>(QLatin1String(name))) a->setEnabled(enabled);
}
