// The program's scriptable face: "--import FILE.opml [--into Folder/Sub]" and
// "--export FILE.opml" run without a display or a window, print what they did
// and end with 0 on success, 1 with a message otherwise. An import is handed
// to a running program when there is one (it shows its own summary).
//
// ParseCommandLine is the one place the arguments are read (QCommandLineParser),
// so other options can be added beside these.
#pragma once

#include <QString>
#include <QStringList>

class QTextStream;
class TVuvEzedMainForm;
class TSingleInstance;

struct CommandLineRequest {
  enum Kind { None, Import, Export, Error } kind = None;
  QString file;      // absolute
  QStringList into;  // folder names from the top level down
  QString error;     // for Error
};

// Reads the arguments (program name first). None when neither --import nor
// --export is given: the window starts and Qt reads its own options.
CommandLineRequest ParseCommandLine(const QStringList& arguments);

// Runs an Import or Export request; no widget is made. Needs a
// QCoreApplication. Returns the exit code.
int RunCommandLineRequest(const CommandLineRequest& request, QTextStream& out, QTextStream& err);

// main()'s first step: true (with the exit code) when the arguments asked for
// a scripted command, which then ran with a QCoreApplication of its own.
bool RunScriptedCommand(int argc, char* argv[], int& exitCode);

// The running program's side of a handed-over import: the request file named
// by ImportRequestPath() is read and removed, the import made into the
// channel list and the tree read again, and the summary shown.
void WireScriptedRequests(TVuvEzedMainForm* form, TSingleInstance* instance);

// data/~import.tmp: the import a second start hands over (UTF-8 lines: the
// OPML file, then one folder name a line).
QString ImportRequestPath();
inline constexpr const char* ImportRequestMessage = "IMPORT";
