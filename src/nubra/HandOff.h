// Hands a page or link to the running program: the running test, starting the
// program when it is not running, the hand-off file and the HANDOFF_FILE_READY
// message over the program's local socket.
#pragma once

#include <QString>

#include "core/desktop/HandoffFile.h"

enum class HandoffResult {
  Delivered = 0,   // file written and message sent
  NotRunning = 1,  // the program did not answer (not started, or too slow)
  FileFailed = 2,  // the hand-off file could not be written; nothing was sent
  Refused = 3,     // not a web address (after feed:/feeds: became http:/https:); nothing was done
};

struct HandoffOptions {
  int attempts = 20;  // running tests after starting the program
  int waitMs = 500;   // between two tests
  QString program;    // the program to start; "" = "pelinor" beside the library
};

// True when the program answers on its socket; it is then asked to come to the
// front.
bool ActivateRunningProgram();

// The whole hand-off.
HandoffResult HandOverToProgram(const HandoffRecord& record, const HandoffOptions& options = {});
