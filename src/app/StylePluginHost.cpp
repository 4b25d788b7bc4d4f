/*
 * Keeps at most one style plug-in loaded, telling it when it comes and goes, and reads the display
 * names of plug-in files by loading each one briefly. Loading a plug-in first unloads the previous
 * one, and the destructor unloads the last.
 */
#include "StylePluginHost.h"

#include <QDir>
#include <QFileInfo>
#include <cstring>

namespace {
constexpr const char* HostName = "exp1orer";
using GetStyleClassNameProc = void (*)(char*);
}  // namespace

TStylePluginHost::~TStylePluginHost() { UnloadStylePlugin(); }

QString TStylePluginHost::LoadedPath() const { return library_ ? library_->fileName() : QString(); }

bool TStylePluginHost::LoadStylePlugin(const QString& path) {
  // Runs before path is checked, so a failed load leaves no plug-in active.
  UnloadStylePlugin();
  auto lib = std::make_unique<QLibrary>(QFileInfo(path).absoluteFilePath());
  if (!QFileInfo(path).isFile() || !lib->load()) return false;
  library_ = std::move(lib);
  styleClassUI_ = reinterpret_cast<StyleClassUIProc>(library_->resolve("StyleClassUI"));
  if (styleClassUI_) styleClassUI_(HostName, 0, 1);
  return true;
}

void TStylePluginHost::UnloadStylePlugin() {
  if (!library_) return;
  // This call must precede unload, after which the pointer may lead into code that is no longer
  // mapped.
  if (styleClassUI_) styleClassUI_(HostName, 0, 0);
  styleClassUI_ = nullptr;
  library_->unload();
  library_.reset();
}

QString TStylePluginHost::GetPluginStyleName(const QString& path) {
  if (!QFileInfo(path).isFile()) return {};
  QLibrary lib(QFileInfo(path).absoluteFilePath());
  if (!lib.load()) return {};
  QString name;
  if (auto proc = reinterpret_cast<GetStyleClassNameProc>(lib.resolve("GetStyleClassName"))) {
    char buffer[128];
    std::memset(buffer, 0, sizeof buffer);
    proc(buffer);
    // Ends the text even if the plug-in filled all 128 bytes.
    buffer[127] = '\0';
    name = QString::fromUtf8(buffer);
  }
  lib.unload();
  return name;
}

QList<StylePluginEntry> TStylePluginHost::ListPlugins(const QString& folder) {
  QList<StylePluginEntry> list;
  QDir dir(folder);
  for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.so")}, QDir::Files, QDir::Name)) {
    QString name = GetPluginStyleName(f.absoluteFilePath());
    if (!name.isEmpty()) list.append({QDir(folder).filePath(f.fileName()), name});
  }
  return list;
}
