// The program's scriptable face: "--import FILE.opml [--into Folder/Sub]" and
// "--export FILE.opml" run without a display or a window, print what they did
// and end with 0 on success, 1 with a message otherwise. An import is handed
// to a running program when there is one (it shows its own summary).
// "--help" and "--version" print and end with 0, an unknown option or
// argument ends with 2, all without a display. "pelinor ADDRESS" (http:,
// https:, feed:, feeds:) opens the subscription wizard with it and
// "pelinor FILE.opml" offers to import the file, in the running program when
// there is one.
//
// ParseCommandLine is the one place the arguments are read (QCommandLineParser),
// so other options can be added beside these.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

class QTextStream;
class TVuvEzedMainForm;
class TSingleInstance;

struct CommandLineRequest {
  enum Kind { None, Import, Export, Error, Help, Version } kind = None;
  QString file;      // absolute
  QStringList into;  // folder names from the top level down
  QString error;     // for Error
  QString text;      // for Help and Version: what is printed
  // For None: what the window does once it shows (at most one of them).
  QString subscribe;    // a web address for the subscription wizard
  QString offerImport;  // an OPML file (absolute) offered for import
};

// The desktop's language as a locale name ("zh-CN", "en-US").
std::string DesktopLanguage();

// The texts below come from section CommandLine of a language file, the one a
// start speaks (StartLanguageFile: the user's choice, or on a first start the
// desktop's); "" gives the built-in texts.

// What --help prints.
QString CommandLineHelpText(const std::string& languageFile);

// Reads the arguments (program name first). None when the window is to start
// (Qt's own options such as -platform or -style are left to Qt); an Error's
// text is in the language of languageFile.
CommandLineRequest ParseCommandLine(const QStringList& arguments, const std::string& languageFile = {});

// Runs an Import or Export request, or prints an Error, the help or the
// version; no widget is made. Needs a QCoreApplication and the application
// folder. Returns the exit code.
int RunCommandLineRequest(const CommandLineRequest& request, QTextStream& out, QTextStream& err,
                          const std::string& languageFile);

// main()'s first step: true (with the exit code) when the arguments asked for
// a scripted command, which then ran with a QCoreApplication of its own;
// otherwise startRequest receives what the window is to do.
bool RunScriptedCommand(int argc, char* argv[], int& exitCode, CommandLineRequest* startRequest = nullptr);

// The running program's side of a handed-over import: the request file named
// by ImportRequestPath() is read and removed, the import made into the
// channel list and the tree read again, and the summary shown.
void WireScriptedRequests(TVuvEzedMainForm* form, TSingleInstance* instance);

// data/~import.tmp: the import a second start hands over (UTF-8 lines: the
// OPML file, then one folder name a line).
QString ImportRequestPath();
inline constexpr const char* ImportRequestMessage = "IMPORT";
// The same file, but the running program asks before it imports.
inline constexpr const char* OfferImportMessage = "OFFER-IMPORT";

// What a start of the window was asked to do (request.subscribe or
// request.offerImport), done by the window once it shows...
void RunStartRequest(TVuvEzedMainForm* form, const CommandLineRequest& request);
// ...or handed to the running program. True when it was delivered.
bool HandStartRequestToRunning(const CommandLineRequest& request);
