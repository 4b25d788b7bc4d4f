// The two ways a file the dialogs write can fail them, for tests that check a
// dialog reports the failure and keeps the file: the file is not well-formed,
// or the temporary file of its save cannot be made.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QtTest>
#include <string>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"

enum class FileFault { Malformed, SaveBlocked };

// Puts file in the fault's state: malformed bytes, or good (written by
// writeGood) with a folder where the save's temporary file would go. False
// when that could not be done.
template <typename WriteGood>
bool MakeFileFault(FileFault fault, const std::string& file, const std::string& malformed, WriteGood writeGood) {
  if (fault == FileFault::Malformed) return WriteFileAtomic(file, malformed);
  return writeGood() && MakeFolders(file + TempFileSuffix());
}

// The program logs a warning that starts with the file's path: expected, so the
// test's output stays clean.
inline void ExpectFileWarning(const std::string& file) {
  QTest::ignoreMessage(QtWarningMsg,
                       QRegularExpression("^" + QRegularExpression::escape(QString::fromStdString(file))));
}
