// The tray icon and minimising into the tray (setting ShowTrayType).
#include <QAction>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include "app/window/MainForm.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"
#include "core/xml/XmlFile.h"

namespace {
std::string TrayType() { return Setting(Key::ShowTrayType); }
}  // namespace

void TVuvEzedMainForm::ApplyTrayType() {
  if (Closing) return;
  std::string type = TrayType();
  if (type == "2")
    TrayIcon->show();
  else if (!hiddenInTray_)
    TrayIcon->hide();
}

QString TVuvEzedMainForm::TrayTip(const QString& text) {
  // The notification area's tip holds 127 characters.
  constexpr int MaxTipChars = 127;
  QList<uint> chars = text.toUcs4();
  if (chars.size() <= MaxTipChars) return text;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), MaxTipChars);
}

void TVuvEzedMainForm::SetTrayTip(const QString& text) { TrayIcon->setToolTip(TrayTip(text)); }

void TVuvEzedMainForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // The tip follows the window caption (set by the language texts).
  if (event->type() == QEvent::WindowTitleChange && TrayIcon && !windowTitle().isEmpty()) SetTrayTip(windowTitle());
  if (event->type() == QEvent::WindowStateChange && isMinimized() && !Closing && !hiddenInTray_)
    // After the state change has been handled by the window system.
    QTimer::singleShot(0, this, [this] {
      if (isMinimized()) ApplicationEvents1Minimize();
    });
}

void TVuvEzedMainForm::ApplicationEvents1Minimize() {
  if (Closing || hiddenInTray_) return;
  if (TrayType() == "3") return;  // an ordinary minimised window
  // Without a tray the window stays minimised on the task bar.
  if (!QSystemTrayIcon::isSystemTrayAvailable() && !qEnvironmentVariableIsSet("PELINOR_ASSUME_TRAY")) return;
  TrayIcon->show();
  hiddenInTray_ = true;
  hide();
  if (auto* a = findChild<QAction*>("MinimizeMenu")) a->setVisible(false);
  if (auto* a = findChild<QAction*>("RestoreMenu")) a->setVisible(true);
}

void TVuvEzedMainForm::MinimizeMenuClick() {
  if (Closing) return;
  showMinimized();
  ApplicationEvents1Minimize();
}

void TVuvEzedMainForm::NewTrayIcon1LeftBtnDown() {
  if (Closing) return;
  hiddenInTray_ = false;
  Qt::WindowStates state = windowState() & ~Qt::WindowMinimized;
  setWindowState(state);
  show();
  raise();
  activateWindow();
  if (TrayType() != "2") TrayIcon->hide();
  if (auto* a = findChild<QAction*>("MinimizeMenu")) a->setVisible(true);
  if (auto* a = findChild<QAction*>("RestoreMenu")) a->setVisible(false);
}
