// Interface plug-ins: libraries in data/style/ with the C exports
// GetStyleClassName (display name into a 128-byte buffer) and StyleClassUI
// ("exp1orer", 0, mode: 1 after loading, 0 before unloading).
//
// A file that is not a library, or lacks GetStyleClassName, is skipped; one
// without StyleClassUI is loaded but never called. A plug-in runs inside the
// program: one that crashes in its own code takes the program with it.
#pragma once

#include <QLibrary>
#include <QList>
#include <QString>
#include <memory>

struct StylePluginEntry {
  QString path;
  QString name;
};

class TStylePluginHost {
 public:
  TStylePluginHost() = default;
  ~TStylePluginHost();
  TStylePluginHost(const TStylePluginHost&) = delete;
  TStylePluginHost& operator=(const TStylePluginHost&) = delete;

  // Loads the plug-in at path (after unloading the current one) and makes it
  // the active interface. False when the file cannot be loaded as a library.
  bool LoadStylePlugin(const QString& path);
  // Tells the loaded plug-in it goes, and unloads it.
  void UnloadStylePlugin();
  bool Loaded() const { return library_ != nullptr; }
  QString LoadedPath() const;

  // The display name of the plug-in at path; empty when it is not a library,
  // lacks GetStyleClassName or gives an empty name.
  static QString GetPluginStyleName(const QString& path);
  // The plug-ins of folder ("*.so", in name order) that have a name.
  static QList<StylePluginEntry> ListPlugins(const QString& folder);

 private:
  using StyleClassUIProc = void (*)(const char*, int, int);
  std::unique_ptr<QLibrary> library_;
  StyleClassUIProc styleClassUI_ = nullptr;
};
