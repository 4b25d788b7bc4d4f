// The channels of an online account in the window, against a real Tiny Tiny
// RSS server: the new-channel wizard in an account's folder subscribes on the
// server, moves into, out of and within an account are refused, and deleting
// an account channel unsubscribes first (the channel stays when the server says no).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <functional>
#include <memory>

#include "AppTestSupport.h"
#include "RecordedMessages.h"
#include "TtrssServer.h"
#include "app/dialogs/NewChannelFrm.h"
#include "app/platform/NubraLibrary.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/tree/TreePane.h"
#include "app/window/MainForm.h"
#include "core/sync/AccountSettings.h"
#include "core/sync/AccountTree.h"
#include "core/sync/TtrssAccount.h"

using namespace apptest;

namespace {
constexpr const char* AccountKey = "srv";

// The account's feeds as the server lists them: feed url -> category id.
std::map<std::string, long long> ServerFeeds(const TtrssUser& user) {
  AccountConfig config;
  config.url = TtrssServer::Shared().Url();
  config.user = user.login;
  config.password = user.password;
  TtrssAccount account(config);
  std::vector<RemoteFeed> feeds;
  SyncStatus listed = account.GetFeeds(feeds);
  if (!listed.Ok()) qWarning("getFeeds: %s", listed.Text().c_str());
  std::map<std::string, long long> out;
  for (const RemoteFeed& f : feeds) out[f.url] = f.categoryId;
  return out;
}

// Outlines of the channel list file below the account's folder: "path [type lid]".
QStringList AccountOutlines() {
  ChannelTree tree(ChannelsFilePath());
  QStringList out;
  if (!tree.LoadChannelTree()) return out;
  tree.LoadAllFolders();
  NodeId account = FindAccountFolder(tree, AccountKey);
  for (NodeId n = tree.NextInTreeOrder(account); account != NoNode && n != NoNode && tree.IsInSubtree(n, account);
       n = tree.NextInTreeOrder(n)) {
    const ChannelNode* node = tree.Node(n);
    QString path = QString::fromStdString(node->info.text);
    for (NodeId p = tree.Parent(n); p != account; p = tree.Parent(p))
      path = QString::fromStdString(tree.Node(p)->info.text) + "/" + path;
    out << path + " [" + QString::fromStdString(node->info.type + " " + node->info.lid) + "]";
  }
  return out;
}
}  // namespace

class AccountChannelsTest : public QObject {
  Q_OBJECT
  TtrssServer* server_ = nullptr;
  std::unique_ptr<TempHome> home_;
  TtrssUser user_;
  long long news_ = 0, kept_ = 0;

  // One user per test: category News holding feed "kept", the account saved
  // and its folder mirrored, beside a plain channel and folder.
  bool SetUpAccount(const std::string& stem) {
    try {
      server_ = &TtrssServer::Shared();
    } catch (const std::exception& e) {
      qWarning("%s", e.what());
      return false;
    }
    home_ = std::make_unique<TempHome>();
    user_ = server_->AddUser(stem);
    news_ = server_->AddCategory(user_, "News");
    server_->WriteFeed(stem + "-kept.xml", RssWithItems("Kept", 2));
    kept_ = server_->Subscribe(user_, stem + "-kept.xml", news_);
    AccountSettings a;
    a.key = AccountKey;
    a.title = "Server";
    a.url = server_->Url();
    a.user = user_.login;
    a.password = user_.password;
    if (!SaveAccounts({a}).ok()) return false;
    WriteChannels(Channel("Plain", "http://127.0.0.1:1/p.xml") + "<outline text=\"Folder\" title=\"Folder\"/>\n");
    ChannelTree tree(ChannelsFilePath());
    if (!tree.LoadChannelTree()) return false;
    return MirrorAccountTree(tree, AccountKey, "Server", {{news_, "News"}},
                             {{kept_, news_, "Kept", TtrssServer::FeedUrl(stem + "-kept.xml"), 0}})
        .ok();
  }

  QString KeptOutline() const {
    return QString("News/Kept [sync-feed %1]").arg(QString::fromStdString(AccountChannelLid(AccountKey, kept_)));
  }

 private slots:
  void cleanup() { home_.reset(); }

  void wizardSubscribesOnTheServer() {
    QVERIFY(SetUpAccount("wizard"));
    std::optional<AccountSettings> account;
    for (const AccountSettings& a : LoadAccounts()) account = a;
    QVERIFY(account);
    server_->WriteFeed("wizard-new.xml", RssWithItems("Newcomer", 3));
    const std::string good = TtrssServer::FeedUrl("wizard-new.xml");
    const std::string missing = TtrssServer::FeedUrl("wizard-missing.xml");

    Messages messages;
    TNewChannelForm form;
    form.SetUp(ChannelsFilePath(), "\"Server\",\"News\"", QString::fromStdString(missing));
    form.SetAccount(*account, news_);
    // The server checks the address: there is no local check and no update time to choose.
    QVERIFY(!form.CheckCheckBox->isVisibleTo(&form));
    QVERIFY(!form.UpdateTimeComboBox->isVisibleTo(&form));
    QVERIFY(form.FinishBtn->isEnabled());

    // An address the server cannot use: its answer in words, and the wizard stays.
    QSignalSpy done(&form, &TNewChannelForm::SubscribeDone);
    form.FinishBtn->click();
    QVERIFY(!form.FinishBtn->isEnabled());  // the server is asked on a worker thread
    QVERIFY(done.wait(120000));
    QCOMPARE(done.at(0).at(0).toBool(), false);
    QString words = done.at(0).at(1).toString();
    QVERIFY2(words == QString::fromStdString(SubscribeOutcomeText(SubscribeOutcome::CannotDownload)) ||
                 words == QString::fromStdString(SubscribeOutcomeText(SubscribeOutcome::NotAFeed)),
             qPrintable(words));
    QCOMPARE(form.InfoLabel->text(), words);
    QCOMPARE(messages.keys, QStringList{"NotSubscribedMsg"});
    QCOMPARE(form.Tag, 0);
    QVERIFY(form.FinishBtn->isEnabled());
    QVERIFY(!ServerFeeds(user_).count(missing));

    // A feed the server can read: subscribed in the folder's category, and the
    // channel is in that folder with the server's feed id.
    form.UrlEdit->setText(QString::fromStdString(good));
    form.ChannelNameEdit->setText("Newcomer");
    done.clear();
    form.FinishBtn->click();
    QVERIFY(done.wait(120000));
    QCOMPARE(done.at(0).at(0).toBool(), true);
    QCOMPARE(done.at(0).at(1).toString(), QString::fromStdString(SubscribeOutcomeText(SubscribeOutcome::Added)));
    QCOMPARE(form.Tag, 1);
    std::map<std::string, long long> feeds = ServerFeeds(user_);
    QVERIFY(feeds.count(good));
    QCOMPARE(feeds[good], news_);
    QStringList outlines = AccountOutlines();
    QCOMPARE(outlines.size(), 3);
    QVERIFY2(outlines.last().startsWith("News/Newcomer [sync-feed srv-f"), qPrintable(outlines.join("; ")));
  }

  void movesInvolvingTheAccountAreRefused() {
    QVERIFY(SetUpAccount("moves"));
    std::unique_ptr<TVuvEzedMainForm> form;
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    QVERIFY(ShowNewForm(form));
    form->Tree().FullExpandChannelMenuClick();
    TChannelTreeModel* m = form->TreeModel();
    auto node = [m](const QString& caption) {
      return m->match(m->index(0, 0), Qt::DisplayRole, caption, 1, Qt::MatchStartsWith | Qt::MatchRecursive).value(0);
    };
    const QStringList before = AccountOutlines();
    QCOMPARE(before, QStringList({"News [sync-category srv-c" + QString::number(news_) + "]", KeptOutline()}));
    struct Move {
      const char* node;
      const char* target;
    } moves[] = {{"Kept", "Folder"}, {"Plain", "News"}, {"Kept", "Server"}, {"News", "Folder"}};
    for (const Move& mv : moves) {
      for (QMessageBox* box : form->findChildren<QMessageBox*>("InfoBox")) box->close();
      QApplication::processEvents();
      form->TreeView()->setCurrentIndex(node(mv.node));
      form->TreeView()->DragAllowed = true;
      form->TreeView()->DropOn(node(mv.target));
      QCOMPARE(AccountOutlines(), before);
      QVERIFY2(node("Plain").parent() == m->index(0, 0), mv.node);
      QMessageBox* shown = nullptr;
      for (QMessageBox* box : form->findChildren<QMessageBox*>("InfoBox"))
        if (box->isVisible()) shown = box;
      QVERIFY2(shown, mv.node);
      QVERIFY(shown->text().contains(QString::fromUtf8("服务器不允许更改频道所在的分类")));
    }
    // Outside the account a channel still moves.
    form->TreeView()->setCurrentIndex(node("Plain"));
    form->TreeView()->DropOn(node("Folder"));
    QCOMPARE(node("Plain").parent(), node("Folder"));
  }

  void deletingUnsubscribesFirst() {
    QVERIFY(SetUpAccount("delete"));
    // A channel the server does not know: it refuses, and the channel stays.
    {
      ChannelTree tree(ChannelsFilePath());
      QVERIFY(tree.LoadChannelTree());
      tree.LoadAllFolders();
      TREE_INFO_OPMLSTRUCT r;
      r.text = r.title = "Ghost";
      r.type = AccountChannelType;
      r.lid = AccountChannelLid(AccountKey, 987654);
      QVERIFY(tree.AddOutlineChild(FindAccountFolder(tree, AccountKey), r).ok());
    }
    std::unique_ptr<TVuvEzedMainForm> form;
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    QVERIFY(ShowNewForm(form));
    form->Tree().FullExpandChannelMenuClick();
    TChannelTreeModel* m = form->TreeModel();
    auto node = [m](const QString& caption) {
      return m->match(m->index(0, 0), Qt::DisplayRole, caption, 1, Qt::MatchStartsWith | Qt::MatchRecursive).value(0);
    };
    // Questions are answered yes.
    QTimer yes;
    yes.setInterval(0);
    QObject::connect(&yes, &QTimer::timeout, [] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box && box->isVisible() && box->button(QMessageBox::Yes)) box->button(QMessageBox::Yes)->click();
    });
    yes.start();
    auto visibleInfo = [&form]() -> QString {
      for (QMessageBox* box : form->findChildren<QMessageBox*>("InfoBox"))
        if (box->isVisible()) return box->text();
      return {};
    };

    // The account's own folder and a category are not deleted as channels are.
    for (const char* folder : {"Server", "News"}) {
      form->TreeView()->setCurrentIndex(node(folder));
      form->Tree().DelChannelMenuClick();
      QVERIFY2(!visibleInfo().isEmpty(), folder);
      for (QMessageBox* box : form->findChildren<QMessageBox*>("InfoBox")) box->close();
    }
    QCOMPARE(AccountOutlines().size(), 3);

    form->TreeView()->setCurrentIndex(node("Ghost"));
    form->Tree().DelChannelMenuClick();
    QVERIFY(WaitFor([&] { return !visibleInfo().isEmpty(); }, 120000));
    QVERIFY2(visibleInfo().contains(QString::fromUtf8("服务器没有退订这个频道")), qPrintable(visibleInfo()));
    QVERIFY(node("Ghost").isValid());
    QCOMPARE(AccountOutlines().size(), 3);

    const std::string keptUrl = TtrssServer::FeedUrl("delete-kept.xml");
    QVERIFY(ServerFeeds(user_).count(keptUrl));
    form->TreeView()->setCurrentIndex(node("Kept"));
    form->Tree().DelChannelMenuClick();
    QVERIFY(WaitFor([&] { return !node("Kept").isValid(); }, 120000));
    QVERIFY(!ServerFeeds(user_).count(keptUrl));
    QVERIFY(!AccountOutlines().contains(KeptOutline()));
  }
};

QTEST_MAIN(AccountChannelsTest)
#include "AccountChannels_test.moc"
