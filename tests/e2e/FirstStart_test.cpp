// The built program's first start speaks the desktop's language: Chinese
// under a Chinese locale, English under any other; a later start under
// another locale keeps the language chosen.
#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/desktop/InstanceProtocol.h"
#include "core/settings/FirstLanguage.h"
#include "core/settings/Settings.h"

namespace {
QProcessEnvironment EnvWithLocale(const std::string& runtime, const QString& lang) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) env.remove(name);
  env.insert("LANG", lang);
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
  return env;
}

// Whether the running program's socket in runtime answers.
bool Answers(const std::string& runtime) {
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime));
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(InstanceSocketPath()));
  const bool up = socket.waitForConnected(200);
  socket.abort();
  return up;
}

// Starts the program, waits until it is up (its window's socket answers, so
// the start has made its choices) and ends it.
bool StartAndEnd(const std::string& runtime, const QString& lang) {
  QProcess program;
  program.setProcessEnvironment(EnvWithLocale(runtime, lang));
  program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
  program.start(QString(PELINOR_BIN_DIR) + "/pelinor", {});
  if (!program.waitForStarted(10000)) return false;
  const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
  const bool up = QTest::qWaitFor([&] { return Answers(runtime); }, 60000);
  qputenv("XDG_RUNTIME_DIR", savedRuntime);
  program.terminate();
  if (!program.waitForFinished(30000)) {
    program.kill();
    program.waitForFinished();
    return false;
  }
  return up;
}
}  // namespace

class FirstStartTest : public QObject {
  Q_OBJECT
 private slots:
  void languageOfTheFirstStart() {
    struct Case {
      QString firstLang, laterLang;
      const char* file;
    };
    const QList<Case> cases = {
        {"en_US.UTF-8", "zh_CN.UTF-8", EnglishLanguageName},
        {"zh_CN.UTF-8", "en_US.UTF-8", DefaultLanguageName},
        {"de_DE.UTF-8", "zh_TW.UTF-8", EnglishLanguageName},
    };
    for (const Case& c : cases) {
      TempHome home;
      std::string runtime = home.path() + "run";
      MakeFolders(runtime);
      QVERIFY2(StartAndEnd(runtime, c.firstLang), qPrintable(c.firstLang));
      QCOMPARE(ReadSetting(MainSetting, "LanguagePath"), LanguageFolder() + c.file);
      QVERIFY2(StartAndEnd(runtime, c.laterLang), qPrintable(c.laterLang));
      QCOMPARE(ReadSetting(MainSetting, "LanguagePath"), LanguageFolder() + c.file);
    }
  }
};

QTEST_GUILESS_MAIN(FirstStartTest)
#include "FirstStart_test.moc"
