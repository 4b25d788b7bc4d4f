// Hands a web page or feed link over to the running Pelinor, starting it when
// it is not running; Pelinor then offers to subscribe to it. The desktop runs it
// for feed:/feeds: links and RSS/Atom files (see DllRegisterServer).
//
//   pelinor-handoff URL [TITLE] [TYPE]
//
// TYPE is 0 for a page, 1 (the default) for a link. URL must be a web address
// (http:, https:, or feed:/feeds: which become them), or a feed file on disk
// (a path or file: address), whose own web address is handed over. Exit
// status: 0 handed over, 1 Pelinor did not answer, 2 wrong arguments, 3 library
// missing, 4 file not written, 5 not a web address.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QUrl>
#include <cstdio>

#include "NubraApi.h"
#include "core/base/Paths.h"
#include "core/desktop/HandoffFile.h"
#include "core/desktop/LocalFeedAddress.h"
#include "core/settings/FirstLanguage.h"
#include "core/settings/Language.h"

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

// The language file of the help: the user's choice, or on a first start the desktop's.
std::string HelpLanguageFile() {
  return StartLanguageFile(QLocale::system().uiLanguages().value(0, QLocale::system().name()).toStdString());
}

QString HelpText(const char* key, const char* builtIn) {
  std::string caption = builtIn, hint;
  LookupText(HelpLanguageFile(), "CommandLine", key, hint, caption);
  return QString::fromStdString(caption);
}

// Qt's own words of the help ("Usage:", "Options:") for the Chinese file, when
// Qt's translations are installed.
void LoadQtTranslations(QTranslator& translator) {
  const QString name = QFileInfo(QString::fromStdString(HelpLanguageFile())).fileName();
  if (name.compare(QString::fromLatin1(DefaultLanguageName), Qt::CaseInsensitive) != 0) return;
  if (translator.load("qtbase_zh_CN", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&translator);
}

// feed:/feeds: links become web addresses.
QString Address(const QString& argument) { return QString::fromStdString(FeedLinkToHttp(argument.toStdString())); }
}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("pelinor-handoff");
  QCoreApplication::setApplicationVersion(QString::fromLatin1(PELINOR_VERSION));
  QCommandLineParser parser;
  QCommandLineOption help(QStringList{"h", "help"});
  QCommandLineOption version(QStringList{"v", "version"});
  parser.addOption(help);
  parser.addOption(version);
  if (!parser.parse(QCoreApplication::arguments())) {
    std::fprintf(stderr, "pelinor-handoff: %s\nTry 'pelinor-handoff --help'.\n", qPrintable(parser.errorText()));
    return 2;
  }
  if (parser.isSet(help)) {
    // Described only now: the texts come from the language file of the data folder.
    InitAppFolder(QCoreApplication::applicationDirPath().toStdString());
    QTranslator translator;
    LoadQtTranslations(translator);
    QCommandLineParser described;
    described.setApplicationDescription(
        HelpText("HandoffDescription", "把网页或频道链接交给正在运行的 Pelinor（需要时先启动它），由它提议订阅。"));
    described.addOption({{"h", "help"}, HelpText("HelpOption", "显示本帮助并退出。")});
    described.addOption({{"v", "version"}, HelpText("VersionOption", "显示版本号并退出。")});
    described.addPositionalArgument(
        "URL", HelpText("HandoffUrlHelp", "http:、https:、feed: 或 feeds: 地址，或者磁盘上的频道文件。"));
    described.addPositionalArgument("TITLE", HelpText("HandoffTitleHelp", "页面标题（默认为地址）。"), "[TITLE]");
    described.addPositionalArgument("TYPE", HelpText("HandoffTypeHelp", "0 表示网页，1（默认）表示链接。"), "[TYPE]");
    std::fputs(described.helpText().toUtf8().constData(), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("pelinor-handoff %s\n", PELINOR_VERSION);
    return 0;
  }
  QStringList args = parser.positionalArguments();
  if (args.isEmpty() || args[0].isEmpty() || args.size() > 3) {
    std::fprintf(stderr, "usage: pelinor-handoff URL [TITLE] [TYPE]\n");
    return 2;
  }
  // A feed file opened from the file manager: its own web address is subscribed to.
  QUrl asUrl(args[0]);
  const bool fileUrl = asUrl.isLocalFile();
  if (fileUrl || (!args[0].contains(':') && QFileInfo::exists(args[0]))) {
    const QString path = fileUrl ? asUrl.toLocalFile() : args[0];
    std::string error;
    std::string address = LocalFeedAddress(path.toStdString(), &error);
    if (address.empty()) {
      std::fprintf(stderr, "pelinor-handoff: %s\n", error.c_str());
      return 5;
    }
    if (args.size() < 2) args << QString::fromStdString(address);
    args[0] = QString::fromStdString(address);
  }
  QString url = Address(args[0]);
  if (!HandoffAddressAllowed(args[0].toStdString())) {
    std::fprintf(stderr, "pelinor-handoff: only http: and https: addresses can be handed over, not %s\n",
                 url.left(200).toLocal8Bit().constData());
    return 5;
  }
  QString title = args.size() > 1 ? args[1] : url;
  QString type = args.size() > 2 ? args[2] : QString::number(HandoffKindLink);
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
