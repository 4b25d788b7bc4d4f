// A feed link handed over from outside: the real pelinor-handoff talks to the
// real running program (started by the test, or by the tool itself when none
// runs), and the program's window opens the new-channel wizard with the
// address.
#include <signal.h>

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <memory>

#include "../app/AppTestSupport.h"
#include "ResultCheck.h"
#include "RunningProgram.h"
#include "app/dialogs/DialogTexts.h"
#include "app/dialogs/NewChannelFrm.h"
#include "app/platform/NubraLibrary.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/window/MainForm.h"
#include "app/window/ProgramWiring.h"
#include "app/window/SingleInstance.h"
#include "core/channels/OpmlFile.h"
#include "core/desktop/HandoffFile.h"
#include "core/desktop/InstanceProtocol.h"

using namespace apptest;
using namespace e2etest;

namespace {

// Runs the built pelinor-handoff; its exit code, or -1 when it did not end.
int RunHandoffTool(const QStringList& args) {
  QProcess tool;
  tool.start(QString(PELINOR_BIN_DIR) + "/pelinor-handoff", args);
  if (!tool.waitForFinished(30000)) {
    tool.kill();
    tool.waitForFinished();
    return -1;
  }
  return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// The process id the running program wrote into its instance lock.
qint64 RunningProgramPid() {
  QLockFile lock(QString::fromStdString(InstanceSocketPath()) + ".lock");
  qint64 pid = 0;
  QString host, app;
  return lock.getLockInfo(&pid, &host, &app) ? pid : 0;
}

}  // namespace

class HandoffTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;

 private slots:
  void init() {
    home_ = std::make_unique<TempHome>();
    RecordInstallPath();
    WriteChannels(Channel("Old", "http://old.example/rss"));
  }
  void cleanup() { home_.reset(); }

  void toolReachesTheRunningProgram() {
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QString(PELINOR_BIN_DIR) + "/pelinor", {});
    QVERIFY(program.waitForStarted(10000));
    QVERIFY2(WaitFor(ProgramAnswers, 60000), "the program does not listen");
    QCOMPARE(RunningProgramPid(), qint64(program.processId()));

    QCOMPARE(RunHandoffTool({"feed://127.0.0.1:9/blog/rss.xml", "Blog"}), 0);
    QCOMPARE(ReadAll(HandoffFilePath()), std::string("Blog\r\nhttp://127.0.0.1:9/blog/rss.xml\r\n1\r\n"));
    // The program keeps answering while its wizard is open.
    QCOMPARE(RunHandoffTool({"feeds:127.0.0.1:9/atom", "Page", "0"}), 0);
    QCOMPARE(ReadAll(HandoffFilePath()), std::string("Page\r\nhttps://127.0.0.1:9/atom\r\n0\r\n"));
    QVERIFY(program.state() == QProcess::Running);

    // The program ends through its normal shutdown.
    program.terminate();
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY(!ProgramAnswers());
  }

  void toolStartsTheProgramWhenItIsNotRunning() {
    QVERIFY(!ProgramAnswers());
    QCOMPARE(RunHandoffTool({"feed:http://127.0.0.1:9/news.xml"}), 0);
    QVERIFY(ProgramAnswers());
    QCOMPARE(ReadAll(HandoffFilePath()),
             std::string("http://127.0.0.1:9/news.xml\r\nhttp://127.0.0.1:9/news.xml\r\n1\r\n"));
    // The program the tool started is ended by its process id.
    qint64 pid = RunningProgramPid();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
    QVERIFY(WaitFor([] { return !ProgramAnswers(); }, 30000));
  }

  // The receipt in the window: the socket message opens the wizard with the
  // web address of line 2 (a page and a link alike), under the selected folder.
  void receiptOpensTheWizardWithTheAddress() {
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    WriteChannels("<outline text=\"News\" title=\"News\">\n" + Channel("Old", "http://old.example/rss") +
                  "</outline>\n");
    TSingleInstance instance;
    QVERIFY(instance.TryLock());
    TVuvEzedMainForm form;
    QVERIFY(StartRunningWindow(instance, form));
    QVERIFY(instance.IsListening());
    // Select the folder "News".
    QAbstractItemModel* model = form.TreeView()->model();
    auto findNews = [model] {
      QModelIndexList found =
          model->match(model->index(0, 0), Qt::DisplayRole, "News", 1, Qt::MatchStartsWith | Qt::MatchRecursive);
      return found.isEmpty() ? QModelIndex() : found.first();
    };
    QVERIFY(findNews().isValid());
    form.TreeView()->setCurrentIndex(findNews());

    struct Case {
      HandoffRecord record;
      bool add;
    } cases[] = {
        {{"A page", "feed://127.0.0.1:9/same.xml", HandoffKindPage}, false},
        {{"A link", "feed://127.0.0.1:9/same.xml", HandoffKindLink}, true},
    };
    for (const Case& c : cases) {
      QVERIFY(WriteHandoffFile(c.record));
      QString seenUrl, seenName;
      std::string seenParent;
      QTimer driver;
      driver.setInterval(20);
      connect(&driver, &QTimer::timeout, [&] {
        auto* wizard = qobject_cast<TNewChannelForm*>(QApplication::activeModalWidget());
        if (!wizard || !seenUrl.isEmpty()) return;
        seenUrl = wizard->UrlEdit->text();
        seenName = wizard->ChannelNameEdit->text();
        seenParent = wizard->ParentPath;
        if (!c.add) {
          wizard->CancelBtn->click();
          return;
        }
        wizard->CheckCheckBox->setChecked(false);
        wizard->NextBtn->click();
        wizard->ChannelNameEdit->setText("Handed over");
        wizard->FinishBtn->click();
      });
      driver.start();
      QVERIFY(TSingleInstance::SendToRunning(QString::fromLatin1(HandoffReadyMessage)));
      QTRY_VERIFY_WITH_TIMEOUT(!seenUrl.isEmpty(), 10000);
      QTRY_VERIFY(!QApplication::activeModalWidget());
      QCOMPARE(seenUrl, QString("http://127.0.0.1:9/same.xml"));
      QCOMPARE(seenName, QString());  // the handed-over title is not taken as the name
      QVERIFY2(seenParent == "\"News\"", seenParent.c_str());
    }
    // The channel was added below the selected folder and shows there at once.
    QCOMPARE(Unwrap(GetOutlineAttr(ChannelsFilePath(), "\"News\",\"Handed over\"", "xmlUrl")),
             std::string("http://127.0.0.1:9/same.xml"));
    form.TreeView()->expand(findNews());
    QTRY_COMPARE(model->rowCount(findNews()), 2);
    QVERIFY(!model->match(model->index(0, 0), Qt::DisplayRole, "Handed over", 1, Qt::MatchRecursive).isEmpty());
    // The hand-off file stays as it was.
    QCOMPARE(ReadAll(HandoffFilePath()), std::string("A link\r\nfeed://127.0.0.1:9/same.xml\r\n1\r\n"));

    // An address that is not a web address is refused with a message, and no
    // wizard opens.
    QStringList refusals;
    SetDialogMessageHook([&](MessageKind, const QString& key, const QString& text, const QString&) {
      refusals << key + ": " + text;
      return false;
    });
    for (const char* url : {"file:///etc/passwd", "feed:file:///etc/passwd", "javascript:alert(1)", "data:text/html,x",
                            "ftp://127.0.0.1:9/rss", "/etc/passwd"}) {
      refusals.clear();
      QVERIFY(WriteHandoffFile({"Hostile", url, HandoffKindLink}));
      QVERIFY(TSingleInstance::SendToRunning(QString::fromLatin1(HandoffReadyMessage)));
      QTRY_COMPARE_WITH_TIMEOUT(refusals.size(), 1, 10000);
      QVERIFY2(refusals[0].startsWith("HandoffRefused: "), qPrintable(refusals[0]));
      QVERIFY(!QApplication::activeModalWidget());
    }
    SetDialogMessageHook({});

    // A missing file opens nothing.
    RemoveFile(HandoffFilePath());
    QVERIFY(TSingleInstance::SendToRunning(QString::fromLatin1(HandoffReadyMessage)));
    QTest::qWait(300);
    QVERIFY(!QApplication::activeModalWidget());
    form.RequestClose();
  }

  // A hand-off while the wizard is open: that wizard takes the new address,
  // back on its first page, and no second wizard opens on top of it. The
  // wizard runs modally, so the driver checks it from inside its loop.
  void handoffWhileTheWizardIsOpenGoesToThatWizard() {
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    TSingleInstance instance;
    QVERIFY(instance.TryLock());
    TVuvEzedMainForm form;
    QVERIFY(StartRunningWindow(instance, form));

    const QString second = "https://127.0.0.1:9/two.xml";
    QPointer<TNewChannelForm> first;
    int step = 0;
    bool sameWizard = false, backOnPageOne = false, nameCleared = false, nextOnly = false;
    int openWizards = 0;
    QString firstAddress;
    QTimer driver;
    driver.setInterval(20);
    connect(&driver, &QTimer::timeout, [&] {
      auto* wizard = qobject_cast<TNewChannelForm*>(QApplication::activeModalWidget());
      if (!wizard) return;
      if (step == 0) {
        first = wizard;
        firstAddress = wizard->UrlEdit->text();
        // The user has gone on to page two of the first address.
        wizard->CheckCheckBox->setChecked(false);
        wizard->NextBtn->click();
        wizard->ChannelNameEdit->setText("First");
        step = 1;
        WriteHandoffFile({"Two", second.toStdString(), HandoffKindPage});
        TSingleInstance::SendToRunning(QString::fromLatin1(HandoffReadyMessage));
      } else if (step == 1 && wizard->UrlEdit->text() == second) {
        // The second message has been handled: compare what it left.
        sameWizard = wizard == first;
        for (QWidget* w : QApplication::topLevelWidgets())
          if (qobject_cast<TNewChannelForm*>(w) && w->isVisible()) ++openWizards;
        backOnPageOne = wizard->Notebook->currentIndex() == 0;
        nameCleared = wizard->ChannelNameEdit->text().isEmpty();
        nextOnly = wizard->NextBtn->isEnabled() && !wizard->FinishBtn->isEnabled() && !wizard->PrevBtn->isEnabled();
        step = 2;
        wizard->CancelBtn->click();
      } else if (step == 2) {
        wizard->CancelBtn->click();  // any wizard left over fails the checks below, not by a hang
      }
    });
    driver.start();
    QVERIFY(WriteHandoffFile({"One", "feed://127.0.0.1:9/one.xml", HandoffKindLink}));
    QVERIFY(TSingleInstance::SendToRunning(QString::fromLatin1(HandoffReadyMessage)));
    QTRY_VERIFY_WITH_TIMEOUT(step == 2 && !QApplication::activeModalWidget(), 15000);
    QCOMPARE(firstAddress, QString("http://127.0.0.1:9/one.xml"));
    QVERIFY(sameWizard);
    QCOMPARE(openWizards, 1);
    QVERIFY(backOnPageOne);
    QVERIFY(nameCleared);
    QVERIFY(nextOnly);
    // The cancelled wizard is gone: the next hand-off opens a new one.
    QTRY_VERIFY(!TNewChannelForm::OpenWizard());
    form.RequestClose();
  }
};

PELINOR_APP_TEST_MAIN(HandoffTest)
#include "Handoff_test.moc"
