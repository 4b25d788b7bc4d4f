// Interface plug-ins: libraries in data/style/ with the C exports
// GetStyleClassName (display name into a 128-byte buffer) and StyleClassUI
// ("exp1orer", 0, mode: 1 after loading, 0 before unloading).
//
// A file that is not a library, lacks GetStyleClassName or needs symbols the
// process does not have (all are resolved at load) is skipped; one without
// StyleClassUI is loaded but never called. The dynamic loader counts the loads
// of one file, so listing the plug-ins while one is active never unloads it. A plug-in runs inside the
// program: one that crashes in its own code takes the program with it.
#pragma once

#include <QList>
#include <QString>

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
  bool Loaded() const { return handle_ != nullptr; }
  QString LoadedPath() const { return path_; }

  // The display name of the plug-in at path; empty when it is not a library,
  // lacks GetStyleClassName or gives an empty name.
  static QString GetPluginStyleName(const QString& path);
  // The plug-ins of folder ("*.so", in name order) that have a name.
  static QList<StylePluginEntry> ListPlugins(const QString& folder);

 private:
  using StyleClassUIProc = void (*)(const char*, int, int);
  void* handle_ = nullptr;
  QString path_;
  StyleClassUIProc styleClassUI_ = nullptr;
};
