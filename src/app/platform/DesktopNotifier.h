// The program's notices on the desktop: sent to the desktop's notification
// service (org.freedesktop.Notifications on the session bus) with the
// program's name and icon when one runs; otherwise shown in the program's own
// popup, one at a time. Nothing goes to the bus while
// PELINOR_NO_DESKTOP_SERVICES is set (the tests), unless a test asks for it.
#pragma once

#include <QString>

class TDesktopNotifier {
 public:
  // Writes text to the hand-over file (data/msg.dat) and shows it; true when
  // the desktop's service took it, false when the own popup shows it.
  static bool Show(const QString& text);
  // Lets the bus be used even while PELINOR_NO_DESKTOP_SERVICES is set.
  static void AllowBusForTesting(bool allow);
};
