#include "core/base/DesktopNotice.h"

#include <mutex>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"

namespace {
std::mutex g_noticeMutex;
DesktopNoticeHandler g_noticeHandler;
}  // namespace

void SetDesktopNoticeHandler(DesktopNoticeHandler handler) {
  std::lock_guard lock(g_noticeMutex);
  g_noticeHandler = std::move(handler);
}

namespace {
thread_local DesktopNoticeCollector* g_collector = nullptr;
}  // namespace

DesktopNoticeCollector::DesktopNoticeCollector() : outer_(g_collector) { g_collector = this; }
DesktopNoticeCollector::~DesktopNoticeCollector() { g_collector = outer_; }

void ShowDesktopNotice(const std::string& text) {
  if (g_collector) {
    g_collector->notices_.push_back(text);
    return;
  }
  std::string lines;
  lines.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') continue;
    if (c == '\n') {
      lines += "\r\n";
      continue;
    }
    lines += c;
  }
  lines += "\r\n";
  WriteFileAtomic(MsgFilePath(), lines);
  DesktopNoticeHandler handler;
  {
    std::lock_guard lock(g_noticeMutex);
    handler = g_noticeHandler;
  }
  if (handler) handler(text);
}
