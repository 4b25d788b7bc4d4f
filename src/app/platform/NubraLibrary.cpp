#include "app/platform/NubraLibrary.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include "core/base/Paths.h"
#include "nubra/NubraApi.h"

namespace {
NubraLibrary::Resolver& TestResolver() {
  static NubraLibrary::Resolver resolver;
  return resolver;
}
QStringList& TestFolders() {
  static QStringList folders;
  return folders;
}
}  // namespace

void NubraLibrary::SetResolverForTesting(Resolver resolver) { TestResolver() = std::move(resolver); }
void NubraLibrary::SetSearchFoldersForTesting(const QStringList& folders) { TestFolders() = folders; }

QStringList NubraLibrary::Candidates() {
  QStringList folders = TestFolders();
  if (folders.isEmpty()) {
    QString program = QString::fromStdString(ProgramFolder());
    folders << program;
    // Installed layouts: <prefix>/bin/pelinor with the library in <prefix>/<libdir>/pelinor/.
    for (const char* libdir :
         {"../lib/pelinor", "../lib64/pelinor", "../lib/x86_64-linux-gnu/pelinor", "../lib/aarch64-linux-gnu/pelinor"})
      folders << QDir::cleanPath(program + "/" + QString::fromLatin1(libdir));
  }
  QStringList out;
  for (const QString& f : folders) out << QDir(f).filePath(QString::fromLatin1(NubraLibraryName));
  return out;
}

QString NubraLibrary::LibraryPath() {
  for (const QString& path : Candidates())
    if (QFileInfo(path).isFile()) return path;
  return {};
}

bool NubraLibrary::WithExport(const char* name, const std::function<void(QFunctionPointer)>& fn) {
  if (TestResolver()) {
    fn(TestResolver()(name));
    return true;
  }
  QString path = LibraryPath();
  if (path.isEmpty()) return false;
  QLibrary lib(path);
  if (!lib.load()) return false;
  fn(lib.resolve(name));
  lib.unload();
  return true;
}

bool NubraLibrary::RegisterCompanionServer() {
  return WithExport("DllRegisterServer", [](QFunctionPointer f) {
    if (f) reinterpret_cast<DllRegisterServerFn>(f)();
  });
}

bool NubraLibrary::ShowError(const std::string& text) {
  return WithExport("ShowError", [&](QFunctionPointer f) {
    if (f) reinterpret_cast<ShowErrorFn>(f)(qApp, text.c_str());
  });
}

void NubraLibrary::SetProxy() {
  WithExport("SetProxy", [](QFunctionPointer f) {
    if (f) reinterpret_cast<SetProxyFn>(f)(qApp);
  });
}

int NubraLibrary::ShowOptionForm() {
  int result = 2;
  WithExport("ShowOptionForm", [&](QFunctionPointer f) {
    if (f) result = reinterpret_cast<ShowOptionFormFn>(f)(qApp);
  });
  return result;
}

int NubraLibrary::ShowImportOpmlForm() {
  int result = 2;
  WithExport("ShowImportOpmlForm", [&](QFunctionPointer f) {
    if (f) result = reinterpret_cast<ShowImportOpmlFormFn>(f)(qApp);
  });
  return result;
}

void NubraLibrary::ExportChannelToOPML(ChannelTree* tree, int scope) {
  WithExport("ExportChannelToOPML", [&](QFunctionPointer f) {
    if (f) reinterpret_cast<ExportChannelToOPMLFn>(f)(qApp, tree, scope);
  });
}
