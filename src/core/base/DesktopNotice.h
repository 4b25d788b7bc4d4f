// The hand-over file of the desktop notice through which background work tells
// the user something without a message box. Core never shows a notice itself:
// readers return what to tell in their results, the scheduler hands it to its
// desktopNotice hook, and the program shows it (and writes this file).
#pragma once

#include <string>

// Writes text to data/msg.dat (lines ending CR LF, replacing the file).
// Failures are silent: the notice is lost.
void WriteNoticeFile(const std::string& text);
