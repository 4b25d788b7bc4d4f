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
#include "core/settings/ReasonText.h"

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

// The language file of what the tool prints: the user's choice, or on a first
// start the desktop's. Needs the application folder.
std::string HelpLanguageFile() {
  return StartLanguageFile(QLocale::system().uiLanguages().value(0, QLocale::system().name()).toStdString());
}

// A text of section CommandLine in the start's language.
QString Words(const char* key, const char* builtIn) {
  return QString::fromStdString(CaptionIn(HelpLanguageFile(), "CommandLine", key, builtIn));
}

// Prints "pelinor-handoff: " and the message, as the locale encodes it.
void Fail(const QString& message) { std::fprintf(stderr, "pelinor-handoff: %s\n", message.toLocal8Bit().constData()); }

// Qt's own words ("Usage:", "Options:", the parser's errors) for the Chinese
// file, when Qt's translations are installed.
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
  // The texts come from the language file of the data folder.
  InitAppFolder(QCoreApplication::applicationDirPath().toStdString());
  QTranslator translator;
  LoadQtTranslations(translator);
  QCommandLineParser parser;
  QCommandLineOption help(QStringList{"h", "help"});
  QCommandLineOption version(QStringList{"v", "version"});
  parser.addOption(help);
  parser.addOption(version);
  if (!parser.parse(QCoreApplication::arguments())) {
    Fail(parser.errorText() + "\n" + Words("TryHelpMsg", "运行 “%1 --help” 可以查看用法。").arg("pelinor-handoff"));
    return 2;
  }
  if (parser.isSet(help)) {
    QCommandLineParser described;
    described.setApplicationDescription(
        Words("HandoffDescription", "把网页或频道链接交给正在运行的 Pelinor（需要时先启动它），由它提议订阅。"));
    described.addOption({{"h", "help"}, Words("HelpOption", "显示本帮助并退出。")});
    described.addOption({{"v", "version"}, Words("VersionOption", "显示版本号并退出。")});
    described.addPositionalArgument(
        "URL", Words("HandoffUrlHelp", "http:、https:、feed: 或 feeds: 地址，或者磁盘上的频道文件。"));
    described.addPositionalArgument("TITLE", Words("HandoffTitleHelp", "页面标题（默认为地址）。"), "[TITLE]");
    described.addPositionalArgument("TYPE", Words("HandoffTypeHelp", "0 表示网页，1（默认）表示链接。"), "[TYPE]");
    std::fputs(described.helpText().toUtf8().constData(), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("pelinor-handoff %s\n", PELINOR_VERSION);
    return 0;
  }
  QStringList args = parser.positionalArguments();
  if (args.isEmpty() || args[0].isEmpty() || args.size() > 3) {
    Fail(Words("HandoffUsageMsg", "用法：%1 URL [TITLE] [TYPE]").arg("pelinor-handoff"));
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
      Fail(QString::fromStdString(ReasonText(error, HelpLanguageFile())));
      return 5;
    }
    if (args.size() < 2) args << QString::fromStdString(address);
    args[0] = QString::fromStdString(address);
  }
  QString url = Address(args[0]);
  if (!HandoffAddressAllowed(args[0].toStdString())) {
    Fail(Words("HandoffNotWebMsg", "只能交出 http: 和 https: 地址，不能交出 %1").arg(url.left(200)));
    return 5;
  }
  QString title = args.size() > 1 ? args[1] : url;
  QString type = args.size() > 2 ? args[2] : QString::number(HandoffKindLink);
  bool ok = false;
  type.toInt(&ok);
  if (!ok) {
    Fail(Words("HandoffTypeMsg", "TYPE 必须是数字"));
    return 2;
  }
  for (const QString& path : LibraryCandidates()) {
    if (!QFileInfo::exists(path)) continue;
    QLibrary library(path);
    auto getHtmlInfo = reinterpret_cast<GetHtmlInfoFn>(library.resolve("GetHtmlInfo"));
    if (!getHtmlInfo) continue;
    int result = getHtmlInfo(title.toUtf8().constData(), url.toUtf8().constData(), type.toUtf8().constData());
    library.unload();
    if (result == 1) Fail(Words("HandoffNoAnswerMsg", "Pelinor 没有回应"));
    if (result == 2) Fail(Words("HandoffNotWrittenMsg", "无法写入交接文件"));
    if (result == 3) Fail(Words("HandoffOnlyWebMsg", "只能交出 http: 和 https: 地址"));
    return result == 0 ? 0 : result == 2 ? 4 : result == 3 ? 5 : 1;
  }
  Fail(Words("HandoffNoLibraryMsg", "找不到 %1").arg(QString::fromLatin1(NubraLibraryName)));
  return 3;
}
