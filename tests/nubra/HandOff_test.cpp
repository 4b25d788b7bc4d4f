/*
 * Checks that a page or link reaches the running program by two ways at once: short lines on a
 * local socket and the details in a three-line file. FakeProgram plays the receiver inside this
 * same process, so its lines arrive only while the event loop runs. The order is ACTIVATE, then
 * the file, then 6581, and the cases that must fail check how far along that order things got.
 */
#include "HandOff.h"

#include <sys/stat.h>
#include <unistd.h>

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
    // HandOverToProgram may return before the fake program has read its socket, so this keeps the
    // event loop running until both lines are in.
    QTRY_COMPARE(program.lines, QStringList({"ACTIVATE", "6581"}));
    QCOMPARE(ReadAll(HandoffFilePath()), std::string("Page & title\r\nhttp://example.com/rss\r\n0\r\n"));
  }

  void programThatNeverStartsGetsNothing() {
    TempHome home;
    QElapsedTimer t;
    t.start();
    HandoffResult r = HandOverToProgram({"t", "http://x/", HandoffKindLink}, {5, 40, "/bin/true"});
    QCOMPARE(int(r), int(HandoffResult::NotRunning));
    // Five tries with 40 ms each make at least 200 ms; giving up early would show here.
    QVERIFY(t.elapsed() >= 5 * 40);
    QVERIFY(!FileExists(HandoffFilePath()));
  }

  void programThatStartsLateIsWaitedFor() {
    TempHome home;
    FakeProgram program;
    // The "program" comes up while the hand-off waits (its timers run between the tries).
    QTimer::singleShot(150, &program, [&] { QVERIFY(program.Listen()); });
    // Twenty tries of 50 ms allow about 1000 ms, ample for a listener that appears after 150 ms.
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
    // The wait gives a stray 6581 time to arrive. Without it the check could pass just because
    // nothing had been read yet.
    QTest::qWait(100);
    QCOMPARE(program.lines, QStringList({"ACTIVATE"}));
  }

  // A runtime folder someone else made (tests run as root: nobody's uid) or a
  // link planted in its place: whoever listens there hears nothing from us.
  void foreignRuntimeFolderGetsNothing() {
    for (int planted = 0; planted < 2; ++planted) {
      TempHome home;
      std::string runtime = home.path() + "run";
      MakeFolders(runtime);
      qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime));
      if (planted) {
        MakeFolders(home.path() + "theirs");
        ::chmod((home.path() + "theirs").c_str(), 0700);
        QCOMPARE(::symlink((home.path() + "theirs").c_str(), (runtime + "/pelinor").c_str()), 0);
      }
      FakeProgram program;
      QVERIFY(program.Listen());
      // This comes after Listen because the folder does not exist before it in this pass. The
      // other pass keeps our own uid and plants a symlink instead.
      if (!planted) QCOMPARE(::chown((runtime + "/pelinor").c_str(), 65534, 65534), 0);
      HandoffResult r = HandOverToProgram({"t", "http://x/", HandoffKindLink}, {2, 20, "/bin/true"});
      // Unset before the comparisons below, since a failing one returns at once and would leave
      // the variable to later tests.
      qunsetenv("XDG_RUNTIME_DIR");
      QCOMPARE(int(r), int(HandoffResult::NotRunning));
      QCOMPARE(program.lines, QStringList());
      QVERIFY(!FileExists(HandoffFilePath()));
    }
  }

  void addressesThatAreNoWebAddressesStartNothing() {
    TempHome home;
    FakeProgram program;
    QVERIFY(program.Listen());
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "/home/user/feed.rss", "ftp://x/"}) {
      HandoffResult r = HandOverToProgram({"t", url, HandoffKindLink}, {2, 20, "/bin/false"});
      QCOMPARE(int(r), int(HandoffResult::Refused));
    }
    QCOMPARE(program.lines, QStringList());
    QVERIFY(!FileExists(HandoffFilePath()));
  }
};

QTEST_MAIN(HandOffTest)
#include "HandOff_test.moc"
