// The window's command bars: the tool bar (CoolBar1), the plug-in menu of its
// "interface style" button (languages, interface plug-ins) and the menu bar,
// whose File, Edit, View, Channel, Item, Tools and Help menus share the
// actions of the tool bar, the navigation bar and the context menus, with the
// standard shortcuts.
#pragma once

#include <QObject>
#include <array>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;
class TVuvEzedMainForm;

class TCommandBars : public QObject {
  Q_OBJECT
 public:
  // Builds the tool bar and the plug-in menu; their actions belong to the window.
  explicit TCommandBars(TVuvEzedMainForm& form);

  // Builds the menu bar above the tool bar, from the actions every part made.
  void BuildMenuBar();

  enum class BarMenu { File, Edit, View, Channel, Item, Tools, Help };
  QMenuBar* MenuBar() const { return menuBar_; }
  QMenu* BarMenuOf(BarMenu which) const { return barMenus_[static_cast<size_t>(which)]; }
  // Adds a window command to the end of a menu of the bar; its shortcut works
  // with the bar hidden too.
  void AddBarCommand(BarMenu which, QAction* action);
  QToolBar* ToolBar() const { return toolBar_; }
  QMenu* PlugInMenu() const { return plugInMenu_; }
  QMenu* LanguageMenu() const { return languageMenu_; }
  // The batch commands (update, options) on or off while a batch runs.
  void SetBatchControlsEnabled(bool enabled);

 signals:
  // The View menu opens: its page commands act on the reader's pages.
  void ViewMenuShown();

 private:
  QAction* AddToolButton(const char* name, const QString& caption);

  TVuvEzedMainForm& form_;
  QWidget* coolBar_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QMenu* plugInMenu_ = nullptr;
  QMenu* languageMenu_ = nullptr;
  QMenuBar* menuBar_ = nullptr;
  std::array<QMenu*, 7> barMenus_{};
};
