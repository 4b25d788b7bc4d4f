// The per-user local socket owned by the running program. A second start connects
// and asks the first window to come to the front; the hand-off tool announces
// that data/~tmp.tmp is ready. Each message is one line of text.
#pragma once

#include <string>

// Message codes kept from the program's window messages.
enum WindowMessage : int {
  READER_STATE_CHANGED = 6573,
  NOTICE_MARK = 6576,
  LIST_COLORS_CHANGED = 6578,
  READER_DROP_TEXT = 6580,
  HANDOFF_FILE_READY = 6581,
};

inline constexpr const char* ActivateMessage = "ACTIVATE";
inline constexpr const char* HandoffReadyMessage = "6581";  // HANDOFF_FILE_READY

// Full path of the socket: $XDG_RUNTIME_DIR/pelinor/ (or /tmp/pelinor-<uid>/),
// a folder created with mode 0700, + "pelinor.sock". Depends on AppFolder too, so
// two portable installs do not answer for each other.
std::string InstanceSocketPath();
