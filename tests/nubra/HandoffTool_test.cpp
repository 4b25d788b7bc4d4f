// The command-line hand-off end to end: pelinor-handoff from the build tree
// loads libnubra.so beside it, which finds the running program through the
// recorded install path and its local socket.
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

#include "FakeProgram.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/desktop/HandoffFile.h"
#include "core/desktop/InstanceProtocol.h"

namespace {
int RunTool(const QStringList& args, QString* errors = nullptr) {
  QProcess p;
  p.start(QString(PELINOR_BIN_DIR) + "/pelinor-handoff", args);
  if (!p.waitForStarted(5000)) return -1;
  QSignalSpy finished(&p, &QProcess::finished);  // the event loop keeps the fake program answering
  if (!finished.wait(20000)) {
    p.kill();
    return -2;
  }
  if (errors) *errors = QString::fromUtf8(p.readAllStandardError());
  return p.exitCode();
}
}  // namespace

class HandoffToolTest : public QObject {
  Q_OBJECT
 private slots:
  void feedLinkReachesTheRunningProgram() {
    TempHome home;
    RecordInstallPath();
    FakeProgram program;
    QVERIFY(program.Listen());
    QCOMPARE(RunTool({"feed://example.com/rss.xml"}), 0);
    QTRY_COMPARE(program.lines, QStringList({"ACTIVATE", "6581"}));
    QCOMPARE(ReadAll(HandoffFilePath()),
             std::string("http://example.com/rss.xml\r\nhttp://example.com/rss.xml\r\n1\r\n"));
    program.lines.clear();
    QCOMPARE(RunTool({"feeds:https://secure.example/atom", QString::fromUtf8("页面 title"), "0"}), 0);
    QTRY_COMPARE(program.lines, QStringList({"ACTIVATE", "6581"}));
    QCOMPARE(ReadAll(HandoffFilePath()), std::string("页面 title\r\nhttps://secure.example/atom\r\n0\r\n"));
  }

  // Only web addresses are handed over; the program hears nothing of others.
  void addressesThatAreNoWebAddressesAreRefused() {
    TempHome home;
    RecordInstallPath();
    FakeProgram program;
    QVERIFY(program.Listen());
    std::string file = home.path() + "my feed.rss";
    WriteAll(file, "<rss/>");
    for (const QString& url :
         {QString::fromStdString(file), QString("file://" + QString::fromStdString(file)),
          QString("feed:file:///etc/passwd"), QString("javascript:alert(1)"), QString("data:text/html,x"),
          QString("ftp://127.0.0.1:9/rss"), QString("x-custom:payload"), QString("http:///etc/passwd")}) {
      QString errors;
      int code = RunTool({url, "t", "1"}, &errors);
      QVERIFY2(code == 5, qPrintable(url + ": " + QString::number(code)));
      QVERIFY2(errors.contains("only http: and https: addresses"), qPrintable(errors));
    }
    QCOMPARE(program.lines, QStringList());
    QVERIFY(!QFileInfo::exists(QString::fromStdString(HandoffFilePath())));
  }

  void longTitlesAreCut() {
    TempHome home;
    RecordInstallPath();
    FakeProgram program;
    QVERIFY(program.Listen());
    QCOMPARE(RunTool({"https://example.com/feed", QString(5000, QChar(0x65B0)), "1"}), 0);
    QTRY_VERIFY(program.lines.contains("6581"));
    HandoffRecord r;
    QVERIFY(ReadHandoffFile(r));
    QCOMPARE(QString::fromStdString(r.title), QString(1000, QChar(0x65B0)));
    QCOMPARE(r.url, std::string("https://example.com/feed"));
  }

  void wrongArguments() {
    TempHome home;
    QString errors;
    QCOMPARE(RunTool({}, &errors), 2);
    QVERIFY(errors.contains("usage"));
    QCOMPARE(RunTool({"http://x/", "t", "page"}), 2);
  }
};

QTEST_MAIN(HandoffToolTest)
#include "HandoffTool_test.moc"
