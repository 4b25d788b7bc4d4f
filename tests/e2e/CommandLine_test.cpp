// The built program's scriptable import and export: no display, no window,
// a summary on standard output and an exit code; an import handed to the
// program that is running.
#include "app/window/CommandLine.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "../app/AppTestSupport.h"
#include "RunningProgram.h"
#include "app/dialogs/DialogTexts.h"
#include "app/dialogs/NewChannelFrm.h"
#include "app/platform/NubraLibrary.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/window/MainForm.h"
#include "app/window/ProgramWiring.h"
#include "app/window/SingleInstance.h"
#include "core/base/Paths.h"
#include "core/channels/OpmlMerge.h"
#include "core/settings/SettingsKeys.h"
#include "core/xml/XmlFile.h"

using namespace apptest;
using namespace e2etest;

namespace {

// The code stays -1 when the program did not start, ran out of time or crashed. No test expects
// -1, so such a run fails whichever exit code a case asks for, 0, 1 or 2.
struct Run {
  int code = -1;
  QString out, err;
};

// Runs the built program with no display at all; the event loop keeps running
// meanwhile (a running window of this test may have to answer it).
Run RunProgram(const QStringList& args) {
  QProcess p;
  // The child inherits the environment as it is at this call, so a DesktopLocale has to exist
  // before RunProgram is called. The three variables are taken out so that neither the desktop nor
  // a Qt platform chosen for this test reaches the child.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  p.setProcessEnvironment(env);
  p.start(QString(PELINOR_BIN_DIR) + "/pelinor", args);
  Run r;
  if (!p.waitForStarted(10000)) return r;
  // Polled through WaitFor and not waitForFinished, which would block this thread: in the tests
  // with a running window the child talks to this very process, and would wait for an answer that
  // could not come.
  if (!WaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000)) {
    // After a minute the child is ended and reaped before p goes out of scope. Its output is not
    // read, so the caller gets -1 with both texts empty.
    p.kill();
    p.waitForFinished();
    return r;
  }
  // The exit code of a crashed process has no meaning, hence the check of the exit status first.
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// "Folder/Sub/|text|xmlUrl" for every channel of a list file.
QStringList ListChannels(const std::string& file) {
  pugi::xml_document doc;
  std::string enc, err;
  LoadXmlFile(file, doc, enc, err);
  QStringList out;
  // A std::function, since the lambda calls itself. The folder path is passed by value, so what
  // one folder appends does not reach its siblings.
  std::function<void(pugi::xml_node, QString)> walk = [&](pugi::xml_node n, QString folder) {
    for (pugi::xml_node c = n.child("outline"); c; c = c.next_sibling("outline")) {
      QString text = QString::fromUtf8(c.attribute("text").value());
      if (std::string(c.attribute("xmlUrl").value()).empty())
        walk(c, folder + text + "/");
      else
        out << folder + "|" + text + "|" + QString::fromUtf8(c.attribute("xmlUrl").value());
    }
  };
  // pugixml returns null nodes for missing children, so a document without opml or body gives an
  // empty list.
  walk(doc.child("opml").child("body"), "");
  return out;
}

// Against the list init() writes, this counts as 2 added (One and the atom feed), 1 already
// subscribed (Old again, whose address differs only in the case of its scheme) and 1 skipped (the
// mailto address). The atom feed has no text and is listed under its host, two.example. The
// summaries expected below all rest on these numbers.
const char* const Source =
    "<?xml version=\"1.0\"?><opml version=\"2.0\"><body>"
    "<outline text=\"Blogs\"><outline text=\"One\" xmlUrl=\"http://one.example/rss\"/></outline>"
    "<outline xmlUrl=\"http://two.example/atom\"/><outline text=\"Old again\" xmlUrl=\"HTTP://old.example/rss\"/>"
    "<outline text=\"Mail\" xmlUrl=\"mailto:x@y\"/></body></opml>";

}  // namespace

class CommandLineTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;

 private slots:
  // Qt Test runs this before each test function, so each begins with a list of exactly one
  // channel, Old, and no import of an earlier test shows in its counts.
  void init() {
    home_ = std::make_unique<TempHome>();
    WriteChannels(Channel("Old", "http://old.example/rss"));
  }
  void cleanup() { home_.reset(); }

  void parsing() {
    struct Case {
      QStringList args;
      CommandLineRequest::Kind kind;
      QStringList into;
    };
    // Options meant for Qt or its web engine have to pass as a normal start. --into is accepted
    // with --import only, and its path is split at the slashes with blanks trimmed and empty parts
    // dropped: "Tech/ Blogs /" gives Tech and Blogs. An address cannot stand beside a second one
    // or beside --import.
    const QList<Case> cases = {
        {{"pelinor"}, CommandLineRequest::None, {}},
        {{"pelinor", "-platform", "offscreen"}, CommandLineRequest::None, {}},
        {{"pelinor", "--import", "a.opml"}, CommandLineRequest::Import, {}},
        {{"pelinor", "--import=a.opml", "--into", "Tech/ Blogs /"}, CommandLineRequest::Import, {"Tech", "Blogs"}},
        {{"pelinor", "--export", "out.opml"}, CommandLineRequest::Export, {}},
        {{"pelinor", "--import"}, CommandLineRequest::Error, {}},
        {{"pelinor", "--export", "x", "--into", "A"}, CommandLineRequest::Error, {}},
        {{"pelinor", "--import", "x", "--export", "y"}, CommandLineRequest::Error, {}},
        {{"pelinor", "--into", "A"}, CommandLineRequest::Error, {}},
        {{"pelinor", "--help"}, CommandLineRequest::Help, {}},
        {{"pelinor", "-h"}, CommandLineRequest::Help, {}},
        {{"pelinor", "--version"}, CommandLineRequest::Version, {}},
        {{"pelinor", "--bogus"}, CommandLineRequest::Error, {}},
        {{"pelinor", "-style", "Fusion", "-reverse"}, CommandLineRequest::None, {}},
        {{"pelinor", "--webEngineArgs", "--no-sandbox"}, CommandLineRequest::None, {}},
        {{"pelinor", "http://a.example/rss", "https://b.example/"}, CommandLineRequest::Error, {}},
        {{"pelinor", "--import", "a.opml", "http://a.example/rss"}, CommandLineRequest::Error, {}},
    };
    for (const Case& c : cases) {
      CommandLineRequest r = ParseCommandLine(c.args);
      QVERIFY2(r.kind == c.kind, qPrintable(c.args.join(' ')));
      // Compared for the errors too: a refused "--export x --into A" must leave no folder path
      // behind.
      QCOMPARE(r.into, c.into);
      // The import may be carried out by a program already running in another working folder,
      // where a relative a.opml would name a different file.
      if (r.kind == CommandLineRequest::Import) QVERIFY(QFileInfo(r.file).isAbsolute());
    }
  }

  // What a start is asked to open: a web address for the wizard (feed links
  // made web addresses), an OPML file offered for import, or a usage error.
  void openArguments() {
    // The extension is in capitals on purpose: an OPML file is recognised whatever the case of its
    // name.
    const QString opml = QString::fromStdString(home_->path() + "list.OPML");
    WriteAll(opml.toStdString(), Source);
    const QString feed = QString::fromStdString(home_->path() + "saved.rss");
    WriteAll(feed.toStdString(),
             "<rss xmlns:atom='http://www.w3.org/2005/Atom'><channel><link>http://s.example/</link>"
             "<atom:link rel='self' href='http://s.example/feed'/></channel></rss>");
    // An existing file that is neither a feed nor an OPML list ends as a usage error, like the
    // missing file in the table.
    const QString page = QString::fromStdString(home_->path() + "page.xml");
    WriteAll(page.toStdString(), "<html/>");
    struct Case {
      QString arg;
      QString subscribe, offerImport;  // both empty: an error
    };
    const QList<Case> cases = {
        {"https://a.example/rss", "https://a.example/rss", ""},
        {"feed://a.example/rss", "http://a.example/rss", ""},
        {"feeds:https://a.example/atom", "https://a.example/atom", ""},
        {opml, "", opml},
        {QUrl::fromLocalFile(opml).toString(), "", opml},
        {feed, "http://s.example/feed", ""},
        {page, "", ""},
        {"ftp://a.example/rss", "", ""},
        {"javascript:alert(1)", "", ""},
        {QString::fromStdString(home_->path() + "missing.opml"), "", ""},
    };
    for (const Case& c : cases) {
      CommandLineRequest r = ParseCommandLine({"pelinor", c.arg});
      const bool error = c.subscribe.isEmpty() && c.offerImport.isEmpty();
      // An accepted argument keeps the kind None, since it leads to a normal start with a window.
      // What to open is told by subscribe or offerImport alone.
      QVERIFY2(r.kind == (error ? CommandLineRequest::Error : CommandLineRequest::None), qPrintable(c.arg));
      QCOMPARE(r.subscribe, c.subscribe);
      QCOMPARE(r.offerImport, c.offerImport);
    }
  }

  // The help speaks the language a start would: the user's choice, or before
  // there is one the desktop's; asking for it chooses nothing.
  void helpInTheStartLanguage() {
    struct Case {
      const char* desktop;   // LANGUAGE and LANG
      const char* choice;    // setting LanguagePath: a file of the language folder, or none
      const char* expected;  // in the help
      const char* absent;
    } cases[] = {
        {"en_US.UTF-8", "", "Adds the feeds of an OPML file to the channel list.", "显示本帮助"},
        {"zh_CN.UTF-8", "", "把 OPML 文件中的频道加入频道列表。", "Shows this help"},
        {"zh_CN.UTF-8", "English.lng", "Shows this help and exits.", "显示本帮助"},
        {"en_US.UTF-8", "Chinese (Simplified).lng", "显示本帮助并退出。", "Shows this help"},
    };
    for (const Case& c : cases) {
      // Each row gets its own home, or the LanguagePath stored by one row would decide the
      // language of the next.
      TempHome home;
      // Without a file name the choice stays empty; the language folder alone would otherwise be
      // stored as if it were a choice.
      const std::string choice = *c.choice ? LanguageFolder() + c.choice : std::string();
      if (!choice.empty()) QVERIFY(StoreSetting(Key::LanguagePath, choice).ok());
      DesktopLocale desktop(c.desktop);
      Run r = RunProgram({"--help"});
      const QString name = QString("%1 %2").arg(c.desktop, c.choice);
      QVERIFY2(r.code == 0, qPrintable(name + ": " + r.err));
      QVERIFY2(r.out.contains(QString::fromUtf8(c.expected)), qPrintable(name + ": " + r.out));
      QVERIFY2(!r.out.contains(QString::fromUtf8(c.absent)), qPrintable(name + ": " + r.out));
      // Option names stay the same in both languages; only their descriptions are translated.
      QVERIFY2(r.out.contains("--import") && r.out.contains("--into") && r.out.contains("--export"), qPrintable(r.out));
      // Read back after the run: a row that began without a choice must still have none.
      QCOMPARE(SettingOr(Key::LanguagePath), choice);
    }
  }

  // Help, version and usage errors end without a display and without starting
  // a window: exit code and output only.
  void exitCodesWithoutADisplay() {
    struct Case {
      QStringList args;
      int code;
      QString out, err;  // expected within standard output / the error output
    };
    // Exit code 0 stands for success and 2 for a usage error. An empty expected text is found in
    // any output, so it checks nothing.
    const QList<Case> cases = {
        {{"--help"}, 0, "--import", ""},
        {{"-h"}, 0, "--export", ""},
        {{"--version"}, 0, "Pelinor " PELINOR_TEST_VERSION "\n", ""},
        {{"-v"}, 0, "Pelinor " PELINOR_TEST_VERSION, ""},
        {{"--bogus"}, 2, "", "bogus"},
        {{"-x"}, 2, "", "pelinor --help"},
        {{"ftp://a.example/rss"}, 2, "", "ftp://a.example/rss"},
        {{"a", "b"}, 2, "", "pelinor --help"},
    };
    for (const Case& c : cases) {
      Run r = RunProgram(c.args);
      QVERIFY2(r.code == c.code, qPrintable(c.args.join(' ') + ": " + QString::number(r.code) + " " + r.err));
      QVERIFY2(r.out.contains(c.out), qPrintable(c.args.join(' ') + ": " + r.out));
      QVERIFY2(r.err.contains(c.err), qPrintable(c.args.join(' ') + ": " + r.err));
      // A success must also be silent on the error output, which would show a complaint about the
      // missing display.
      if (c.code == 0) QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    }
  }

  // What the command line prints is in the language a start speaks, Qt's own
  // words among them.
  void messagesInTheStartLanguage() {
    std::string source = home_->path() + "in.opml";
    WriteAll(source, Source);
    const QString out = QString::fromStdString(home_->path() + "out.opml");
    struct Case {
      const char* desktop;
      QStringList args;
      int code;
      const char* expected;  // in the output of either kind
    };
    // The rows share one home and their order matters: the import adds 2 channels to Old, and the
    // export after it counts 3 channels and the folder Blogs. A missing file given alone is a
    // usage error, code 2, while an export that cannot be written is a failed run, code 1.
    const QList<Case> cases = {
        {"en_US.UTF-8", {"--into", "A"}, 2, "pelinor: --into goes with --import\nTry 'pelinor --help'.\n"},
        {"zh_CN.UTF-8", {"--into", "A"}, 2, "pelinor: --into 只能和 --import 一起使用\n运行 “pelinor --help”"},
        {"en_US.UTF-8", {"--bogus"}, 2, "Unknown option 'bogus'."},
        {"zh_CN.UTF-8", {"--bogus"}, 2, "未知选项“bogus”。"},
        {"zh_CN.UTF-8", {"a", "b"}, 2, "一次只能打开一个地址或文件"},
        {"zh_CN.UTF-8", {"/no/such.opml"}, 2, "/no/such.opml：没有这个文件"},
        {"zh_CN.UTF-8", {"--import", QString::fromStdString(source)}, 0, "已添加 2 个频道，1 个已经订阅，跳过 1 个"},
        {"zh_CN.UTF-8", {"--export", out}, 0, "已把 3 个频道（1 个目录）导出到 "},
        {"zh_CN.UTF-8", {"--export", "/no/such/folder/x.opml"}, 1, "文件或文件夹不存在"},
    };
    for (const Case& c : cases) {
      DesktopLocale desktop(c.desktop);
      Run r = RunProgram(c.args);
      const QString name = QString(c.desktop) + " " + c.args.join(' ');
      QVERIFY2(r.code == c.code, qPrintable(name + ": " + r.err));
      // Both outputs are searched together, since usage errors go to one and summaries to the
      // other.
      QVERIFY2((r.out + r.err).contains(QString::fromUtf8(c.expected)), qPrintable(name + ": " + r.out + r.err));
    }
  }

  void importAndExportWithoutADisplay() {
    DesktopLocale english("en_US.UTF-8");
    std::string source = home_->path() + "in.opml";
    WriteAll(source, Source);
    Run r = RunProgram({"--import", QString::fromStdString(source), "--into", "Imported/Sub"});
    QCOMPARE(r.code, 0);
    // The three folders are Imported and Sub from --into, and Blogs from the file.
    QVERIFY2(r.out.startsWith("2 channels added, 1 already subscribed, 1 skipped, 3 folders created."),
             qPrintable(r.out + r.err));
    QCOMPARE(ListChannels(ChannelsFilePath()),
             QStringList({"|Old|http://old.example/rss", "Imported/Sub/Blogs/|One|http://one.example/rss",
                          "Imported/Sub/|two.example|http://two.example/atom"}));
    // Again: nothing new, still a success.
    r = RunProgram({"--import", QString::fromStdString(source), "--into", "Imported/Sub"});
    QCOMPARE(r.code, 0);
    // All three web addresses of the file are now known: One, two.example and the old one.
    QVERIFY2(r.out.startsWith("0 channels added, 3 already subscribed"), qPrintable(r.out));

    std::string out = home_->path() + "out.opml";
    r = RunProgram({"--export", QString::fromStdString(out)});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains("Exported 3 channels in 3 folders"), qPrintable(r.out + r.err));
    // Round trip: the exported file is imported into an empty list, where nothing can count as
    // already subscribed. Equal lists then mean that folders, names, addresses and order all
    // survived the export.
    std::string empty = home_->path() + "empty.opml";
    WriteAll(empty, Opml(""));
    ImportSummary summary;
    std::string error;
    QVERIFY(ImportOpmlIntoFile(empty, out, {}, summary, error));
    QCOMPARE(ListChannels(empty), ListChannels(ChannelsFilePath()));
  }

  void failuresSayWhyAndChangeNothing() {
    std::string before = ReadAll(ChannelsFilePath());
    std::string broken = home_->path() + "broken.opml";
    // The outline is never closed, so the file is not well-formed XML.
    WriteAll(broken, "<opml><body><outline text='x'></body></opml>");
    Run r = RunProgram({"--import", QString::fromStdString(broken)});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QString::fromStdString(broken)), qPrintable(r.err));
    r = RunProgram({"--import", QString::fromStdString(home_->path() + "missing.opml")});
    QCOMPARE(r.code, 1);
    r = RunProgram({"--export", QString::fromStdString(home_->path() + "no/such/folder/x.opml")});
    QCOMPARE(r.code, 1);
    QVERIFY(!r.err.isEmpty());
    r = RunProgram({"--into", "A"});
    QCOMPARE(r.code, 2);
    // One comparison at the end covers all four runs: none of them may have changed the list file.
    QCOMPARE(ReadAll(ChannelsFilePath()), before);
  }

  // With the program running, the import goes to it: its tree shows the new
  // channels and its list file holds them.
  void importHandedToTheRunningProgram() {
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    TSingleInstance instance;
    // This process takes the lock first, so the child finds the program running and hands its
    // request over.
    QVERIFY(instance.TryLock());
    TVuvEzedMainForm form;
    QVERIFY(StartRunningWindow(instance, form, [&] { WireScriptedRequests(&form, &instance); }));
    QVERIFY(instance.IsListening());
    std::string source = home_->path() + "in.opml";
    WriteAll(source, Source);
    Run r = RunProgram({"--import", QString::fromStdString(source)});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(QString::fromUtf8("的导入已交给它")), qPrintable(r.out + r.err));
    // The child ends once it has handed the import over, so its exit code says nothing about the
    // list yet. The list is polled until it holds Old and the two new channels.
    QVERIFY(WaitFor([&] { return ListChannels(ChannelsFilePath()).size() == 3; }, 20000));
    // The window's summary speaks the window's language.
    QMessageBox* summary = nullptr;
    QVERIFY(WaitFor([&] { return (summary = form.findChild<QMessageBox*>("InfoBox")) != nullptr; }));
    QVERIFY2(summary->text().startsWith(QString::fromUtf8("已添加 2 个频道，1 个已经订阅")),
             qPrintable(summary->text()));
    QAbstractItemModel* model = form.TreeView()->model();
    QVERIFY(WaitFor([&] {
      // MatchRecursive alone asks for the exact caption, which fits here because a channel never
      // downloaded shows no counts behind its name.
      return !model->match(model->index(0, 0), Qt::DisplayRole, "two.example", 1, Qt::MatchRecursive).isEmpty();
    }));
    // The file that carried the request has to be gone once the import is done, so that it is not
    // carried out again.
    QVERIFY(!QFile::exists(ImportRequestPath()));
  }

  // A second start with an address opens the running program's wizard with
  // it; with an OPML file the running program asks, then imports.
  void addressAndFileGoToTheRunningProgram() {
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    TSingleInstance instance;
    QVERIFY(instance.TryLock());
    TVuvEzedMainForm form;
    QVERIFY(StartRunningWindow(instance, form, [&] { WireScriptedRequests(&form, &instance); }));

    QString wizardAddress;
    // The wizard is modal and runs its own event loop, so a repeating timer looks for it, notes
    // its address and cancels it. Cancelling adds no channel, which the count of 3 further down
    // relies on.
    QTimer driver;
    driver.setInterval(20);
    connect(&driver, &QTimer::timeout, [&] {
      if (auto* wizard = qobject_cast<TNewChannelForm*>(QApplication::activeModalWidget())) {
        wizardAddress = wizard->UrlEdit->text();
        wizard->CancelBtn->click();
      }
    });
    driver.start();
    Run r = RunProgram({"feed://127.0.0.1:9/one.xml"});
    QVERIFY2(r.code == 0, qPrintable(QString::number(r.code) + " " + r.err));
    // The child may end before the wizard opens here, hence the wait. The feed address arrives as
    // a web address.
    QTRY_COMPARE_WITH_TIMEOUT(wizardAddress, QString("http://127.0.0.1:9/one.xml"), 15000);
    driver.stop();

    QStringList asked;
    // Takes the place of the message boxes. Questions are recorded as key and text, and the answer
    // true lets the import go on.
    SetDialogMessageHook([&](MessageKind kind, const QString& key, const QString& text, const QString&) {
      if (kind == MessageKind::Question) asked << key + ":" + text;
      return true;
    });
    std::string source = home_->path() + "in.opml";
    WriteAll(source, Source);
    r = RunProgram({QString::fromStdString(source)});
    QVERIFY2(r.code == 0, qPrintable(QString::number(r.code) + " " + r.err));
    // Old plus two from the file; a channel from the cancelled wizard would make it four.
    QVERIFY(WaitFor([&] { return ListChannels(ChannelsFilePath()).size() == 3; }, 20000));
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].startsWith("ImportOffer:") && asked[0].contains(QString::fromStdString(source)),
             qPrintable(asked[0]));
    // The hook holds a reference to the local list asked, so it must be removed before this
    // function returns.
    SetDialogMessageHook({});
    form.RequestClose();
  }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it.
PELINOR_APP_TEST_MAIN(CommandLineTest)
#include "CommandLine_test.moc"
