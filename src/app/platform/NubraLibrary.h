// Calls into libnubra.so. A call loads the library, resolves one export by
// name and calls it; the library is let go from the event loop once no call is
// running (a dialog of the library may run while another call comes in), and
// not at all while the program shuts down.
#pragma once

#include <QFunctionPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class ChannelTree;

class NubraLibrary {
 public:
  // Where the library is looked for, in order: beside the program, then the
  // installed library folders.
  static QStringList Candidates();
  // The first candidate that exists, or "" when none does.
  static QString LibraryPath();

  // DllRegisterServer; false when the library cannot be loaded (a missing
  // export is not an error).
  static bool RegisterCompanionServer();
  // ShowError; false when the library cannot be loaded (the text is then kept by
  // the caller for the next report).
  static bool ShowError(const std::string& text);
  static void SetProxy();
  // 1 when confirmed and written, 2 otherwise (also when the library or the
  // export is missing).
  static int ShowOptionForm();
  static int ShowImportOpmlForm();
  static void ExportChannelToOPML(ChannelTree* tree, int scope);

  // Whether the library is loaded now (a call runs, or its unloading waits for
  // the event loop).
  static bool IsHeld();

  // Test seam: when set, exports are looked up here instead of in the library
  // file (returning nullptr for a missing export). Empty: the real library.
  using Resolver = std::function<QFunctionPointer(const char* name)>;
  static void SetResolverForTesting(Resolver resolver);
  // Test seam: replaces the search folders (empty list: the defaults).
  static void SetSearchFoldersForTesting(const QStringList& folders);

 private:
  // Loads, resolves and calls fn with the export; returns false when the library
  // could not be loaded. fn receives nullptr for a missing export.
  static bool WithExport(const char* name, const std::function<void(QFunctionPointer)>& fn);
};
