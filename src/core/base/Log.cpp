/*
 * Keeps one process-wide sink behind a mutex, both created on first use; the sink runs with the
 * mutex held, so it must not call Log itself.
 */
#include "core/base/Log.h"

#include <mutex>

namespace {
std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}
LogSink& Sink() {
  static LogSink sink;
  return sink;
}
}  // namespace

void SetLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  Sink() = std::move(sink);
}

void Log(LogLevel level, const std::string& area, const std::string& message) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  if (Sink()) Sink()(level, area, message);
}
