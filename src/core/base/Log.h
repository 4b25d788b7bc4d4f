// The program's log. Core code says what happened through Log(); the program
// installs a sink that writes the lines to its log file. Without a sink the
// lines go nowhere (tests and tools). Safe to call from any thread.
#pragma once

#include <functional>
#include <string>

enum class LogLevel { Info, Warning, Error };

// area names the part of the program ("update", "files", ...).
using LogSink = std::function<void(LogLevel level, const std::string& area, const std::string& message)>;

// Replaces the sink (an empty one drops every line). Set it before threads log.
void SetLogSink(LogSink sink);

void Log(LogLevel level, const std::string& area, const std::string& message);
inline void LogInfo(const std::string& area, const std::string& message) { Log(LogLevel::Info, area, message); }
inline void LogWarning(const std::string& area, const std::string& message) { Log(LogLevel::Warning, area, message); }
