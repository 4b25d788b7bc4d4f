#include "app/window/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <ctime>

#include "app/update/UpdateGlue.h"
#include "app/window/MainForm.h"
#include "app/window/SingleInstance.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelTree.h"
#include "core/channels/OpmlExport.h"
#include "core/channels/OpmlMerge.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string Summary(const ImportSummary& s) { return s.Text({}, 0); }

int Import(const CommandLineRequest& r, QTextStream& out, QTextStream& err) {
  TSingleInstance instance;
  if (!instance.TryLock()) {
    // The running program owns the channel list: it makes the import.
    QFile request(ImportRequestPath());
    if (!request.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      err << "pelinor: Pelinor is running, and the import could not be handed to it (" << request.errorString()
          << ")\n";
      return 1;
    }
    request.write((QStringList{r.file} + r.into).join('\n').toUtf8() + '\n');
    request.close();
    if (!TSingleInstance::SendToRunning(QString::fromLatin1(ImportRequestMessage))) {
      QFile::remove(ImportRequestPath());
      err << "pelinor: Pelinor is running but did not answer; the import was not made\n";
      return 1;
    }
    out << "Pelinor is running: the import of " << r.file << " was handed to it, which shows its summary.\n";
    return 0;
  }
  std::vector<std::string> into;
  for (const QString& f : r.into) into.push_back(f.toStdString());
  ImportSummary summary;
  std::string error;
  if (!ImportOpmlIntoFile(ChannelsFilePath(), r.file.toStdString(), into, summary, error)) {
    err << "pelinor: " << Q(error) << "\n";
    return 1;
  }
  out << Q(Summary(summary));
  return 0;
}

int Export(const CommandLineRequest& r, QTextStream& out, QTextStream& err) {
  ChannelTree tree(ChannelsFilePath());
  std::string error;
  if (!tree.LoadChannelTree(&error) || !tree.LoadAllFolders(&error)) {
    err << "pelinor: " << Q(error) << "\n";
    return 1;
  }
  OpmlExportHead head{RootName, Rfc822Date(std::time(nullptr)),       "",
                      "",       "Create by Torvane studio software.", SettingOr(Key::MakerSiteAddress)};
  std::vector<OpmlExportNode> nodes = ExportNodesOf(tree, tree.Root());
  if (!WriteFileAtomic(r.file.toStdString(), OpmlExportTreeText(head, nodes), &error)) {
    err << "pelinor: " << Q(error) << "\n";
    return 1;
  }
  size_t channels = 0, folders = 0;
  std::vector<const OpmlExportNode*> stack;
  for (const OpmlExportNode& n : nodes) stack.push_back(&n);
  while (!stack.empty()) {
    const OpmlExportNode* n = stack.back();
    stack.pop_back();
    (n->channel.xmlUrl.empty() ? folders : channels) += 1;
    for (const OpmlExportNode& c : n->children) stack.push_back(&c);
  }
  out << "Exported " << channels << " channels in " << folders << " folders to " << r.file << "\n";
  return 0;
}

}  // namespace

QString ImportRequestPath() { return Q(AppFolder() + "data/~import.tmp"); }

CommandLineRequest ParseCommandLine(const QStringList& arguments) {
  CommandLineRequest r;
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  QCommandLineOption importOption("import", "Adds the feeds of an OPML file to the channel list.", "file");
  QCommandLineOption intoOption("into", "The folder the import goes into, as Folder/Sub.", "folder");
  QCommandLineOption exportOption("export", "Writes the channel list to an OPML file.", "file");
  parser.addOptions({importOption, intoOption, exportOption});
  const bool parsed = parser.parse(arguments);
  const bool import = parsed && parser.isSet(importOption), exportSet = parsed && parser.isSet(exportOption);
  if (!parsed) {
    // Qt's own options (-platform, -style) are not ours: only a line that
    // names one of ours is judged.
    for (const QString& a : arguments.mid(1)) {
      if (a.startsWith("--import") || a.startsWith("--export") || a.startsWith("--into")) {
        r.kind = CommandLineRequest::Error;
        r.error = parser.errorText();
        return r;
      }
    }
    return r;
  }
  if (!import && !exportSet) {
    if (parser.isSet(intoOption)) {
      r.kind = CommandLineRequest::Error;
      r.error = "--into goes with --import";
    }
    return r;
  }
  if (import && exportSet) {
    r.kind = CommandLineRequest::Error;
    r.error = "--import and --export cannot be given together";
    return r;
  }
  r.kind = import ? CommandLineRequest::Import : CommandLineRequest::Export;
  r.file = QFileInfo(parser.value(import ? importOption : exportOption)).absoluteFilePath();
  if (parser.isSet(intoOption)) {
    if (!import) {
      r.kind = CommandLineRequest::Error;
      r.error = "--into goes with --import";
      return r;
    }
    for (const QString& part : parser.value(intoOption).split('/', Qt::SkipEmptyParts)) r.into << part.trimmed();
  }
  return r;
}

int RunCommandLineRequest(const CommandLineRequest& r, QTextStream& out, QTextStream& err) {
  switch (r.kind) {
    case CommandLineRequest::Import:
      return Import(r, out, err);
    case CommandLineRequest::Export:
      return Export(r, out, err);
    case CommandLineRequest::Error:
      err << "pelinor: " << r.error << "\n";
      return 2;
    case CommandLineRequest::None:
      break;
  }
  return 0;
}

bool RunScriptedCommand(int argc, char* argv[], int& exitCode) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  CommandLineRequest request = ParseCommandLine(arguments);
  if (request.kind == CommandLineRequest::None) return false;
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("Pelinor");
  QCoreApplication::setOrganizationName("Torvane");
  InitAppFolder(QCoreApplication::applicationDirPath().toStdString());
  QTextStream out(stdout), err(stderr);
  exitCode = RunCommandLineRequest(request, out, err);
  return true;
}

void WireScriptedRequests(TVuvEzedMainForm* form, TSingleInstance* instance) {
  QObject::connect(instance, &TSingleInstance::MessageReceived, form, [form](const QString& message) {
    if (message != QLatin1String(ImportRequestMessage) || form->IsClosing()) return;
    QFile request(ImportRequestPath());
    if (!request.open(QIODevice::ReadOnly)) return;
    QStringList lines = QString::fromUtf8(request.readAll()).split('\n', Qt::SkipEmptyParts);
    request.close();
    QFile::remove(ImportRequestPath());
    if (lines.isEmpty()) return;
    std::vector<std::string> into;
    for (const QString& f : lines.mid(1)) into.push_back(f.toStdString());
    // Counts waiting to be written go to the file first; the tree is read
    // again from it afterwards.
    form->Updates()->SaveChannelList();
    ImportSummary summary;
    std::string error;
    const QString title = QString::fromUtf8("导入OPML文件");
    if (!ImportOpmlIntoFile(ChannelsFilePath(), lines[0].toStdString(), into, summary, error)) {
      form->ShowInfoBox(title, Q(error), true);
      return;
    }
    if (!summary.added.empty()) form->LoadChannelTree();
    form->ShowInfoBox(title, Q(summary.Text({}, 40)));
  });
}
