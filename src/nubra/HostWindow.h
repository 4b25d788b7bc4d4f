// The program's main window as seen from the library's dialogs.
#pragma once

class QWidget;

// The top-level widget named "TVuvEzedMainForm", else the active window (may be
// null, e.g. in pelinor-handoff).
QWidget* HostMainWindow();

// Posts LIST_COLORS_CHANGED to the main window (an event of type
// ListColorsChangedEventType); false when there is no main window.
bool PostListColorsChanged();
