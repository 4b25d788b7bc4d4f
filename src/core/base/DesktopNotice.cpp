/*
 * Rewrites notice text with CR LF line ends, adds a final one, and writes it atomically, ignoring
 * the result.
 */
#include "core/base/DesktopNotice.h"

#include "core/base/FileIo.h"
#include "core/base/Paths.h"

void WriteNoticeFile(const std::string& text) {
  std::string lines;
  lines.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines += "\r\n";
      continue;
    }
    lines += c;
  }
  lines += "\r\n";
  (void)WriteFileAtomic(MsgFilePath(), lines);
}
