// An online account in the real window, against a real Tiny Tiny RSS server
// on 127.0.0.1: update-all fills the account's folder while the window keeps
// running, and reading an item of an account channel in its list reaches the
// server without a sync, and so does starring it from the list or the Item menu.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <map>
#include <memory>

#include "../app/AppTestSupport.h"
#include "TtrssServer.h"
#include "app/lists/ItemListModel.h"
#include "app/lists/ListViewFram.h"
#include "app/platform/NubraLibrary.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/update/AccountGlue.h"
#include "app/update/UpdateGlue.h"
#include "app/window/CommandBars.h"
#include "app/window/MainForm.h"
#include "app/window/ReadingCommands.h"
#include "app/window/TabArea.h"
#include "core/store/AccountFeedFile.h"
#include "core/sync/AccountSettings.h"
#include "core/sync/AccountTree.h"

using namespace apptest;

// Plays one scenario in which each step builds on the state the one before left behind. The
// account and an empty local list are saved first, then the window is opened and asked to update;
// the article ids needed later are read back from the account's feed file. A mark made in the
// window is followed to that file and, through the API, to the server. Server answers, the batch
// and the tree's counts are polled with a time limit, because they change later than the click.
class AccountWindowTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;
  // Declared after home_, so that even without cleanup() the window would be destroyed before the
  // home it works in.
  std::unique_ptr<TVuvEzedMainForm> form_;

  // Finds the first node whose caption starts with the text, at any depth; a prefix is needed
  // because captions carry counts, as in "Alpha(3/3)". Without a match value(0) gives an invalid
  // index, which the wait after the update relies on. Look a node up again instead of keeping its
  // index, since a changed model can make it stale.
  QModelIndex Node(const QString& caption) {
    TChannelTreeModel* m = form_->TreeModel();
    return m->match(m->index(0, 0), Qt::DisplayRole, caption, 1, Qt::MatchStartsWith | Qt::MatchRecursive).value(0);
  }

 private slots:
  void cleanup() {
    form_.reset();
    home_.reset();
  }

  void updateAllFillsTheAccountFolderAndReadMarksReachTheServer() {
    TtrssServer* server = nullptr;
    try {
      // A std::exception thrown while getting the server fails the test with its own text.
      server = &TtrssServer::Shared();
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
    home_ = std::make_unique<TempHome>();
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    TtrssUser user = server->AddUser("window");
    long long news = server->AddCategory(user, "News");
    server->WriteFeed("window-a.xml", RssWithItems("Alpha", 3));
    long long feed = server->Subscribe(user, "window-a.xml", news);
    AccountSettings account;
    account.key = "srv";
    account.title = "My server";
    account.url = server->Url();
    account.user = user.login;
    account.password = user.password;
    // The account and an empty local list are on disk before the window is built, so "Alpha" can
    // only come from the account.
    QVERIFY(SaveAccounts({account}).ok());
    WriteChannels("");
    QVERIFY(ShowNewForm(form_));

    form_->findChild<QAction*>("UpdateAllChannelBtn")->trigger();
    // Both conditions are needed: right after the trigger the batch may not have started, and a
    // node may appear before the batch has ended.
    QVERIFY(WaitFor([&] { return Node("Alpha").isValid() && !form_->Updates()->Scheduler().BatchRunning(); }, 30000));
    QCOMPARE(Node("Alpha").data().toString(), QString("Alpha(3/3)"));
    QCOMPARE(Node("Alpha").parent(), Node("News"));
    QCOMPARE(Node("News").parent(), Node("My server"));

    // Reading an item in the channel's list sends the mark on its own.
    form_->TreeView()->setCurrentIndex(Node("Alpha"));
    TListViewFrame* list = form_->Tabs().ActiveList();
    QVERIFY(list);
    QVERIFY(WaitFor([&] { return list->Model()->rowCount() == 3; }));
    list->ClickRow(0, 1);
    std::map<long long, bool> marks;
    QVERIFY(ReadAccountMarks(AccountFeedPath("srv", feed), marks));
    // The click read one of the three items, so one id is marked; 0 means that none was found.
    long long readId = 0;
    for (const auto& [id, read] : marks)
      if (read) readId = id;
    QVERIFY(readId != 0);
    QVERIFY(WaitFor([&] { return server->ArticleUnread(user, readId) == "false"; }, 15000));
    QVERIFY(WaitFor([&] { return Node("Alpha").data().toString() == QString("Alpha(2/3)"); }));

    // Starring: the list's entry, then the Item menu of the menu bar; the
    // mark shows at once, reaches the server, and the starred view follows.
    auto starredOnServer = [&](long long id) {
      std::string answer = server->Api(user, "getArticle", "\"article_id\":\"" + std::to_string(id) + "\"");
      return answer.find("\"marked\":true") != std::string::npos;
    };
    list->ListView()->setCurrentIndex(list->Model()->index(1, 1));
    // Taken before starring, because the star becomes part of the display text.
    const QString title = list->Model()->index(1, 1).data().toString();
    list->OperPopupMenuPopup();
    QAction* entry = list->findChild<QAction*>("StarItemMenu");
    QVERIFY(entry && entry->isVisible() && entry->isEnabled() && !entry->isChecked());
    entry->trigger();
    QCOMPARE(list->Model()->index(1, 1).data().toString(), QString::fromUtf8("\u2605 ") + title);
    std::map<long long, AccountItemMarks> stored;
    QVERIFY(ReadAccountItemMarks(AccountFeedPath("srv", feed), stored));
    long long starredId = 0;
    for (const auto& [id, m] : stored)
      if (m.starred) starredId = id;
    QVERIFY(starredId != 0);
    QVERIFY(WaitFor([&] { return starredOnServer(starredId); }, 15000));
    list->findChild<QAction*>("StarredListMenu")->trigger();
    QCOMPARE(list->Model()->rowCount(), 1);
    list->ListView()->setCurrentIndex(list->Model()->index(0, 1));

    QAction* barStar = form_->Reading().Action("StarItemAction");
    QVERIFY(barStar);
    QVERIFY(form_->Bars().BarMenuOf(TCommandBars::BarMenu::Item)->actions().contains(barStar));
    form_->Reading().ShowStarState();
    QVERIFY(barStar->isEnabled() && barStar->isChecked());
    barStar->trigger();
    QVERIFY(WaitFor([&] { return !starredOnServer(starredId); }, 15000));
    QVERIFY(ReadAccountItemMarks(AccountFeedPath("srv", feed), stored));
    QVERIFY(!stored[starredId].starred);
    // Triggered again, the starred view must be built anew rather than switched off: 0 rows, not
    // 3.
    list->findChild<QAction*>("StarredListMenu")->trigger();
    QCOMPARE(list->Model()->rowCount(), 0);
    // Nothing waits to be sent.
    QVERIFY(WaitFor([&] { return form_->Updates()->Accounts().Stage().QueuedMarks("srv") == 0; }));
  }
};

QTEST_MAIN(AccountWindowTest)
#include "AccountWindow_test.moc"
