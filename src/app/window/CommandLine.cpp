/*
 * Turns the program's arguments into a CommandLineRequest and carries it out. RunScriptedCommand
 * comes first and decides the way: import, export, help, version and errors end in the console
 * under a QCoreApplication, while an address or file goes to a running program or is left for the
 * window about to open. Two processes cooperate through a request file plus a short message, and
 * the sender has to finish the file before it sends the message. The receiver deletes the import
 * file as it reads it, and TSingleInstance's lock tells whether a program is running.
 */
#include "app/window/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTextStream>
#include <QUrl>
#include <ctime>

#include "app/dialogs/DialogTexts.h"
#include "app/platform/QtTranslations.h"
#include "app/tree/TreePane.h"
#include "app/update/UpdateGlue.h"
#include "app/window/MainForm.h"
#include "app/window/SingleInstance.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelTree.h"
#include "core/channels/ImportSummaryLabels.h"
#include "core/channels/OpmlExport.h"
#include "core/channels/OpmlMerge.h"
#include "core/desktop/HandoffFile.h"
#include "core/desktop/InstanceProtocol.h"
#include "core/desktop/LocalFeedAddress.h"
#include "core/settings/FirstLanguage.h"
#include "core/settings/Language.h"
#include "core/settings/ReasonText.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A text of section CommandLine in languageFile ("": the built-in text).
QString Words(const std::string& languageFile, const char* key, const char* builtIn) {
  return Q(CaptionIn(languageFile, "CommandLine", key, builtIn));
}

// Getting the lock means no other instance owns the channel list, so the merge goes straight into
// the file. The lock object lives to the end of the function and so spans the whole merge.
int Import(const CommandLineRequest& r, QTextStream& out, QTextStream& err, const std::string& language) {
  TSingleInstance instance;
  if (!instance.TryLock()) {
    // The running program owns the channel list: it makes the import.
    QFile request(ImportRequestPath());
    if (!request.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      err << "pelinor: "
          << Words(language, "ImportNotHandedMsg", "Pelinor 正在运行，但无法把导入交给它（%1）")
                 .arg(request.errorString())
          << "\n";
      return 1;
    }
    // The OPML file comes first, then one folder a line: /a/b.opml with --into News/Tech is
    // written as "/a/b.opml", "News", "Tech". TakeImportRequest splits on the same line breaks.
    request.write((QStringList{r.file} + r.into).join('\n').toUtf8() + '\n');
    // Closing flushes the text to disk; the receiver may open the file as soon as the message
    // arrives.
    request.close();
    if (!TSingleInstance::SendToRunning(QString::fromLatin1(ImportRequestMessage))) {
      // An undelivered request must not stay behind, or a later import message would pick it up.
      QFile::remove(ImportRequestPath());
      err << "pelinor: " << Words(language, "ImportNoAnswerMsg", "Pelinor 正在运行，但没有回应；导入没有进行") << "\n";
      return 1;
    }
    out << Words(language, "ImportHandedMsg", "Pelinor 正在运行：%1 的导入已交给它，由它显示导入结果。").arg(r.file)
        << "\n";
    // 0 here means the request was delivered, not that the import succeeded; that result appears
    // in the running program.
    return 0;
  }
  std::vector<std::string> into;
  for (const QString& f : r.into) into.push_back(f.toStdString());
  ImportSummary summary;
  std::string error;
  if (!ImportOpmlIntoFile(ChannelsFilePath(), r.file.toStdString(), into, summary, error)) {
    err << "pelinor: " << Q(ReasonText(error, language)) << "\n";
    return 1;
  }
  out << Q(summary.Text(ImportSummaryLabels(language), 0));
  return 0;
}

// Works from the stored channel list, not from the tree of a running window. Every folder is
// loaded before the nodes are collected, and a failure to load either ends the export before the
// target file is touched.
int Export(const CommandLineRequest& r, QTextStream& out, QTextStream& err, const std::string& language) {
  ChannelTree tree(ChannelsFilePath());
  std::string error;
  if (!tree.LoadChannelTree(&error) || !tree.LoadAllFolders(&error)) {
    err << "pelinor: " << Q(ReasonText(error, language)) << "\n";
    return 1;
  }
  OpmlExportHead head{RootName, Rfc822Date(std::time(nullptr)),       "",
                      "",       "Create by Torvane studio software.", SettingOr(Key::MakerSiteAddress)};
  std::vector<OpmlExportNode> nodes = ExportNodesOf(tree, tree.Root());
  if (!WriteFileAtomic(r.file.toStdString(), OpmlExportTreeText(head, nodes), &error)) {
    err << "pelinor: " << Q(ReasonText(error, language)) << "\n";
    return 1;
  }
  size_t channels = 0, folders = 0;
  // Walks the tree with a stack of its own instead of recursion. A node without an xmlUrl counts
  // as a folder, so one folder holding two channels gives 2 channels and 1 folder. The pointers
  // stay valid because nodes is not changed during the walk.
  std::vector<const OpmlExportNode*> stack;
  for (const OpmlExportNode& n : nodes) stack.push_back(&n);
  while (!stack.empty()) {
    const OpmlExportNode* n = stack.back();
    stack.pop_back();
    (n->channel.xmlUrl.empty() ? folders : channels) += 1;
    for (const OpmlExportNode& c : n->children) stack.push_back(&c);
  }
  out << Words(language, "ExportedMsg", "已把 %1 个频道（%2 个目录）导出到 %3")
             .arg(QString::number(channels), QString::number(folders), r.file)
      << "\n";
  return 0;
}

}  // namespace

QString ImportRequestPath() { return Q(AppFolder() + "data/~import.tmp"); }

namespace {
// Options Qt's application objects read themselves: taken here so that they are
// not unknown, and left in the arguments for Qt.
const char* const QtValueOptions[] = {"platform",      "platformpluginpath",
                                      "platformtheme", "plugin",
                                      "qmljsdebugger", "qwindowgeometry",
                                      "geometry",      "qwindowicon",
                                      "icon",          "qwindowtitle",
                                      "title",         "session",
                                      "style",         "stylesheet",
                                      "display",       "name",
                                      "visual",        "ncols",
                                      "cmap",          "dialogs",
                                      "fontengine"};
// These take no value, so the argument after them stays positional: "-reverse a.opml" still opens
// a.opml, whereas "-style fusion" uses up "fusion".
const char* const QtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

CommandLineRequest Failed(const QString& error) {
  CommandLineRequest r;
  r.kind = CommandLineRequest::Error;
  r.error = error;
  return r;
}

// What a positional argument asks the window to do.
CommandLineRequest OpenRequest(const QString& argument, const std::string& language) {
  CommandLineRequest r;
  const QUrl url(argument);
  const QString scheme = url.scheme().toLower();
  // A plain path has no scheme and falls through to the file checks below.
  if (scheme == "http" || scheme == "https" || scheme == "feed" || scheme == "feeds") {
    if (!HandoffAddressAllowed(argument.toStdString()))
      return Failed(Words(language, "NotWebAddressMsg", "%1 不是网址").arg(argument.left(200)));
    r.subscribe = QString::fromStdString(FeedLinkToHttp(argument.toStdString()));
    return r;
  }
  const bool fileUrl = scheme == "file";
  if (!fileUrl && argument.contains("://"))
    return Failed(Words(language, "OnlyWebAddressesMsg", "只能打开 http:、https:、feed: 和 feeds: 地址，不能打开 %1")
                      .arg(argument.left(200)));
  QFileInfo file(fileUrl ? url.toLocalFile() : argument);
  if (!file.isFile()) return Failed(Words(language, "NoSuchFileMsg", "%1：没有这个文件").arg(file.filePath()));
  if (file.suffix().compare("opml", Qt::CaseInsensitive) == 0) {
    // Has to be absolute, since the running program that may receive it can have another working
    // directory.
    r.offerImport = file.absoluteFilePath();
    return r;
  }
  // A feed saved on disk: its own web address is subscribed to.
  std::string error;
  std::string address = LocalFeedAddress(file.absoluteFilePath().toStdString(), &error);
  if (address.empty()) return Failed(Q(ReasonText(error, language)));
  r.subscribe = QString::fromStdString(address);
  return r;
}

// Adds the program's options, described in the language of the file.
void AddOptions(QCommandLineParser& parser, const std::string& language) {
  // Makes "-platform" one long option; by default the parser would read it as the run of short
  // options p, l, a and so on.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(Words(language, "Description", "Pelinor，RSS 阅读器。"));
  parser.addOption({{"h", "help"}, Words(language, "HelpOption", "显示本帮助并退出。")});
  parser.addOption({{"v", "version"}, Words(language, "VersionOption", "显示版本号并退出。")});
  const QString file = Words(language, "FileValue", "文件");
  parser.addOption({"import", Words(language, "ImportOption", "把 OPML 文件中的频道加入频道列表。"), file});
  parser.addOption({"into", Words(language, "IntoOption", "导入到哪个目录，写作 目录/子目录。"),
                    Words(language, "FolderValue", "目录")});
  parser.addOption({"export", Words(language, "ExportOption", "把频道列表导出到 OPML 文件。"), file});
  for (const char* name : QtValueOptions) {
    QCommandLineOption o(QString::fromLatin1(name), QString(), "value");
    // Accepted by the parser but left out of the --help text.
    o.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(o);
  }
  for (const char* name : QtFlagOptions) {
    QCommandLineOption o(QString::fromLatin1(name));
    o.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(o);
  }
  parser.addPositionalArgument(Words(language, "AddressArgument", "地址"),
                               Words(language, "AddressHelp",
                                     "要订阅的频道地址（http:、https:、feed:、feeds:）、频道文件，"
                                     "或者要导入的 OPML 文件。"),
                               Words(language, "AddressSyntax", "[地址|文件]"));
}

// The language file a start speaks, with Qt's own words for it (the parser's
// "Usage:", "Options:" and its errors). Needs a QCoreApplication and the
// application folder.
std::string StartLanguage() {
  const std::string file = StartLanguageFile(DesktopLanguage());
  ApplyQtTranslations(file);
  return file;
}
}  // namespace

std::string DesktopLanguage() {
  // Takes the first of the user's preferred interface languages, or the system locale's name when
  // that list is empty.
  return QLocale::system().uiLanguages().value(0, QLocale::system().name()).toStdString();
}

QString CommandLineHelpText(const std::string& languageFile) {
  // Nothing is parsed here; the parser only formats its option list.
  QCommandLineParser parser;
  AddOptions(parser, languageFile);
  return parser.helpText();
}

// Reads the arguments without printing or exiting; misuse comes back as an Error request. Help is
// tested before version, and both before the checks for conflicting options, so "--help --import a
// --export b" still shows the help.
CommandLineRequest ParseCommandLine(const QStringList& arguments, const std::string& language) {
  CommandLineRequest r;
  QCommandLineParser parser;
  AddOptions(parser, language);
  // The embedded browser's own switches follow --webEngineArgs.
  QStringList ours = arguments;
  const qsizetype browserArgs = ours.indexOf("--webEngineArgs");
  // Index 0 is the program name and -1 means the switch is absent, hence the test for more than 0.
  // With "pelinor", "a.opml", "--webEngineArgs", "--x", only the first two are parsed.
  if (browserArgs > 0) ours = ours.mid(0, browserArgs);
  // parse() only reports failure, where process() would print the error and end the program
  // itself.
  if (!parser.parse(ours)) return Failed(parser.errorText());
  if (parser.isSet("help")) {
    r.kind = CommandLineRequest::Help;
    return r;
  }
  if (parser.isSet("version")) {
    r.kind = CommandLineRequest::Version;
    r.text = QString("Pelinor %1\n").arg(QLatin1String(PELINOR_VERSION));
    return r;
  }
  const bool import = parser.isSet("import"), exportSet = parser.isSet("export");
  const QStringList positional = parser.positionalArguments();
  if (!positional.isEmpty() && (import || exportSet || parser.isSet("into")))
    return Failed(Words(language, "UnexpectedArgumentMsg", "多余的参数 %1").arg(positional.first().left(200)));
  if (positional.size() > 1) return Failed(Words(language, "OneArgumentMsg", "一次只能打开一个地址或文件"));
  // Used in two places: --into with neither command, and --into beside --export.
  const QString intoAlone = Words(language, "IntoWithoutImportMsg", "--into 只能和 --import 一起使用");
  if (!import && !exportSet) {
    if (parser.isSet("into")) return Failed(intoAlone);
    if (positional.size() == 1) return OpenRequest(positional.first(), language);
    return r;
  }
  if (import && exportSet) return Failed(Words(language, "ImportWithExportMsg", "--import 和 --export 不能同时使用"));
  r.kind = import ? CommandLineRequest::Import : CommandLineRequest::Export;
  // Resolved against the working directory of this start, because the file may be opened by the
  // running program instead.
  r.file = QFileInfo(parser.value(import ? "import" : "export")).absoluteFilePath();
  if (parser.isSet("into")) {
    if (!import) return Failed(intoAlone);
    // Empty parts are dropped and the rest trimmed, so "News// Tech/" gives "News" and "Tech".
    for (const QString& part : parser.value("into").split('/', Qt::SkipEmptyParts)) r.into << part.trimmed();
  }
  return r;
}

int RunCommandLineRequest(const CommandLineRequest& r, QTextStream& out, QTextStream& err,
                          const std::string& languageFile) {
  switch (r.kind) {
    case CommandLineRequest::Import:
      return Import(r, out, err, languageFile);
    case CommandLineRequest::Export:
      return Export(r, out, err, languageFile);
    case CommandLineRequest::Error:
      err << "pelinor: " << r.error << "\n"
          << Words(languageFile, "TryHelpMsg", "运行 “%1 --help” 可以查看用法。").arg("pelinor") << "\n";
      return 2;
    case CommandLineRequest::Help:
    case CommandLineRequest::Version:
      out << r.text;
      return 0;
    case CommandLineRequest::None:
      break;
  }
  return 0;
}

// Has to run before main() makes its application object: Qt allows one at a time, and the
// QCoreApplication made here is destroyed on return. True means the process can end with exitCode;
// false means the window's start goes on and exitCode was not set by a command.
bool RunScriptedCommand(int argc, char* argv[], int& exitCode, CommandLineRequest* startRequest) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // Read first with the built-in texts: only the kind of request counts yet.
  CommandLineRequest request = ParseCommandLine(arguments);
  if (request.kind == CommandLineRequest::None) {
    // Stored before any hand-over is tried, so that the window still has the request when this
    // returns false.
    if (startRequest) *startRequest = request;
    // An ordinary start leaves here without having made an application object.
    if (request.subscribe.isEmpty() && request.offerImport.isEmpty()) return false;
    // An address or file for a program that runs already is handed over
    // without a display of this start's own.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Pelinor");
    QCoreApplication::setOrganizationName("Torvane");
    InitAppFolder(QCoreApplication::applicationDirPath().toStdString());
    if (!InstanceFolderUsable()) return false;  // the window's start says why
    // Only a test for a running program; the object ends with this function.
    TSingleInstance probe;
    if (probe.TryLock()) return false;  // none runs: this start opens the window
    exitCode = HandStartRequestToRunning(request) ? 0 : 1;
    if (exitCode != 0)
      QTextStream(stderr) << "pelinor: "
                          << Words(StartLanguageFile(DesktopLanguage()), "NoAnswerMsg", "Pelinor 正在运行，但没有回应")
                          << "\n";
    return true;
  }
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("Pelinor");
  QCoreApplication::setOrganizationName("Torvane");
  InitAppFolder(QCoreApplication::applicationDirPath().toStdString());
  // The language file can be found only once the application and its folder are set up, which is
  // why the first parse used the built-in texts. An Error is parsed again just to get its wording
  // in this language.
  const std::string language = StartLanguage();
  // The messages in the language of the start (Qt's own among them).
  if (request.kind == CommandLineRequest::Error) request = ParseCommandLine(arguments, language);
  // ParseCommandLine sets only the kind for help, so its text is filled in here.
  if (request.kind == CommandLineRequest::Help) request.text = CommandLineHelpText(language);
  QTextStream out(stdout), err(stderr);
  exitCode = RunCommandLineRequest(request, out, err, language);
  return true;
}

namespace {
// The OPML file and folders of an import request file, which is removed.
QStringList TakeImportRequest() {
  QFile request(ImportRequestPath());
  if (!request.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(request.readAll()).split('\n', Qt::SkipEmptyParts);
  request.close();
  QFile::remove(ImportRequestPath());
  return lines;
}

bool WriteImportRequest(const QStringList& lines) {
  QFile request(ImportRequestPath());
  if (!request.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const QByteArray bytes = lines.join('\n').toUtf8() + '\n';
  // A short write counts as failure. The file is closed as the function returns, so its content is
  // complete before the caller sends the message.
  return request.write(bytes) == bytes.size();
}

// Takes the OPML file in lines[0] and the target folders in the rest, outermost first. With ask
// set, nothing is changed unless the user agrees; errors and the summary appear in the window
// rather than on the console.
void ImportInto(TVuvEzedMainForm* form, const QStringList& lines, bool ask) {
  if (lines.isEmpty() || form->IsClosing()) return;
  const QString title = QString::fromStdString(Tr("ReadMain", "ImportTitle", "导入OPML文件"));
  if (ask) {
    form->ActivateFromOutside();
    if (!ShowDialogMessage(form, MessageKind::Question, "ReadMain", "ImportOffer", "要把 %1 中的频道导入频道列表吗？",
                           title.toStdString(), lines[0]))
      return;
  }
  std::vector<std::string> into;
  // "/a/b.opml", "News", "Tech" gives the folders "News" and "Tech"; a single line leaves the
  // folder list empty.
  for (const QString& f : lines.mid(1)) into.push_back(f.toStdString());
  // Counts waiting to be written go to the file first; the tree is read
  // again from it afterwards.
  form->Updates()->SaveChannelList();
  ImportSummary summary;
  std::string error;
  if (!ImportOpmlIntoFile(ChannelsFilePath(), lines[0].toStdString(), into, summary, error)) {
    form->ShowInfoBox(title, Q(ReasonText(error)), true);
    return;
  }
  // The merge changed only the file, so the window's tree is read again, but not when no channel
  // was added.
  if (!summary.added.empty()) form->Tree().LoadChannelTree();
  form->ShowInfoBox(title, Q(summary.Text(ImportSummaryLabels(CurrentLanguageFile()), 40)));
}
}  // namespace

void WireScriptedRequests(TVuvEzedMainForm* form, TSingleInstance* instance) {
  // With form as the context object the connection ends when the form is destroyed, so the
  // captured pointer is not used after that.
  QObject::connect(instance, &TSingleInstance::MessageReceived, form, [form](const QString& message) {
    const bool ask = message == QLatin1String(OfferImportMessage);
    // Other messages arrive through the same signal and must return before the request file is
    // touched, since taking it deletes it.
    if ((!ask && message != QLatin1String(ImportRequestMessage)) || form->IsClosing()) return;
    ImportInto(form, TakeImportRequest(), ask);
  });
}

void RunStartRequest(TVuvEzedMainForm* form, const CommandLineRequest& request) {
  if (form->IsClosing()) return;
  if (!request.subscribe.isEmpty()) {
    // The same way as an address handed over from outside.
    const std::string url = request.subscribe.toStdString();
    // The signal goes out only after the file was written, because its receiver is told that the
    // file is ready.
    if (WriteHandoffFile({url, url, HandoffKindLink})) emit form->HandoffFileReady();
  } else if (!request.offerImport.isEmpty()) {
    ImportInto(form, {request.offerImport}, true);
  }
}

// Delivers an address, else an OPML file, else just the message that activates the window. False
// covers both a file that could not be written and a message that was not delivered.
bool HandStartRequestToRunning(const CommandLineRequest& request) {
  if (!request.subscribe.isEmpty()) {
    const std::string url = request.subscribe.toStdString();
    return WriteHandoffFile({url, url, HandoffKindLink}) &&
           TSingleInstance::SendToRunning(QString::fromLatin1(HandoffReadyMessage));
  }
  if (!request.offerImport.isEmpty()) {
    if (!WriteImportRequest({request.offerImport})) return false;
    if (TSingleInstance::SendToRunning(QString::fromLatin1(OfferImportMessage))) return true;
    // Nobody will fetch the request now, so it is removed as in Import.
    QFile::remove(ImportRequestPath());
    return false;
  }
  return TSingleInstance::SendToRunning(QString::fromLatin1(ActivateMessage));
}
