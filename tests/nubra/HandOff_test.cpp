#include "HandOff.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QtTest>

#include "FakeProgram.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/desktop/InstanceProtocol.h"

class HandOffTest : public QObject {
  Q_OBJECT
 private slots:
  void runningProgramGetsTheFileAndTheMessage() {
    TempHome home;
    FakeProgram program;
    QVERIFY(program.Listen());
    HandoffResult r = HandOverToProgram({"Page & title", "http://example.com/rss", HandoffKindPage});
    QCOMPARE(int(r), int(HandoffResult::Delivered));
    QTRY_COMPARE(program.lines, QStringList({"ACTIVATE", "6581"}));
    QCOMPARE(ReadAll(HandoffFilePath()), std::string("Page & title\r\nhttp://example.com/rss\r\n0\r\n"));
  }

  void programThatNeverStartsGetsNothing() {
    TempHome home;
    QElapsedTimer t;
    t.start();
    HandoffResult r = HandOverToProgram({"t", "http://x/", HandoffKindLink}, {5, 40, "/bin/true"});
    QCOMPARE(int(r), int(HandoffResult::NotRunning));
    QVERIFY(t.elapsed() >= 5 * 40);
    QVERIFY(!FileExists(HandoffFilePath()));
  }

  void programThatStartsLateIsWaitedFor() {
    TempHome home;
    FakeProgram program;
    // The "program" comes up while the hand-off waits (its timers run between the tries).
    QTimer::singleShot(150, &program, [&] { QVERIFY(program.Listen()); });
    HandoffResult r = HandOverToProgram({"t", "http://late.example/", HandoffKindLink}, {20, 50, "/bin/true"});
    QCOMPARE(int(r), int(HandoffResult::Delivered));
    QTRY_VERIFY(program.lines.contains("6581"));
    QCOMPARE(ReadAll(HandoffFilePath()), std::string("t\r\nhttp://late.example/\r\n1\r\n"));
  }

  void unwritableFileSendsNothing() {
    TempHome home;
    FakeProgram program;
    QVERIFY(program.Listen());
    MakeFolders(HandoffFilePath() + "/blocked");  // a folder stands where the file goes
    HandoffResult r = HandOverToProgram({"t", "http://x/", HandoffKindLink});
    QCOMPARE(int(r), int(HandoffResult::FileFailed));
    QTest::qWait(100);
    QCOMPARE(program.lines, QStringList({"ACTIVATE"}));
  }
};

QTEST_MAIN(HandOffTest)
#include "HandOff_test.moc"
