// The built program refuses to start in a runtime folder that is not the
// user's own, and keeps one program per data folder: a second one hands over
// to the first, or says which program holds the data and ends with an error.
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QtTest>
#include <functional>
#include <memory>

#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/desktop/InstanceProtocol.h"

namespace {
// The defaults stand for a program that did not start or was killed for taking too long, so a
// comparison with 0 or 1 fails then.
struct Run {
  int code = -1;  // -1: did not end in time
  QString errors;
};

// Only the runtime folder is replaced; the rest of this process's current environment passes on to
// the program.
QProcessEnvironment EnvWithRuntime(const std::string& runtime) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
  return env;
}

// Blocks until the program ends, or kills it after waitMs.
Run RunProgram(const std::string& runtime, int waitMs = 60000) {
  QProcess p;
  p.setProcessEnvironment(EnvWithRuntime(runtime));
  p.start(QString(PELINOR_BIN_DIR) + "/pelinor", {});
  Run r;
  if (!p.waitForStarted(10000)) return r;
  if (!p.waitForFinished(waitMs)) {
    p.kill();
    // Collects the killed process before p is destroyed; the code stays -1.
    p.waitForFinished();
    return r;
  }
  // After a crash exitCode() has no meaning, so a crash counts as -1 too.
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.errors = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

// Only connects and drops the connection, sending nothing. A socket file left without a listener
// does not count as an answer.
bool Answers(const std::string& socketPath) {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(socketPath));
  bool up = socket.waitForConnected(200);
  socket.abort();
  return up;
}

// InstanceSocketPath() works from this process's environment, so the variable is swapped for the
// call and put back. The old value is copied first, since setenv may invalidate the pointer that
// getenv returned.
std::string SocketIn(const std::string& runtime) {
  std::string saved = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::string path = InstanceSocketPath();
  ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  return path;
}
}  // namespace

class StartGuardTest : public QObject {
  Q_OBJECT
 private slots:
  // Tests run as root: "another user" is nobody's uid.
  void runtimeFolderMustBeTheUsersOwn() {
    // plant prepares the program's runtime folder in one bad state, and why is the text the error
    // output must contain for it. The mode 0777 is set with chmod because the umask would cut the
    // mode given to mkdir.
    struct Case {
      const char* name;
      std::function<void(const std::string& folder, const std::string& home)> plant;
      const char* why;
    } cases[] = {
        {"owned by another user",
         [](const std::string& f, const std::string&) {
           ::mkdir(f.c_str(), 0700);
           QCOMPARE(::chown(f.c_str(), 65534, 65534), 0);
         },
         "uid 65534"},
        {"a planted link",
         [](const std::string& f, const std::string& home) {
           ::mkdir((home + "theirs").c_str(), 0700);
           // The target is a 0700 folder made by this same user, so the link itself is the only
           // thing left to refuse.
           QCOMPARE(::symlink((home + "theirs").c_str(), f.c_str()), 0);
         },
         "symbolic link"},
        {"open to others",
         [](const std::string& f, const std::string&) {
           ::mkdir(f.c_str(), 0700);
           ::chmod(f.c_str(), 0777);
         },
         "mode 0777"},
    };
    for (const Case& c : cases) {
      // A new home for each case, so that no folder or lock file carries over.
      TempHome home;
      std::string runtime = home.path() + "run";
      MakeFolders(runtime);
      // Only this subfolder is bad; its parent is made normally.
      std::string folder = runtime + "/pelinor";
      c.plant(folder, home.path());
      Run r = RunProgram(runtime);
      QVERIFY2(r.code == 1, c.name);
      QVERIFY2(r.errors.contains(QString::fromUtf8("运行文件夹")), qPrintable(r.errors));
      QVERIFY2(r.errors.contains(c.why), qPrintable(r.errors));
      // Nothing was made in the folder, and the data folder was not taken.
      QVERIFY(QDir(QString::fromStdString(folder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
      QVERIFY(!FileExists(DataLockPath()));
    }
  }

  void dataHeldByAnotherProgramIsNamed() {
    TempHome home;
    QLockFile held(QString::fromStdString(DataLockPath()));
    // The test process itself holds the lock, so the pid the program must name is the test's own.
    QVERIFY(held.tryLock(0));
    std::string runtime = home.path() + "run";
    MakeFolders(runtime);
    // No socket note was written and the runtime folder is new, so there is no program to hand
    // over to and it must end with an error.
    Run r = RunProgram(runtime);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.errors.contains(QString::fromUtf8("数据文件夹")), qPrintable(r.errors));
    QVERIFY2(r.errors.contains(QString("pid %1").arg(QCoreApplication::applicationPid())), qPrintable(r.errors));
  }

  void secondProgramOnTheSameDataHandsOver() {
    TempHome home;
    std::string first = home.path() + "run1", second = home.path() + "run2";
    MakeFolders(first);
    MakeFolders(second);
    QProcess program;
    program.setProcessEnvironment(EnvWithRuntime(first));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QString(PELINOR_BIN_DIR) + "/pelinor", {});
    QVERIFY(program.waitForStarted(10000));
    std::string socket = SocketIn(first);
    // Waits until the first program listens; a second one started earlier would have nobody to
    // hand over to.
    QTRY_VERIFY_WITH_TIMEOUT(Answers(socket), 60000);
    // The note holds the first program's socket path and a newline. It lies with the data, so it
    // can be found from a different runtime folder.
    QCOMPARE(ReadAll(DataSocketNotePath()), socket + "\n");

    // Another runtime folder, the same data: the first program is asked to the front.
    Run r = RunProgram(second);
    QCOMPARE(r.code, 0);
    // The second program left no listener of its own behind.
    QVERIFY(!Answers(SocketIn(second)));
    QVERIFY(program.state() == QProcess::Running);

    // Sends SIGTERM; the program has to end by itself within 30 seconds.
    program.terminate();
    QVERIFY(program.waitForFinished(30000));
  }
};

// No GUI application is needed here: the windows belong to the child processes.
QTEST_GUILESS_MAIN(StartGuardTest)
#include "StartGuard_test.moc"
