/*
 * Keeps at most one interface plug-in loaded and calls its C exports. LoadStylePlugin unloads the
 * current one, opens the file and announces mode 1; UnloadStylePlugin announces mode 0 and closes
 * the library, as does the destructor. Reading a name uses a handle of its own and leaves the
 * active one alone.
 */
#include "app/reader/StylePluginHost.h"

#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>
#include <cstring>

namespace {

constexpr const char* HostName = "exp1orer";
using GetStyleClassNameProc = void (*)(char*);

// Loads a library with every symbol resolved now, so that one needing a symbol
// the process lacks fails here instead of crashing later; nullptr on failure.
void* OpenLibrary(const QString& path) {
  QFileInfo info(path);
  if (!info.isFile()) return nullptr;
  // A path with a slash makes dlopen take this very file instead of searching the library folders.
  return ::dlopen(QFile::encodeName(info.absoluteFilePath()).constData(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

TStylePluginHost::~TStylePluginHost() { UnloadStylePlugin(); }

bool TStylePluginHost::LoadStylePlugin(const QString& path) {
  UnloadStylePlugin();
  handle_ = OpenLibrary(path);
  // The previous plug-in is already gone by now, so a failed load leaves none active.
  if (!handle_) return false;
  path_ = path;
  styleClassUI_ = reinterpret_cast<StyleClassUIProc>(::dlsym(handle_, "StyleClassUI"));
  if (styleClassUI_) styleClassUI_(HostName, 0, 1);
  return true;
}

void TStylePluginHost::UnloadStylePlugin() {
  if (!handle_) return;
  // Must come before dlclose, after which the function's code may no longer be mapped.
  if (styleClassUI_) styleClassUI_(HostName, 0, 0);
  styleClassUI_ = nullptr;
  ::dlclose(handle_);
  handle_ = nullptr;
  path_.clear();
}

QString TStylePluginHost::GetPluginStyleName(const QString& path) {
  void* handle = OpenLibrary(path);
  if (!handle) return {};
  QString name;
  if (auto proc = reinterpret_cast<GetStyleClassNameProc>(::dlsym(handle, "GetStyleClassName"))) {
    char buffer[128];
    std::memset(buffer, 0, sizeof buffer);
    proc(buffer);
    // Ends the text even when the plug-in filled all 128 bytes. The QString holds a copy, so it
    // outlives the library.
    buffer[127] = '\0';
    name = QString::fromUtf8(buffer);
  }
  ::dlclose(handle);
  return name;
}

QList<StylePluginEntry> TStylePluginHost::ListPlugins(const QString& folder) {
  QList<StylePluginEntry> list;
  QDir dir(folder);
  for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.so")}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
    QString name = GetPluginStyleName(f.absoluteFilePath());
    if (!name.isEmpty()) list.append({QDir(folder).filePath(f.fileName()), name});
  }
  return list;
}
