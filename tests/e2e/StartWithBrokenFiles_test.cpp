// The real program started on data files broken by a power cut or a hand edit:
// it opens its window (and answers on its instance socket) with the defaults
// of each broken file, keeps the broken file beside it, and ends normally.

#include <QLocalSocket>
#include <QProcess>
#include <memory>

#include "../app/AppTestSupport.h"
#include "RunningProgram.h"
#include "core/base/Paths.h"
#include "core/desktop/InstanceProtocol.h"
#include "core/extended/ExtendedFile.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"

using namespace apptest;
using namespace e2etest;

class StartWithBrokenFilesTest : public QObject {
  Q_OBJECT

 private slots:
  void programStartsWithTheDefaultsOfEachBrokenFile() {
    struct Case {
      const char* what;
      std::string (*path)();
      std::string bytes;
    } cases[] = {
        {"empty settings", [] { return ConfigFilePath(); }, ""},
        {"settings cut short", [] { return ConfigFilePath(); }, "<?xml version=\"1.0\"?>\r\n<VuvEzeder_Torvane_so"},
        {"empty channel list", [] { return ChannelsFilePath(); }, ""},
        {"extended file cut short", [] { return ExtendedFilePath(); }, "<Extended><body><outline"},
        {"broken language file", [] { return LanguageFolder() + DefaultLanguageName; }, "<Language><Read"},
    };
    for (const Case& c : cases) {
      TempHome home;
      RecordInstallPath();
      WriteChannels(Channel("Old", "http://127.0.0.1:9/rss"));
      // Leftovers of a crash in the middle of an update.
      WriteAll(FeedsFolder() + "{DEAD}.xml_", "<rss>");
      WriteAll(ChannelsFilePath() + ".tmp~999999999", "half");
      const std::string icons = GetIconFolder();
      QVERIFY(!icons.empty());
      WriteAll(icons + "{DEAD}.ico_", "half an icon");
      WriteAll(c.path(), c.bytes);

      QProcess program;
      program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      program.start(QString(PELINOR_BIN_DIR) + "/pelinor", {});
      QVERIFY(program.waitForStarted(10000));
      QVERIFY2(WaitFor([&] { return ProgramAnswers() || program.state() != QProcess::Running; }, 60000), c.what);
      QVERIFY2(program.state() == QProcess::Running, c.what);
      program.terminate();
      QVERIFY(program.waitForFinished(30000));
      QCOMPARE(program.exitStatus(), QProcess::NormalExit);
      QCOMPARE(program.exitCode(), 0);

      std::vector<std::string> kept = KeptCopies(c.path());
      QVERIFY2(kept.size() == 1, c.what);
      QCOMPARE(ReadAll(kept[0]), c.bytes);
      QVERIFY(!FileExists(FeedsFolder() + "{DEAD}.xml_"));
      QVERIFY(!FileExists(ChannelsFilePath() + ".tmp~999999999"));
      QVERIFY(!FileExists(icons + "{DEAD}.ico_"));
    }
  }
};

PELINOR_APP_TEST_MAIN(StartWithBrokenFilesTest)
#include "StartWithBrokenFiles_test.moc"
