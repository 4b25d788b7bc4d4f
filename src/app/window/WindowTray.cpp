/*
 * Keeps a tray icon with its menu and moves the main window into the tray and back. Minimising
 * arrives through WindowChanged or MinimizeMenuClick, and both end in ApplicationEvents1Minimize;
 * a click on the icon undoes it. hiddenInTray_ records that the window is gone from the screen,
 * which also makes a second minimise request harmless. The setting is read afresh at each
 * decision, so a change applies from the next one.
 */
#include "app/window/WindowTray.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/window/AppImages.h"
#include "app/window/MainForm.h"
#include "app/window/NamedAction.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
std::string TrayType() { return Setting(Key::ShowTrayType); }
}  // namespace

TWindowTray::TWindowTray(TVuvEzedMainForm& form) : form_(form) {
  menu_ = new QMenu(&form);
  menu_->setObjectName("TrayIconPopupMenu");
  // The names given here matter: minimising and restoring find MinimizeMenu and RestoreMenu among
  // the window's children by object name.
  auto item = [this](const char* name, const QString& caption, int picture) {
    QAction* a = MakeNamedAction(name, caption, &form_);
    a->setIcon(AppImages::ToolBarImage(picture));
    menu_->addAction(a);
    return a;
  };
  item("MinimizeMenu", U("最小化"), 22);
  // Starts hidden because the window starts outside the tray; from then on this entry and
  // MinimizeMenu swap visibility.
  item("RestoreMenu", U("还原窗口"), 21)->setVisible(false);
  menu_->addSeparator();
  item("UpdateAllMenu", U("更新所有频道"), 31);
  menu_->addSeparator();
  item("ExitMenu", U("退出"), 18);
  icon_ = new QSystemTrayIcon(AppImages::ChannelImage(AppImages::PicApp), &form);
  icon_->setObjectName("TrayIcon");
  SetTrayTip(U("Torvane工作室 --RSS阅读器"));
  icon_->setContextMenu(menu_);
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) NewTrayIcon1LeftBtnDown();
  });
}

// While the window is hidden in the tray the icon stays whatever the setting says, since it is the
// way back to the window.
void TWindowTray::ApplyTrayType() {
  if (form_.IsClosing()) return;
  std::string type = TrayType();
  if (type == "2")
    icon_->show();
  else if (!hiddenInTray_)
    icon_->hide();
}

QString TWindowTray::TrayTip(const QString& text) {
  // The notification area's tip holds 127 characters.
  constexpr int MaxTipChars = 127;
  // Counting in code points instead of UTF-16 units keeps the cut from splitting a surrogate pair.
  QList<uint> chars = text.toUcs4();
  if (chars.size() <= MaxTipChars) return text;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), MaxTipChars);
}

void TWindowTray::SetTrayTip(const QString& text) { icon_->setToolTip(TrayTip(text)); }

void TWindowTray::Hide() { icon_->hide(); }

void TWindowTray::WindowChanged(QEvent* event) {
  // The tip follows the window caption (set by the language texts).
  if (event->type() == QEvent::WindowTitleChange && !form_.windowTitle().isEmpty()) SetTrayTip(form_.windowTitle());
  if (event->type() == QEvent::WindowStateChange && form_.isMinimized() && !form_.IsClosing() && !hiddenInTray_)
    // After the state change has been handled by the window system.
    QTimer::singleShot(0, this, [this] {
      // The window may have been restored before the timer fired, so its state is tested again.
      if (form_.isMinimized()) ApplicationEvents1Minimize();
    });
}

void TWindowTray::ApplicationEvents1Minimize() {
  if (form_.IsClosing() || hiddenInTray_) return;
  if (TrayType() == "3") return;  // an ordinary minimised window
  // Without a tray the window stays minimised on the task bar.
  if (!QSystemTrayIcon::isSystemTrayAvailable() && !qEnvironmentVariableIsSet("PELINOR_ASSUME_TRAY")) return;
  // The icon appears before the window goes, so something to click is left on the screen.
  icon_->show();
  hiddenInTray_ = true;
  form_.hide();
  if (auto* a = form_.findChild<QAction*>("MinimizeMenu")) a->setVisible(false);
  if (auto* a = form_.findChild<QAction*>("RestoreMenu")) a->setVisible(true);
}

void TWindowTray::MinimizeMenuClick() {
  if (form_.IsClosing()) return;
  form_.showMinimized();
  ApplicationEvents1Minimize();
}

void TWindowTray::NewTrayIcon1LeftBtnDown() {
  if (form_.IsClosing()) return;
  hiddenInTray_ = false;
  // Only the minimised bit is cleared, so a window that was maximised comes back maximised.
  Qt::WindowStates state = form_.windowState() & ~Qt::WindowMinimized;
  form_.setWindowState(state);
  form_.show();
  form_.raise();
  form_.activateWindow();
  if (TrayType() != "2") icon_->hide();
  if (auto* a = form_.findChild<QAction*>("MinimizeMenu")) a->setVisible(true);
  if (auto* a = form_.findChild<QAction*>("RestoreMenu")) a->setVisible(false);
}
