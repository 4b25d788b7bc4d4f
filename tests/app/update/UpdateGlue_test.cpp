// The window follows a batch in steps: every download finished by a step is
// applied in it, and the tree rows and the update panel it changed are shown
// once, at the step's end; the update panel's text never lays out the window.
#include "app/update/UpdateGlue.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <map>
#include <set>

#include "AppTestSupport.h"
#include "LoopbackHttpServer.h"
#include "ResultCheck.h"
#include "app/platform/NubraLibrary.h"
#include "app/window/StatusPanel.h"
#include "core/net/DownloadQueue.h"
#include "core/settings/Settings.h"

using namespace apptest;

namespace {
// Counts the layout requests a widget receives.
class LayoutRequests : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::LayoutRequest) ++count;
    return false;
  }
};
}  // namespace

class UpdateGlueTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;
  std::unique_ptr<LoopbackHttpServer> server_;
  std::unique_ptr<TVuvEzedMainForm> form_;

  // Channels C0..C(n-1) at the top level, each with a feed of three items;
  // the names in stalled never answer.
  void ShowChannels(int n, const std::set<int>& stalled = {}) {
    std::string body;
    for (int i = 0; i < n; ++i) {
      const std::string path = "/" + std::to_string(i) + ".xml";
      if (stalled.count(i))
        server_->Stall(path);
      else
        server_->ServeText(path, Feed("Feed " + std::to_string(i), 3));
      body += Channel("C" + std::to_string(i), server_->Url(path));
    }
    WriteChannels(body);
    Unwrap(StoreSettingValue(MainSetting, "ThreadCount", std::to_string(n)));
    QVERIFY(ShowNewForm(form_));
  }
  QModelIndex Root() const { return form_->TreeModel()->index(0, 0); }
  // How often each row under the root was named by the dataChanged signals seen.
  static std::map<int, int> RowsAnnounced(const QSignalSpy& spy) {
    std::map<int, int> times;
    for (const QList<QVariant>& args : spy) {
      auto from = args.at(0).value<QModelIndex>(), to = args.at(1).value<QModelIndex>();
      if (!from.parent().isValid()) continue;  // the root's own caption
      for (int r = from.row(); r <= to.row(); ++r) ++times[r];
    }
    return times;
  }

 private slots:
  void init() {
    home_ = std::make_unique<TempHome>();
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    server_ = std::make_unique<LoopbackHttpServer>();
  }
  void cleanup() {
    form_.reset();
    server_.reset();
    home_.reset();
  }

  // Six downloads finished before the window looks: one step applies all of
  // them and each row repaints once, though each went through several states.
  void downloadsFinishedTogetherAreAppliedInOneStep() {
    ShowChannels(6);
    TUpdateGlue* glue = form_->Updates();
    glue->Scheduler().UpdateAllChannelMenuClick();
    QCOMPARE(glue->Scheduler().RunningUpdates(), 6);
    QVERIFY(glue->Downloads().WaitForFinished(std::chrono::seconds(20), 6));
    QSignalSpy changed(form_->TreeModel(), &QAbstractItemModel::dataChanged);

    glue->Drain();

    QCOMPARE(glue->Scheduler().RunningUpdates(), 0);
    for (int i = 0; i < 6; ++i)
      QCOMPARE(form_->TreeModel()->index(i, 0, Root()).data().toString(), QString("C%1(3/3)").arg(i));
    QVERIFY2(changed.count() <= 2, qPrintable(QString::number(changed.count())));
    const std::map<int, int> rows = RowsAnnounced(changed);
    QCOMPARE(int(rows.size()), 6);
    for (const auto& [row, times] : rows) QCOMPARE(times, 1);
    QCOMPARE(form_->Status().UpdateStatusText(), QString());  // the batch's end shows at once
  }

  // While a download still runs, what a step applied waits for the step's
  // end: nothing repaints inside the drain, then the rows and the progress
  // appear together.
  void changesOfAStepShowAtItsEnd() {
    ShowChannels(4, {3});
    TUpdateGlue* glue = form_->Updates();
    glue->Scheduler().UpdateAllChannelMenuClick();
    QVERIFY(glue->Downloads().WaitForFinished(std::chrono::seconds(20), 3));
    const QString before = form_->Status().UpdateStatusText();
    QVERIFY2(before.endsWith("(0/4)"), qPrintable(before));
    QSignalSpy changed(form_->TreeModel(), &QAbstractItemModel::dataChanged);

    glue->Drain();

    QCOMPARE(glue->Scheduler().RunningUpdates(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(form_->Status().UpdateStatusText(), before);
    QTRY_VERIFY(changed.count() > 0);
    QVERIFY2(form_->Status().UpdateStatusText().endsWith("(3/4)"), qPrintable(form_->Status().UpdateStatusText()));
    const std::map<int, int> rows = RowsAnnounced(changed);
    QCOMPARE(int(rows.size()), 3);
    for (const auto& [row, times] : rows) {
      QVERIFY(row < 3);
      QCOMPARE(times, 1);
    }
    QCOMPARE(form_->TreeModel()->index(3, 0, Root()).data(Qt::DisplayRole).toString(), QString("C3"));
  }

  // A change outside a step (an edit of the user) repaints at once.
  void changesOutsideAStepShowAtOnce() {
    ShowChannels(2);
    QSignalSpy changed(form_->TreeModel(), &QAbstractItemModel::dataChanged);
    ChannelTree* tree = form_->TreeModel()->Tree();
    NodeId first = tree->FirstChild(tree->Root());
    tree->SetState(first, NodeState::Failed);
    QCOMPARE(changed.count(), 1);
  }

  void updatePanelTextDoesNotLayOutTheWindow_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("progress") << QString::fromUtf8("正在更新：News->Channel (12/2000)");
    QTest::newRow("long path") << QString::fromUtf8("正在更新：") + QString("Folder->").repeated(80) + "Channel (1/2)";
    QTest::newRow("line break") << QString("first line\nsecond line");
  }
  void updatePanelTextDoesNotLayOutTheWindow() {
    QFETCH(QString, text);
    ShowChannels(1);
    QStatusBar* bar = form_->statusBar();
    auto* panel = bar->findChild<QLabel*>("RSSStatusBarUpdate");
    QVERIFY(panel);
    form_->Status().SetUpdateStatus(QString::fromUtf8("正在更新：x (0/1)"));
    QCoreApplication::processEvents();
    const QRect window = form_->geometry(), central = form_->centralWidget()->geometry(), status = bar->geometry(),
                own = panel->geometry();
    const QSize hint = panel->sizeHint();
    LayoutRequests requests;
    bar->installEventFilter(&requests);

    form_->Status().SetUpdateStatus(text);
    QCoreApplication::processEvents();

    QCOMPARE(form_->Status().UpdateStatusText(), text);
    QCOMPARE(panel->sizeHint(), hint);
    QCOMPARE(requests.count, 0);
    QCOMPARE(form_->geometry(), window);
    QCOMPARE(form_->centralWidget()->geometry(), central);
    QCOMPARE(bar->geometry(), status);
    QCOMPARE(panel->geometry(), own);
    QCOMPARE(panel->toolTip(), text);  // a cut text is whole in the tooltip
    bar->removeEventFilter(&requests);
  }
};

PELINOR_APP_TEST_MAIN(UpdateGlueTest)
#include "UpdateGlue_test.moc"
