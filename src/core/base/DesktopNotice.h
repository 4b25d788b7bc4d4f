// The desktop notice through which background work tells the user something
// without a message box. Core writes data/msg.dat and hands the text to whatever
// the GUI registered (the program's own popup window).
#pragma once

#include <functional>
#include <string>
#include <vector>

using DesktopNoticeHandler = std::function<void(const std::string& text)>;

// Registers the GUI's popup; an empty handler removes it.
void SetDesktopNoticeHandler(DesktopNoticeHandler handler);

// Writes text to data/msg.dat (lines ending CR LF, replacing the file) and shows
// it through the registered handler. Failures are silent: the notice is lost.
void ShowDesktopNotice(const std::string& text);

// While one lives, the notices of its thread are kept in it instead of being
// shown: work running off the GUI thread hands them over to be shown there.
class DesktopNoticeCollector {
 public:
  DesktopNoticeCollector();
  ~DesktopNoticeCollector();
  DesktopNoticeCollector(const DesktopNoticeCollector&) = delete;
  DesktopNoticeCollector& operator=(const DesktopNoticeCollector&) = delete;
  std::vector<std::string> Take() { return std::move(notices_); }

 private:
  friend void ShowDesktopNotice(const std::string& text);
  std::vector<std::string> notices_;
  DesktopNoticeCollector* outer_;
};
