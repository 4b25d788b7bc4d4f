// Notices reach the desktop's notification service on a private session bus
// started by the test; without a service the own popup shows them, one at a time.
#include "app/platform/DesktopNotifier.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QTest>
#include <memory>

#include "AppTestSupport.h"
#include "ChildProcess.h"
#include "LoopbackHttpServer.h"
#include "app/platform/NubraLibrary.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/update/UpdateGlue.h"
#include "app/window/AlertForm.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"

using namespace apptest;

namespace {
// A stand-in for the desktop's notification service: records every Notify.
class StubNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  // The arguments of one Notify call that the tests compare, kept in order of arrival.
  struct Call {
    QString app, icon, summary, body;
    QVariantMap hints;
  };
  QList<Call> calls;

 public slots:
  // The unnamed parameters still count: the slot's types form the D-Bus signature, and a call with
  // the standard arguments would not find a slot that lacked one.
  uint Notify(const QString& app, uint, const QString& icon, const QString& summary, const QString& body,
              const QStringList&, const QVariantMap& hints, int) {
    calls.push_back({app, icon, summary, body, hints});
    // The size after the push serves as the notice's id, so the first notice gets 1 and 0 is never
    // returned.
    return static_cast<uint>(calls.size());
  }
  QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

// The stand-in, serving on its own connection to the bus while it lives.
class StubService {
 public:
  // Registers the object before the service name, so whoever sees the name finds the object
  // already there. If either step fails, registered is false and the test stops at its first
  // check.
  StubService(const QString& address, const QString& connection) : name_(connection) {
    QDBusConnection bus = QDBusConnection::connectToBus(address, name_);
    registered =
        bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &stub, QDBusConnection::ExportAllSlots) &&
        bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
  }
  // Gives the name back to the bus, since the test without a service needs it to be unowned.
  ~StubService() {
    QDBusConnection(name_).unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(name_);
  }
  // A copy would release the same name and connection a second time.
  StubService(const StubService&) = delete;
  StubService& operator=(const StubService&) = delete;

  StubNotifications stub;
  bool registered = false;

 private:
  QString name_;
};

// Gives an empty text while the file does not exist yet, which lets initTestCase poll for it.
std::string ReadAllOrEmpty(const std::string& path) {
  std::string text;
  ReadFileBytes(path, text);
  return text;
}

QList<TAlertForm*> VisibleAlerts() {
  QList<TAlertForm*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* a = qobject_cast<TAlertForm*>(w); a && a->isVisible()) out << a;
  return out;
}
}  // namespace

class DesktopNotifierTest : public QObject {
  Q_OBJECT
  std::unique_ptr<ChildProcess> bus_;
  QString address_;

 private slots:
  // Starts a private bus for the whole run and takes its address from what the daemon prints.
  void initTestCase() {
    if (!ProgramAvailable("dbus-daemon")) QSKIP("dbus-daemon is not installed");
    // The process id keeps test runs at the same time from sharing one file.
    const std::string file = QDir::tempPath().toStdString() + "/pelinor-bus-address-" + std::to_string(getpid());
    bus_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address"}, file);
    // Waiting for the line end, not just for some text, avoids reading half an address.
    QVERIFY(WaitFor([&] { return ReadAllOrEmpty(file).find('\n') != std::string::npos; }, 10000));
    address_ = QString::fromStdString(ReadAll(file)).trimmed().section('\n', 0, 0);
    RemoveFile(file);
    // The program's own session bus connection is made on first use: point it here first.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    QVERIFY(QDBusConnection::sessionBus().isConnected());
  }

  // Runs after each test, also a failed one, so the permission to use the bus does not leak into
  // the next.
  void cleanup() { TDesktopNotifier::AllowBusForTesting(false); }

  void noticesGoToTheDesktopServiceWhenOneRuns() {
    TDesktopNotifier::AllowBusForTesting(true);
    StubService service(address_, QStringLiteral("stub"));
    QVERIFY(service.registered);
    const StubNotifications& stub = service.stub;

    TempHome home;
    QVERIFY(TDesktopNotifier::Show(QStringLiteral("12 channels updated")));
    // The stub is served by this thread's event loop, which QTRY_COMPARE keeps running until the
    // call arrives.
    QTRY_COMPARE(stub.calls.size(), 1);
    QCOMPARE(stub.calls[0].app, QString("Pelinor"));
    QCOMPARE(stub.calls[0].icon, QString("pelinor"));
    QCOMPARE(stub.calls[0].body, QString("12 channels updated"));
    QCOMPARE(stub.calls[0].hints.value("desktop-entry").toString(), QString("pelinor"));
    QVERIFY(VisibleAlerts().isEmpty());                                        // no popup beside it
    QCOMPARE(ReadAll(MsgFilePath()), std::string("12 channels updated\r\n"));  // the hand-over file too
  }

  // An update in the real window ends with its notice at the service.
  void theUpdateNoticeReachesTheService() {
    TDesktopNotifier::AllowBusForTesting(true);
    // A connection name of its own, as connectToBus returns the existing connection for a name
    // already in use.
    StubService service(address_, QStringLiteral("stub2"));
    QVERIFY(service.registered);
    const StubNotifications& stub = service.stub;
    TempHome home;
    // Points the library search at a folder inside the temporary home that the test does not
    // create.
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home.path() + "nolib")});
    LoopbackHttpServer server;
    server.ServeText("/a.xml", Feed("Feed A", 3));
    WriteChannels(Channel("Solo", server.Url("/a.xml")));
    std::unique_ptr<TVuvEzedMainForm> form;
    QVERIFY(ShowNewForm(form));
    TChannelTreeModel* model = form->TreeModel();
    // Matches by prefix because a caption can carry counts after the name, and recursively because
    // the channel lies below the root row. The selection has to be set before the update, which
    // takes the selected channel.
    form->TreeView()->setCurrentIndex(
        model->match(model->index(0, 0), Qt::DisplayRole, "Solo", 1, Qt::MatchStartsWith | Qt::MatchRecursive)
            .value(0));
    form->Updates()->Scheduler().UpdateSelChannelMenuClick();
    QTRY_COMPARE_WITH_TIMEOUT(stub.calls.size(), 1, 15000);
    QCOMPARE(stub.calls[0].body, QString::fromUtf8("更新完成。"));
    QVERIFY(VisibleAlerts().isEmpty());
  }

  void withoutAServiceTheOwnPopupShowsOneNoticeAtATime() {
    TDesktopNotifier::AllowBusForTesting(true);
    // The bus announces the release of the name asynchronously, so an earlier stub may still seem
    // registered for a moment.
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.Notifications"));
    TempHome home;
    // False means that no service took the notice and the popup shows it. The second notice takes
    // the place of the first, leaving one visible alert with the text "second".
    QVERIFY(!TDesktopNotifier::Show("first"));
    QVERIFY(!TDesktopNotifier::Show("second"));
    const QList<TAlertForm*> shown = VisibleAlerts();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0]->Text(), QString("second"));
    // Closes the popup so that it does not outlast the test as a top-level window.
    TAlertForm::CloseAll();
  }
};

PELINOR_APP_TEST_MAIN(DesktopNotifierTest)
#include "DesktopNotifier_test.moc"
