// The log file: what reaches it, in which form, and its rotation.
#include "app/window/AppLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "TestSupport.h"
#include "core/base/Log.h"

namespace {
// A file that can't be opened gives an empty string, so the line checks of the callers fail
// instead of reading nothing unnoticed.
QString Text(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}
}  // namespace

class AppLogTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this after each test function, also when a failed check returned early, so no log
  // stays installed for the next one.
  void cleanup() { RemoveAppLog(); }

  void programAndCoreLinesReachTheFileAtTheDefaultPlace() {
    TempHome home;
    const QString state = QString::fromStdString(home.path() + "state");
    // Must be set before InstallAppLog(), which gets no path here and has to find its folder from
    // the environment.
    qputenv("XDG_STATE_HOME", state.toUtf8());
    QVERIFY(InstallAppLog());
    qCInfo(lcUpdate).noquote() << "batch of 2 channels";
    qCDebug(lcUpdate) << "not for the file";
    LogWarning("update", "\"Tech\" <http://example.org/feed>: failed: HTTP 404\nsecond line");
    LogInfo("files", "saved");
    RemoveAppLog();

    const QString path = state + "/pelinor/pelinor.log";
    // The masked result must be the empty set: neither the group nor others may read the folder.
    QCOMPARE(QFileInfo(state + "/pelinor").permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    const QStringList lines = Text(path).split('\n', Qt::SkipEmptyParts);
    // Four calls give three lines: the debug text is dropped, and the line break inside the
    // warning becomes a blank.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].endsWith(" INFO update: batch of 2 channels"), qPrintable(lines[0]));
    QVERIFY2(lines[1].endsWith(" WARNING update: \"Tech\" <http://example.org/feed>: failed: HTTP 404 second line"),
             qPrintable(lines[1]));
    QVERIFY(lines[2].endsWith(" INFO files: saved"));
    // Each line starts with its local time.
    QVERIFY(QDateTime::fromString(lines[0].section(' ', 0, 0), Qt::ISODate).isValid());
  }

  void aFullFileIsRotatedAndOnlyTheNewestAreKept() {
    TempHome home;
    const QString path = QString::fromStdString(home.path() + "state/p.log");
    QVERIFY(InstallAppLog(path));
    // With its number and prefix each line exceeds 1000 bytes, so the loop writes more than five
    // times MaxLogBytes.
    const std::string chunk(1000, 'x');
    // Enough lines for five files' worth of text.
    for (int i = 0; i < 5 * MaxLogBytes / 1000; ++i) LogInfo("update", std::to_string(i) + " " + chunk);
    LogInfo("update", "last line");
    RemoveAppLog();

    QVERIFY(QFileInfo(path).size() <= MaxLogBytes);
    QVERIFY(Text(path).contains("last line"));
    for (int i = 1; i <= KeptLogFiles; ++i) {
      QVERIFY2(QFile::exists(path + QString(".%1").arg(i)), qPrintable(QString::number(i)));
      QVERIFY(QFileInfo(path + QString(".%1").arg(i)).size() <= MaxLogBytes);
    }
    QVERIFY(!QFile::exists(path + QString(".%1").arg(KeptLogFiles + 1)));
    // The newest rotated file ends where the current one begins.
    const QString previous = Text(path + ".1");
    // The text ends with a line break, so section -1 is empty and -2 is the last line. In "time
    // INFO update: 17 xxx" field 3 is the 17.
    const int lastInPrevious = previous.section('\n', -2, -2).section(' ', 3, 3).toInt();
    const int firstInCurrent = Text(path).section('\n', 0, 0).section(' ', 3, 3).toInt();
    // A step of exactly one shows that rotation neither lost nor repeated a line.
    QCOMPARE(firstInCurrent, lastInPrevious + 1);
  }

  void aFolderThatCannotBeWrittenLeavesTheProgramRunning() {
    TempHome home;
    // A plain file takes the folder's name, so the folder can't be created.
    WriteAll(home.path() + "blocker", "a file where the folder should be");
    QVERIFY(!InstallAppLog(QString::fromStdString(home.path() + "blocker/pelinor.log")));
    qCInfo(lcUpdate) << "goes nowhere";
    LogInfo("update", "goes nowhere");
  }
};

QTEST_GUILESS_MAIN(AppLogTest)
#include "AppLog_test.moc"
