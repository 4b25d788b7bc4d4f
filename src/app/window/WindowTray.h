// The tray icon, its menu and minimising the window into the tray (setting
// ShowTrayType: 2 always shows the icon, 3 minimises as an ordinary window).
#pragma once

#include <QObject>
#include <QString>

class QEvent;
class QMenu;
class QSystemTrayIcon;
class TVuvEzedMainForm;

class TWindowTray : public QObject {
  Q_OBJECT
 public:
  // Builds the menu (its actions belong to the window) and the icon.
  explicit TWindowTray(TVuvEzedMainForm& form);

  QSystemTrayIcon* Icon() const { return icon_; }
  QMenu* Menu() const { return menu_; }
  bool HiddenInTray() const { return hiddenInTray_; }
  void ApplyTrayType();
  // The tray tip, cut to the 127 characters the notification area shows.
  static QString TrayTip(const QString& text);
  void SetTrayTip(const QString& text);
  // The window went minimised: into the tray, as the setting says.
  void ApplicationEvents1Minimize();
  // The icon was clicked or Restore chosen: the window comes back.
  void NewTrayIcon1LeftBtnDown();
  void MinimizeMenuClick();
  // The window's title or state changed.
  void WindowChanged(QEvent* event);
  void Hide();

 private:
  TVuvEzedMainForm& form_;
  QMenu* menu_ = nullptr;
  QSystemTrayIcon* icon_ = nullptr;
  bool hiddenInTray_ = false;
};
