// The command-line hand-off end to end: pelinor-handoff from the build tree
// loads libnubra.so beside it, which finds the running program through the
// recorded install path and its local socket.
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QUrl>
#include <QtTest>

#include "FakeProgram.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/desktop/HandoffFile.h"
#include "core/desktop/InstanceProtocol.h"
#include "core/settings/SettingsKeys.h"

namespace {
// Gives the tool's exit code, or -1 if it did not start within 5 seconds and -2 if it did not
// finish within 20. The tests meet three codes of the tool itself: 0 for success, 2 for wrong
// usage, 5 for a refused address.
int RunTool(const QStringList& args, QString* errors = nullptr, QString* output = nullptr) {
  QProcess p;
  // The arguments go to the process as a list with no shell between, so characters such as & ; and
  // spaces arrive unchanged.
  p.start(QString(PELINOR_BIN_DIR) + "/pelinor-handoff", args);
  if (!p.waitForStarted(5000)) return -1;
  QSignalSpy finished(&p, &QProcess::finished);  // the event loop keeps the fake program answering
  if (!finished.wait(20000)) {
    // Ends a tool that hangs, so that it does not go on running beside the later tests.
    p.kill();
    return -2;
  }
  if (errors) *errors = QString::fromUtf8(p.readAllStandardError());
  if (output) *output = QString::fromUtf8(p.readAllStandardOutput());
  return p.exitCode();
}
}  // namespace

// Tests that expect a hand-off set up in a fixed order: home, recorded install path, listening
// program, then the tool. The outcome is checked on both sides, in the lines that reached the
// socket and in the hand-off file.
class HandoffToolTest : public QObject {
  Q_OBJECT
 private slots:
  void feedLinkReachesTheRunningProgram() {
    TempHome home;
    RecordInstallPath();
    FakeProgram program;
    QVERIFY(program.Listen());
    QCOMPARE(RunTool({"feed://example.com/rss.xml"}), 0);
    // The lines arrive through the event loop and may come in after the tool has exited, hence a
    // comparison that retries.
    QTRY_COMPARE(program.lines, QStringList({"ACTIVATE", "6581"}));
    QCOMPARE(ReadAll(HandoffFilePath()),
             std::string("http://example.com/rss.xml\r\nhttp://example.com/rss.xml\r\n1\r\n"));
    // The fake program keeps adding to its list, so the lines of the first run must go before the
    // second.
    program.lines.clear();
    // Here feeds: stands before a complete address; it is dropped and the https address behind it
    // is kept. Title and type are given, so no default applies.
    QCOMPARE(RunTool({"feeds:https://secure.example/atom", QString::fromUtf8("页面 title"), "0"}), 0);
    QTRY_COMPARE(program.lines, QStringList({"ACTIVATE", "6581"}));
    QCOMPARE(ReadAll(HandoffFilePath()), std::string("页面 title\r\nhttps://secure.example/atom\r\n0\r\n"));
  }

  // Only web addresses are handed over; the program hears nothing of others.
  void addressesThatAreNoWebAddressesAreRefused() {
    TempHome home;
    // The error text is compared in English, so the desktop language is set and not left to the
    // machine.
    DesktopLocale english("en_US.UTF-8");
    RecordInstallPath();
    FakeProgram program;
    QVERIFY(program.Listen());
    // The first hides a file address behind feed:, and the last has the right scheme but no host,
    // so looking at the scheme in front is not enough.
    for (const QString& url :
         {QString("feed:file:///etc/passwd"), QString("javascript:alert(1)"), QString("data:text/html,x"),
          QString("ftp://127.0.0.1:9/rss"), QString("x-custom:payload"), QString("http:///etc/passwd")}) {
      QString errors;
      int code = RunTool({url, "t", "1"}, &errors);
      QVERIFY2(code == 5, qPrintable(url + ": " + QString::number(code)));
      QVERIFY2(errors.contains("only http: and https: addresses"), qPrintable(errors));
    }
    // Checked once after all the runs: none of them may have sent a line or left a hand-off file.
    QCOMPARE(program.lines, QStringList());
    QVERIFY(!QFileInfo::exists(QString::fromStdString(HandoffFilePath())));
  }

  void longTitlesAreCut() {
    TempHome home;
    RecordInstallPath();
    FakeProgram program;
    QVERIFY(program.Listen());
    // The character takes three bytes in UTF-8. The 1000 characters that remain are 3000 bytes, so
    // the cut counts characters and does not split one.
    QCOMPARE(RunTool({"https://example.com/feed", QString(5000, QChar(0x65B0)), "1"}), 0);
    QTRY_VERIFY(program.lines.contains("6581"));
    HandoffRecord r;
    QVERIFY(ReadHandoffFile(r));
    QCOMPARE(QString::fromStdString(r.title), QString(1000, QChar(0x65B0)));
    QCOMPARE(r.url, std::string("https://example.com/feed"));
  }

  // A feed file opened from the file manager hands over the address the feed
  // names for itself; a file that names none is refused, saying why.
  void localFeedFilesHandOverTheirOwnAddress() {
    TempHome home;
    DesktopLocale english("en_US.UTF-8");
    RecordInstallPath();
    FakeProgram program;
    QVERIFY(program.Listen());
    struct Case {
      const char* name;
      const char* bytes;
      bool asFileUrl;
      const char* handed;  // the address line of the hand-off file, "" when refused
    };
    // The first feed names a site link as well, and the self link must win over it. The second has
    // a space in its name and is passed as a file: address. The last two are a feed that names no
    // address and a page that is no feed.
    const Case cases[] = {
        {"self.rss",
         "<rss xmlns:atom='http://www.w3.org/2005/Atom'><channel><link>http://site.example/</link>"
         "<atom:link rel='self' href='https://site.example/feed'/></channel></rss>",
         false, "https://site.example/feed"},
        {"my feed.atom",
         "<feed xmlns='http://www.w3.org/2005/Atom'><link rel='self' href='http://a.example/x'/></feed>", true,
         "http://a.example/x"},
        {"empty.rss", "<rss/>", false, ""},
        {"page.xml", "<html/>", true, ""},
    };
    for (const Case& c : cases) {
      // A file left by the case before would make a refusal look like a hand-off, or hide one that
      // did not happen.
      QFile::remove(QString::fromStdString(HandoffFilePath()));
      program.lines.clear();
      const QString file = QString::fromStdString(home.path()) + c.name;
      WriteAll(file.toStdString(), c.bytes);
      QString errors;
      const int code = RunTool({c.asFileUrl ? QUrl::fromLocalFile(file).toString() : file}, &errors);
      // An empty string starts with the terminating zero, so this is false for the cases that
      // expect a refusal.
      if (*c.handed) {
        QVERIFY2(code == 0, qPrintable(QString(c.name) + ": " + errors));
        QTRY_COMPARE(program.lines, QStringList({"ACTIVATE", "6581"}));
        HandoffRecord r;
        QVERIFY(ReadHandoffFile(r));
        QCOMPARE(r.url, std::string(c.handed));
      } else {
        QVERIFY2(code == 5, c.name);
        // The message names the plain path, also when the file was passed as a file: address.
        QVERIFY2(errors.contains(file) && errors.contains("web address"), qPrintable(errors));
        QCOMPARE(program.lines, QStringList());
        QVERIFY(!QFileInfo::exists(QString::fromStdString(HandoffFilePath())));
      }
    }
  }

  // The help speaks the user's language, or before a choice the desktop's.
  void helpInTheStartLanguage() {
    struct Case {
      const char* desktop;  // LANGUAGE and LANG
      const char* choice;   // setting LanguagePath: a file of the language folder, or none
      const char* expected;
      const char* absent;
    } cases[] = {
        {"en_US.UTF-8", "", "The page title (default: the address).", "页面标题"},
        {"zh_CN.UTF-8", "", "页面标题（默认为地址）。", "The page title"},
        {"zh_CN.UTF-8", "English.lng", "Shows this help and exits.", "显示本帮助"},
    };
    for (const Case& c : cases) {
      // A new home for each case, so that a language stored for one does not carry over to the
      // next.
      TempHome home;
      // Must be stored before the tool starts. In the third case the desktop is Chinese and the
      // choice English, and the choice wins.
      if (*c.choice) QVERIFY(StoreSetting(Key::LanguagePath, LanguageFolder() + c.choice).ok());
      DesktopLocale desktop(c.desktop);
      QString errors, output;
      const int code = RunTool({"--help"}, &errors, &output);
      QVERIFY2(code == 0, qPrintable(errors));
      QVERIFY2(output.contains(QString::fromUtf8(c.expected)), qPrintable(QString(c.desktop) + ": " + output));
      QVERIFY2(!output.contains(QString::fromUtf8(c.absent)), qPrintable(QString(c.desktop) + ": " + output));
      // The argument names stay as they are in each language.
      QVERIFY2(output.contains("URL") && output.contains("TITLE") && output.contains("TYPE"), qPrintable(output));
    }
  }

  // Help and version print without a running program or display; anything
  // else unknown is a usage error, said in the start's language.
  void commandLine() {
    TempHome home;
    struct Case {
      const char* desktop;
      QStringList args;
      int code;
      const char* output;  // expected in standard output
      const char* errors;  // expected in the error output
    };
    const char* const en = "en_US.UTF-8";
    const char* const zh = "zh_CN.UTF-8";
    // No install path is recorded and nothing listens, so each case has to end before a program is
    // needed. That includes the ftp address: its refusal comes before any search for the program.
    const QList<Case> cases = {
        {en, {"--help"}, 0, "URL", ""},
        {en, {"-h"}, 0, "TITLE", ""},
        {en, {"--version"}, 0, "pelinor-handoff " PELINOR_TEST_VERSION, ""},
        {en, {"--bogus"}, 2, "", "Unknown option 'bogus'.\nTry 'pelinor-handoff --help'."},
        {zh, {"--bogus"}, 2, "", "未知选项“bogus”。\n运行 “pelinor-handoff --help”"},
        {en, {}, 2, "", "usage: pelinor-handoff URL"},
        {zh, {}, 2, "", "用法：pelinor-handoff URL"},
        {en, {"http://x/", "t", "page"}, 2, "", "TYPE must be a number"},
        {zh, {"http://x/", "t", "page"}, 2, "", "TYPE 必须是数字"},
        {en, {"http://x/", "t", "1", "extra"}, 2, "", "usage"},
        {zh, {"ftp://x/"}, 5, "", "只能交出 http: 和 https: 地址，不能交出 ftp://x/"},
    };
    for (const Case& c : cases) {
      DesktopLocale desktop(c.desktop);
      QString errors, output;
      QCOMPARE(RunTool(c.args, &errors, &output), c.code);
      // An empty expected text is contained in any output, so "" in the table means that this
      // stream is not checked here.
      QVERIFY2(output.contains(c.output), qPrintable(c.args.join(' ') + ": " + output));
      QVERIFY2(errors.contains(c.errors), qPrintable(c.args.join(' ') + ": " + errors));
      // Closes that gap for the successful cases: they must print nothing as an error.
      if (c.code == 0) QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }
  }
};

QTEST_MAIN(HandoffToolTest)
#include "HandoffTool_test.moc"
