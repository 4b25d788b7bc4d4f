#include "app/platform/NubraLibrary.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <memory>

#include "core/base/Paths.h"
#include "nubra/NubraApi.h"

namespace {
NubraLibrary::Resolver& TestResolver() {
  static NubraLibrary::Resolver resolver;
  return resolver;
}
struct Held {
  std::unique_ptr<QLibrary> lib;
  int calls = 0;
  bool unloadQueued = false;
};
Held& TheHeld() {
  static Held held;
  return held;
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
  // One load for all calls that run at once: a dialog of the library runs its
  // own event loop, in which another call (an error report over the options
  // dialog) may start and end. The library is let go only once the outermost
  // call has returned and the events it left (deferred deletions of its
  // widgets) have run; never while the program is shutting down, when code of
  // the library may still be on the way out.
  Held& held = TheHeld();
  if (!held.lib) {
    QString path = LibraryPath();
    if (path.isEmpty()) return false;
    auto lib = std::make_unique<QLibrary>(path);
    if (!lib->load()) return false;
    held.lib = std::move(lib);
  }
  ++held.calls;
  fn(held.lib->resolve(name));
  --held.calls;
  if (held.calls == 0 && !held.unloadQueued && qApp && !QCoreApplication::closingDown()) {
    held.unloadQueued = true;
    QMetaObject::invokeMethod(
        qApp,
        [] {
          Held& held = TheHeld();
          held.unloadQueued = false;
          if (held.calls > 0 || !held.lib || QCoreApplication::closingDown()) return;
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          if (held.calls > 0) return;
          held.lib->unload();
          held.lib.reset();
        },
        Qt::QueuedConnection);
  }
  return true;
}

bool NubraLibrary::IsHeld() { return TheHeld().lib != nullptr; }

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
