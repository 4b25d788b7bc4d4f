// Updating channels from a loopback HTTP server through the real window: one
// channel, a folder and all channels; counts in captions, list tabs that reload,
// controls disabled during a batch, failures on the node's picture.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <memory>

#include "../app/AppTestSupport.h"
#include "ChildProcess.h"
#include "LoopbackHttpServer.h"
#include "ResultCheck.h"
#include "app/dialogs/PropertyFram.h"
#include "app/lists/ItemListModel.h"
#include "app/lists/ListViewFram.h"
#include "app/platform/NubraLibrary.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/tree/TreePane.h"
#include "app/update/UpdateGlue.h"
#include "app/window/AlertForm.h"
#include "app/window/MainForm.h"
#include "app/window/PageControl.h"
#include "app/window/ProgramWiring.h"
#include "app/window/StatusPanel.h"
#include "app/window/TabArea.h"
#include "core/channels/OpmlFile.h"
#include "core/settings/Settings.h"

using namespace apptest;

class UpdateChannelsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;
  std::unique_ptr<LoopbackHttpServer> server_;
  std::unique_ptr<TVuvEzedMainForm> form_;

  // Finds a node by the start of its caption, at any depth, because an update appends counts:
  // "Solo" also finds "Solo(3/3)". The index is invalid when nothing matches. The tests look nodes
  // up again after an update instead of keeping an index across it.
  QModelIndex Node(const QString& caption) {
    TChannelTreeModel* m = form_->TreeModel();
    return m->match(m->index(0, 0), Qt::DisplayRole, caption, 1, Qt::MatchStartsWith | Qt::MatchRecursive).value(0);
  }
  // Idle needs all three: no batch, no running update and a stopped ThreadCheck timer. One of them
  // alone could be over while the others are not.
  bool Idle() {
    return !form_->Updates()->Scheduler().BatchRunning() && form_->Updates()->Scheduler().RunningUpdates() == 0 &&
           !form_->Updates()->Timer(SchedulerTimer::ThreadCheck)->isActive();
  }
  std::string Url(const std::string& path) { return server_->Url(path); }

 private slots:
  void init() {
    home_ = std::make_unique<TempHome>();
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    server_ = std::make_unique<LoopbackHttpServer>();
    // Each feed has a different number of items, 3, 4 and 5, so a caption's count also shows which
    // feed arrived.
    server_->ServeText("/a.xml", Feed("Feed A", 3));
    server_->ServeText("/b.xml", Feed("Feed B", 4));
    server_->ServeText("/c.xml", Feed("Feed C", 5));
    server_->ServeStatus("/gone.xml", 404);
    // Solo and Broken stand at the top level, Bee and Cee in the folder Local. The list is written
    // before the window is made, which reads it while starting.
    WriteChannels(Channel("Solo", Url("/a.xml")) + "<outline text=\"Local\" title=\"Local\">\n" +
                  Channel("Bee", Url("/b.xml")) + Channel("Cee", Url("/c.xml")) + "</outline>\n" +
                  Channel("Broken", Url("/gone.xml")));
    QVERIFY(ShowNewForm(form_));
  }
  void cleanup() {
    // The window goes first, so that no update of its own is left talking to a server that is
    // gone.
    form_.reset();
    server_.reset();
    home_.reset();
  }

  void updateOneChannelWithItsListOpen() {
    form_->TreeView()->setCurrentIndex(Node("Solo"));
    TListViewFrame* list = form_->Tabs().ActiveList();
    QVERIFY(list);  // an empty list of a channel that has no feed yet
    form_->Updates()->Scheduler().UpdateSelChannelMenuClick();
    // Checked directly after the start, with no event loop run in between, so the update cannot
    // have ended yet.
    QVERIFY(!form_->findChild<QAction*>("UpdateSelChannelBtn")->isEnabled());
    QVERIFY(!form_->findChild<QAction*>("OptionBtn")->isEnabled());
    QVERIFY(WaitFor([&] { return Idle(); }, 15000));
    // Unread items, then all items: all three are new.
    QCOMPARE(Node("Solo").data().toString(), QString("Solo(3/3)"));
    // The total is also written to the channel file, not only shown in the tree.
    QCOMPARE(Unwrap(GetOutlineAttr(ChannelsFilePath(), JoinOutlinePath({"Solo"}), "allinfo")), std::string("3"));
    QVERIFY(form_->findChild<QAction*>("UpdateSelChannelBtn")->isEnabled());
    // The open tab reloaded with the feed and took its title.
    QCOMPARE(list->Model()->rowCount(), 3);
    QCOMPARE(form_->Tabs().ListPages()->tabText(form_->Tabs().ListPages()->indexOf(list)), QString("Feed A"));
    // The end of the batch is announced.
    bool noticed = false;
    // The notice is a window of its own, so it is searched for among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* a = qobject_cast<TAlertForm*>(w)) noticed |= a->Text() == QString::fromUtf8("更新完成。");
    QVERIFY(noticed);
  }

  void updateFolderThenAllWithAFailure() {
    form_->TreeView()->setCurrentIndex(Node("Local"));
    form_->TreeView()->expand(Node("Local"));
    // The command works from a channel inside the folder: with Bee selected, Cee is updated as
    // well.
    form_->TreeView()->setCurrentIndex(Node("Bee"));
    form_->Updates()->Scheduler().UpdateSelTypeAllChannelMenuClick();
    QVERIFY(WaitFor([&] { return Idle(); }, 15000));
    QCOMPARE(Node("Bee").data().toString(), QString("Bee(4/4)"));
    QCOMPARE(Node("Cee").data().toString(), QString("Cee(5/5)"));
    // A caption without counts shows that the folder update left the channel outside it alone.
    QCOMPARE(Node("Solo").data().toString(), QString("Solo"));
    form_->Updates()->Scheduler().UpdateAllChannelMenuClick();
    QVERIFY(WaitFor([&] { return Idle(); }, 20000));
    QCOMPARE(Node("Solo").data().toString(), QString("Solo(3/3)"));
    NodeId broken = TChannelTreeModel::IdOf(Node("Broken"));
    // The failed channel is marked on its node, and the batch still reached its end.
    QCOMPARE(form_->TreeModel()->Tree()->Node(broken)->state, NodeState::Failed);
    // The time of the attempt is stored for a failed update too.
    QVERIFY(!Unwrap(GetOutlineAttr(ChannelsFilePath(), JoinOutlinePath({"Broken"}), "LastFreshTime")).empty());
  }

  void readMarksSurviveAnUnchangedFeed() {
    form_->TreeView()->setCurrentIndex(Node("Solo"));
    form_->Updates()->Scheduler().UpdateSelChannelMenuClick();
    QVERIFY(WaitFor([&] { return Idle(); }, 15000));
    TListViewFrame* list = form_->Tabs().ActiveList();
    // Opening the first item marks it read, so the unread count goes from 3 to 2 while the total
    // stays 3.
    list->ClickRow(0, 1);
    QCOMPARE(Node("Solo").data().toString(), QString("Solo(2/3)"));
    // The server gives the same feed again; were its items taken as new, the caption would return
    // to 3/3.
    form_->Updates()->Scheduler().UpdateSelChannelMenuClick();
    QVERIFY(WaitFor([&] { return Idle(); }, 15000));
    QCOMPARE(Node("Solo").data().toString(), QString("Solo(2/3)"));
    QCOMPARE(list->Model()->RowAt(0)->item.read, std::string("Y"));
  }

  void refreshNoticeFromTheList() {
    form_->TreeView()->setCurrentIndex(Node("Solo"));
    TListViewFrame* list = form_->Tabs().ActiveList();
    ITEM_NOTICE_STRUCT n;
    // The notice names the channel only by the tree id of the list it comes from.
    n.treeItemId = list->TreeItemId;
    form_->Tabs().DispatchNotice(NOTICE_REFRESH_CHANNEL, n);
    // The caption is part of the condition because the number of running updates may still be 0
    // before the download begins.
    QVERIFY(WaitFor(
        [&] {
          return form_->Updates()->Scheduler().RunningUpdates() == 0 && Node("Solo").data().toString() == "Solo(3/3)";
        },
        15000));
  }

  void openingAChannelWithoutFeedDownloadsWhenAsked() {
    // Has to be stored before the selection below, which is what starts the download.
    Unwrap(StoreSettingValue(MainSetting, "GetNewWhileNoneFile", "y"));
    form_->TreeView()->setCurrentIndex(Node("Solo"));
    TListViewFrame* list = form_->Tabs().ActiveList();
    QVERIFY(list);
    // Nothing waits between the selection and this check: the feed must be downloaded and loaded
    // by the time setCurrentIndex returns.
    QCOMPARE(list->Model()->rowCount(), 3);
    QCOMPARE(form_->Tabs().ListPages()->tabText(form_->Tabs().ListPages()->indexOf(list)), QString("Feed A"));
  }

  // Every failing channel says why: in its tooltip, in the status line when
  // selected, in its properties; the batch shows done/total while it runs,
  // clears it after, and its notice counts the failures.
  void failingChannelsSayWhy() {
    // Connects the properties dialog that is opened for each failing channel below.
    WireProgramDialogs(form_.get());
    server_->ServeText("/page.html", "<!DOCTYPE html><html><body>Welcome</body></html>", "text/html");
    server_->ServeStatus("/down.xml", 503);
    // A free port has no listener, so connecting to it fails, unlike the other cases, where the
    // server answers.
    const std::string closed = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/feed.xml";
    WriteChannels(Channel("Solo", Url("/a.xml")) + Channel("Broken", Url("/gone.xml")) +
                  Channel("Page", Url("/page.html")) + Channel("Down", Url("/down.xml")) + Channel("Closed", closed));
    // The window loaded the list from init() when it started; the five new channels appear only
    // after this reload.
    form_->Tree().LoadChannelTree();
    // Slows each answer down, so that the polling below can catch the progress text before the
    // batch ends.
    server_->SetLatency(std::chrono::milliseconds(150));
    form_->Updates()->Scheduler().UpdateAllChannelMenuClick();
    // Accepts 0 to 4 channels done out of 5, which is a batch still under way; "(5/5)" would not
    // match.
    const QRegularExpression progress(QString::fromUtf8("^正在更新：.+ \\([0-4]/5\\)$"));
    QVERIFY2(WaitFor([&] { return progress.match(form_->Status().UpdateStatusText()).hasMatch(); }, 15000),
             qPrintable(form_->Status().UpdateStatusText()));
    QVERIFY(WaitFor([&] { return Idle(); }, 30000));
    QCOMPARE(form_->Status().UpdateStatusText(), QString());  // "正在更新" does not stay

    // One channel for each kind of failure: missing address, a web page in place of a feed, server
    // error, and no connection. Solo is the fifth channel and succeeds.
    const struct {
      const char* name;
      const char* reason;
    } cases[] = {
        {"Broken", "服务器上没有这个频道（HTTP 404）。频道可能已经搬走，请检查频道地址。"},
        {"Page", "这个地址给出的不是频道文件（RSS 或 Atom），可能是网页或错误页。请检查频道地址。"},
        {"Down", "服务器出错（HTTP 503）。请稍候再试。"},
        {"Closed", "无法连接到服务器 127.0.0.1。服务器可能已关闭，或者被防火墙或代理阻止；请稍候再试。"},
    };
    for (const auto& c : cases) {
      const QString line = QString::fromUtf8("最近一次更新失败：") + QString::fromUtf8(c.reason);
      QModelIndex node = Node(c.name);
      // The reason is the last line of the tooltip, after a line break, so the text before it is
      // left open.
      QVERIFY2(node.data(Qt::ToolTipRole).toString().endsWith("\n" + line), c.name);
      form_->TreeView()->setCurrentIndex(node);
      QCOMPARE(form_->Status().Message(), line);
      // The properties dialog shows the same line.
      QString shown;
      // The properties dialog is modal and holds up the call that opens it, so this timer, firing
      // inside the dialog's own event loop, reads the label and closes it.
      QTimer driver;
      driver.setInterval(20);
      connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TPropertyForm*>(QApplication::activeModalWidget());
        // Until the dialog is up, the timer simply tries again 20 ms later.
        if (!dialog) return;
        shown = dialog->InfoLabel->text();
        dialog->CancelBtn->click();
      });
      // Must run before the next call, which returns only once the dialog is closed.
      driver.start();
      form_->Tree().ChannelPropertyMenuClick();
      // Stays empty, and so fails, if the dialog never appeared.
      QCOMPARE(shown, line);
    }
    // A channel that updated has no such line, and selecting it drops the last one.
    QVERIFY(!Node("Solo").data(Qt::ToolTipRole).toString().contains(QString::fromUtf8("失败")));
    form_->TreeView()->setCurrentIndex(Node("Solo"));
    QCOMPARE(form_->Status().Message(), QString());

    bool noticed = false;
    // The counts follow from the five channels: Solo brings 3 items, the other four fail.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* a = qobject_cast<TAlertForm*>(w))
        noticed |= a->Text() == QString::fromUtf8("1 个频道已更新，3 条新信息，4 个失败。");
    QVERIFY(noticed);

    // Once the address works again, the reason goes.
    server_->ServeText("/gone.xml", Feed("Back", 2));
    // Broken stays selected during the update, so the last check shows that the status line is
    // cleared without a new selection.
    form_->TreeView()->setCurrentIndex(Node("Broken"));
    form_->Updates()->Scheduler().UpdateSelChannelMenuClick();
    QVERIFY(WaitFor([&] { return Idle(); }, 15000));
    // The feed now served has 2 items, both unread.
    QCOMPARE(Node("Broken").data().toString(), QString("Broken(2/2)"));
    QVERIFY(!Node("Broken").data(Qt::ToolTipRole).toString().contains(QString::fromUtf8("失败")));
    QCOMPARE(form_->Status().Message(), QString());
  }

  void stopEndsTheBatch() {
    // With 300 ms per answer the downloads cannot be over when the stop comes right after the
    // start.
    server_->SetLatency(std::chrono::milliseconds(300));
    form_->Updates()->Scheduler().UpdateAllChannelMenuClick();
    form_->Updates()->Scheduler().StopFreshThreadMenuClick();
    QVERIFY(WaitFor([&] { return Idle(); }, 15000));
    // The button comes back after a stopped batch, as it does after a finished one.
    QVERIFY(form_->findChild<QAction*>("UpdateAllChannelBtn")->isEnabled());
  }
};

PELINOR_APP_TEST_MAIN(UpdateChannelsTest)
#include "UpdateChannels_test.moc"
