// The two style choices of the main window: view styles (item templates in
// data/ViewStyles/, the drop-down of StyleBtn) and interface plug-ins (libraries
// in data/style/, the sub-menu InterfaceStyleMenu of ChangesBtn).
#pragma once

#include <QObject>

#include "app/reader/ReaderWindowLinks.h"
#include "app/reader/StylePluginHost.h"

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

class TViewStyles : public QObject {
  Q_OBJECT
 public:
  TViewStyles(QWidget* window, ReaderWindowLinks links);
  ~TViewStyles() override;

  // Interface plug-ins.
  void LoadFaceStyle();  // at start: setting FaceStyle, default StyleFolder + "Glazeui.so"
  void LoadStylePlugin(const QString& path);
  void UnloadStylePlugin();
  void FillStylePluginMenu();
  void PlugInPopupMenuPopup();
  void SelectFaceStyle(QAction* entry);
  void NormalStyleActionExecute();
  QString FaceStylePath;
  TStylePluginHost& PluginHost() { return host_; }

  // View styles.
  void FillViewStyleMenu();
  void HtmlStylePopupMenuPopup();
  void SelectViewStyle(QAction* entry);
  QString CurrentViewStyle() const;
  void StyleManagerMenuClick();
  void DownLoadNewStyleMenuClick();

  // Called after the user picked another view style.
  std::function<void()> viewStyleChanged;

  // Called once the language menu is filled with the plug-in list.
  std::function<void()> fillLanguageMenu;

 private:
  QMenu* Menu(const char* name) const;
  QAction* Action(const char* name) const;

  QWidget* window_;
  ReaderWindowLinks links_;
  TStylePluginHost host_;
  QActionGroup* pluginGroup_;
  QActionGroup* viewGroup_;
  bool pluginMenuFilled_ = false;
};
