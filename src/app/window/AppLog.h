// The program's log file. The program's own Qt logging categories (pelinor.*),
// every warning Qt reports and the core's Log() lines are written one a line,
// with the time, the level and the area, to LogFilePath(). The file is rotated
// when it grows past MaxLogBytes: pelinor.log -> pelinor.log.1 -> .2 -> .3.
#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)
Q_DECLARE_LOGGING_CATEGORY(lcFiles)

inline constexpr qint64 MaxLogBytes = 1024 * 1024;
inline constexpr int KeptLogFiles = 3;

// Starts writing the log to file (LogFilePath() when empty), creating its folder
// (mode 0700). Messages still reach the previous handler (standard error) as
// before. False when the file cannot be opened; the program runs on without.
bool InstallAppLog(const QString& file = QString());
// Stops writing the log and restores the previous handlers.
void RemoveAppLog();
