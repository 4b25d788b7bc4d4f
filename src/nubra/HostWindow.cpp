/*
 * Finds the main window by its object name and queues colour-change events to it; Qt's event queue
 * owns and deletes each posted event.
 */
#include "HostWindow.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "NubraApi.h"

QWidget* HostMainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("TVuvEzedMainForm")) return w;
  return QApplication::activeWindow();
}

bool PostListColorsChanged() {
  QWidget* main = HostMainWindow();
  if (!main) return false;
  QCoreApplication::postEvent(main, new QEvent(static_cast<QEvent::Type>(ListColorsChangedEventType)));
  return true;
}
