// Hands a web page or feed link over to the running Pelinor, starting it when
// it is not running; Pelinor then offers to subscribe to it. The desktop runs it
// for feed:/feeds: links and RSS/Atom files (see DllRegisterServer).
//
//   pelinor-handoff URL [TITLE] [TYPE]
//
// TYPE is 0 for a page, 1 (the default) for a link. URL must be a web address
// (http:, https:, or feed:/feeds: which become them). Exit status: 0 handed
// over, 1 Pelinor did not answer, 2 wrong arguments, 3 library missing, 4 file
// not written, 5 not a web address.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QUrl>
#include <cstdio>

#include "NubraApi.h"
#include "core/desktop/HandoffFile.h"

namespace {
QStringList LibraryCandidates() {
  QString here = QCoreApplication::applicationDirPath();
  QStringList out{here + "/" + NubraLibraryName};
  // Installed: <prefix>/bin/pelinor-handoff and <prefix>/lib[/<arch>]/pelinor/libnubra.so.
  QDir lib(here + "/../lib");
  out << lib.filePath(QString("pelinor/") + NubraLibraryName);
  for (const QString& arch : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    out << lib.filePath(arch + "/pelinor/" + NubraLibraryName);
  return out;
}

// feed:/feeds: links become web addresses.
QString Address(const QString& argument) { return QString::fromStdString(FeedLinkToHttp(argument.toStdString())); }
}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments();
  if (args.size() < 2 || args[1].isEmpty() || args[1] == "--help") {
    std::fprintf(stderr, "usage: pelinor-handoff URL [TITLE] [TYPE]\n");
    return 2;
  }
  QString url = Address(args[1]);
  if (!HandoffAddressAllowed(args[1].toStdString())) {
    std::fprintf(stderr, "pelinor-handoff: only http: and https: addresses can be handed over, not %s\n",
                 url.left(200).toLocal8Bit().constData());
    return 5;
  }
  QString title = args.size() > 2 ? args[2] : url;
  QString type = args.size() > 3 ? args[3] : QString::number(HandoffKindLink);
  bool ok = false;
  type.toInt(&ok);
  if (!ok) {
    std::fprintf(stderr, "pelinor-handoff: TYPE must be a number\n");
    return 2;
  }
  for (const QString& path : LibraryCandidates()) {
    if (!QFileInfo::exists(path)) continue;
    QLibrary library(path);
    auto getHtmlInfo = reinterpret_cast<GetHtmlInfoFn>(library.resolve("GetHtmlInfo"));
    if (!getHtmlInfo) continue;
    int result = getHtmlInfo(title.toUtf8().constData(), url.toUtf8().constData(), type.toUtf8().constData());
    library.unload();
    if (result == 1) std::fprintf(stderr, "pelinor-handoff: Pelinor did not answer\n");
    if (result == 2) std::fprintf(stderr, "pelinor-handoff: the hand-off file could not be written\n");
    if (result == 3) std::fprintf(stderr, "pelinor-handoff: only http: and https: addresses can be handed over\n");
    return result == 0 ? 0 : result == 2 ? 4 : result == 3 ? 5 : 1;
  }
  std::fprintf(stderr, "pelinor-handoff: %s not found\n", NubraLibraryName);
  return 3;
}
