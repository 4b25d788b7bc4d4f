// Messages that reach the main window from outside its own controls: the
// options dialog's LIST_COLORS_CHANGED (a posted event, see NubraApi.h), and
// the application-wide mouse rule that a double click on a tab strip (not on a
// tab's contents) closes the strip's active tab.
#pragma once

#include <QObject>
#include <functional>

class QTabWidget;
class QWidget;

class TOutsideMessages : public QObject {
  Q_OBJECT
 public:
  // Watches mainWindow (which must be named "TVuvEzedMainForm" for the library
  // to find it) for LIST_COLORS_CHANGED.
  TOutsideMessages(QWidget* mainWindow, std::function<void()> listColorsChanged);

  // A double click on tabs' strip (its tab bar or the empty part of the strip)
  // runs closeActive; clicks inside the pages are left alone.
  void WatchTabStrip(QTabWidget* tabs, std::function<void()> closeActive);

  // While set, every message is ignored (the window is closing).
  bool Closing = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* mainWindow_;
  std::function<void()> listColorsChanged_;
  struct Strip {
    QTabWidget* tabs;
    std::function<void()> closeActive;
  };
  QList<Strip> strips_;
};
