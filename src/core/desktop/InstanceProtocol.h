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

// The folder of the socket: $XDG_RUNTIME_DIR/pelinor/ (or /tmp/pelinor-<uid>/),
// created with mode 0700 when missing.
std::string InstanceFolder();
// Whether InstanceFolder() may be used: a real folder (not a link) owned by the
// user with mode 0700. Otherwise another user could hold the lock, listen in
// our place or receive hand-offs; problem then receives the reason.
bool InstanceFolderUsable(std::string* problem = nullptr);

// Full path of the socket: InstanceFolder() + "pelinor-<hash>.sock". Depends on
// AppFolder too, so two portable installs do not answer for each other.
std::string InstanceSocketPath();

// The lock every running program holds on its data folder (whatever its
// runtime folder), and the file in which it notes the socket it listens on.
std::string DataLockPath();        // data/.pelinor.lock
std::string DataSocketNotePath();  // data/.pelinor.socket
