#include "app/window/OutsideMessages.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include "nubra/NubraApi.h"

TOutsideMessages::TOutsideMessages(QWidget* mainWindow, std::function<void()> listColorsChanged)
    : QObject(mainWindow), mainWindow_(mainWindow), listColorsChanged_(std::move(listColorsChanged)) {
  mainWindow_->installEventFilter(this);
}

void TOutsideMessages::WatchTabStrip(QTabWidget* tabs, std::function<void()> closeActive) {
  strips_.push_back({tabs, std::move(closeActive)});
  tabs->installEventFilter(this);
  tabs->tabBar()->installEventFilter(this);
}

bool TOutsideMessages::eventFilter(QObject* watched, QEvent* event) {
  if (Closing) return QObject::eventFilter(watched, event);
  if (watched == mainWindow_ && event->type() == static_cast<QEvent::Type>(ListColorsChangedEventType)) {
    if (listColorsChanged_) listColorsChanged_();
    return true;
  }
  if (event->type() == QEvent::MouseButtonDblClick) {
    for (const Strip& s : strips_) {
      // Only the strip itself: the tab widget's own area outside its pages, or its tab bar.
      if (watched != s.tabs && watched != s.tabs->tabBar()) continue;
      // A double click a page did not take propagates to the tab widget: not the strip.
      QWidget* pages = s.tabs->currentWidget() ? s.tabs->currentWidget()->parentWidget() : nullptr;
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (watched == s.tabs && pages && pages->geometry().contains(mouse->position().toPoint())) return false;
      if (s.closeActive) s.closeActive();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
