// The options dialog's online accounts against a real Tiny Tiny RSS server:
// the test login answers in words without blocking the dialog, and OK keeps
// the accounts (never the password in clear) and their folders in the channel
// tree; a removed account's folder and files go.
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>

#include "ChildProcess.h"
#include "ModalDriver.h"
#include "TestSupport.h"
#include "TtrssServer.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelTree.h"
#include "core/store/AccountFeedFile.h"
#include "core/sync/AccountSettings.h"
#include "core/sync/AccountTree.h"
#include "nubra/OptionFrm.h"

namespace {
// Types into the fields as the user does (the page follows textEdited).
void Fill(TOptionForm& form, const QString& title, const QString& url, const QString& user, const QString& password) {
  for (auto [edit, text] : {std::pair{form.AccountTitleEdit, title}, std::pair{form.AccountUrlEdit, url},
                            std::pair{form.AccountUserEdit, user}, std::pair{form.AccountPasswordEdit, password}}) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
}

// Every file under the home whose bytes hold text.
QStringList FilesHolding(const std::string& home, const std::string& text) {
  QStringList found;
  QDirIterator it(QString::fromStdString(home), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QString path = it.next();
    std::string bytes;
    if (ReadFileBytes(path.toStdString(), bytes) && bytes.find(text) != std::string::npos) found << path;
  }
  return found;
}

// The captions of the account folders in the channel list file, by key.
std::map<std::string, std::string> AccountFolders() {
  ChannelTree tree(ChannelsFilePath());
  std::map<std::string, std::string> out;
  if (!tree.LoadChannelTree()) return out;
  for (NodeId n = tree.FirstChild(tree.Root()); n != NoNode; n = tree.NextSibling(n)) {
    const ChannelNode* node = tree.Node(n);
    if (node->hasRecord && node->info.type == AccountFolderType) out[node->info.lid] = node->info.text;
  }
  return out;
}
}  // namespace

class OptionFrmAccountsTest : public QObject {
  Q_OBJECT
 private slots:
  void testLoginAnswersInWords() {
    TtrssServer* server = nullptr;
    try {
      server = &TtrssServer::Shared();
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
    TempHome home;
    TtrssUser good = server->AddUser("options");
    TtrssUser noApi = server->AddUser("optnoapi", false);
    const std::string closed = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/";
    struct Case {
      const char* name;
      std::string url, user, password;
      bool ok;
      QString words;
    } cases[] = {
        {"right password", server->Url(), good.login, good.password, true,
         QString::fromUtf8("登录成功，服务器接受了该用户名和密码。")},
        {"wrong password", server->Url(), good.login, "not-" + good.password, false,
         QString::fromUtf8("用户名或密码错误。")},
        {"API disabled", server->Url(), noApi.login, noApi.password, false,
         QString::fromUtf8("服务器不允许该用户使用 API（请在该用户的偏好设置中启用 API 访问）。")},
        {"nothing listens", closed, good.login, good.password, false, QString::fromUtf8("无法连接到服务器：")},
        {"not a web address", "ftp://127.0.0.1/", good.login, good.password, false,
         QString::fromUtf8("服务器地址必须以 http:// 或 https:// 开头。")},
    };
    TOptionForm form;
    form.AddAccountBtn->click();
    for (const Case& c : cases) {
      QSignalSpy answered(&form, &TOptionForm::LoginAnswered);
      Fill(form, "Home", QString::fromStdString(c.url), QString::fromStdString(c.user),
           QString::fromStdString(c.password));
      form.TestLoginBtn->click();
      // The login runs on a worker thread: the click returns before the answer
      // (a refused address is answered at once, without a login).
      if (c.url.rfind("http", 0) == 0) QCOMPARE(answered.count(), 0);
      QVERIFY2(answered.count() == 1 || answered.wait(120000), c.name);
      QCOMPARE(answered.count(), 1);
      QCOMPARE(answered.at(0).at(0).toBool(), c.ok);
      QString words = answered.at(0).at(1).toString();
      QVERIFY2(words.startsWith(c.words), qPrintable(QString(c.name) + ": " + words));
      QCOMPARE(form.LoginAnswerLabel->text(), words);
      QVERIFY2(!words.contains(QString::fromStdString(c.password)), c.name);
    }
    // A test login writes nothing.
    QVERIFY(!FileExists(AccountsFilePath()));
  }

  void savedReloadedAndRemoved() {
    TempHome home;
    const QString secretA = "pw-Zq81!home", secretB = "pw-Kx42?work";
    {
      TOptionForm form;
      QCOMPARE(form.Notebook1->count(), form.OptionListBox->count());
      QCOMPARE(form.OptionListBox->item(6)->text(), QString::fromUtf8("在线账户"));
      QCOMPARE(form.AccountPasswordEdit->echoMode(), QLineEdit::Password);
      form.AddAccountBtn->click();
      Fill(form, "Home", "http://127.0.0.1:1/tt-rss/", "alice", secretA);
      // A new account syncs every 30 minutes unless told otherwise.
      QCOMPARE(form.AccountIntervalEdit->value(), 30);
      form.AccountIntervalEdit->selectAll();
      QTest::keyClicks(form.AccountIntervalEdit, "15");
      form.AddAccountBtn->click();
      Fill(form, "Work", "https://rss.work.test/", "bob", secretB);
      QCOMPARE(form.AccountIntervalEdit->value(), 30);
      QCOMPARE(form.AccountListBox->count(), 2);
      QCOMPARE(form.AccountListBox->item(1)->text(), QString("Work"));
      form.OkBtnClick();
      QCOMPARE(form.Tag, 1);
    }
    std::vector<AccountSettings> saved = LoadAccounts();
    QCOMPARE(saved.size(), size_t(2));
    QCOMPARE(saved[0].password, secretA.toStdString());
    QCOMPARE(saved[1].url, std::string("https://rss.work.test/"));
    QCOMPARE(saved[0].syncMinutes, 15);
    QCOMPARE(saved[1].syncMinutes, 30);
    QVERIFY(saved[0].key != saved[1].key);
    for (const QString& secret : {secretA, secretB})
      QVERIFY2(FilesHolding(home.path(), secret.toStdString()).isEmpty(),
               qPrintable(FilesHolding(home.path(), secret.toStdString()).join(", ")));
    QCOMPARE(AccountFolders(), (std::map<std::string, std::string>{{saved[0].key, "Home"}, {saved[1].key, "Work"}}));

    const std::string homeKey = saved[0].key;
    // The first sync filled Home; its stored feed and queue are its files.
    {
      ChannelTree tree(ChannelsFilePath());
      QVERIFY(tree.LoadChannelTree());
      QVERIFY(
          MirrorAccountTree(tree, saved[0].key, "Home", {{3, "News"}}, {{7, 3, "Seven", "http://[::1]/7", 0}}).ok());
      AccountFeedUpdate stored;
      stored.channelTitle = "Seven";
      stored.items = {{1, "one", "", "", "", 0, false}};
      QVERIFY(MergeAccountFeed(AccountFeedPath(saved[0].key, 7), stored).ok);
      QVERIFY(MakeFolders(AccountDataFolder(saved[0].key)));
      WriteAll(AccountDataFolder(saved[0].key) + "queue", "");
    }

    // Reopened: both accounts with their fields, the password hidden.
    ModalDriver driver;
    {
      TOptionForm form;
      QCOMPARE(form.AccountListBox->count(), 2);
      QCOMPARE(form.AccountTitleEdit->text(), QString("Home"));
      QCOMPARE(form.AccountPasswordEdit->text(), secretA);
      QCOMPARE(form.AccountIntervalEdit->value(), 15);
      form.AccountListBox->setCurrentRow(1);
      QCOMPARE(form.AccountUserEdit->text(), QString("bob"));
      form.AccountListBox->setCurrentRow(0);

      // Removing asks; "no" keeps the account.
      driver.answer = QMessageBox::No;
      form.RemoveAccountBtn->click();
      QCOMPARE(driver.messages.size(), qsizetype(1));
      QVERIFY(driver.messages[0].text.contains("Home"));
      QCOMPARE(form.AccountListBox->count(), 2);
      // "Yes", then Cancel: nothing is removed.
      driver.answer = QMessageBox::Yes;
      form.RemoveAccountBtn->click();
      QCOMPARE(form.AccountListBox->count(), 1);
      form.CancelBtn->click();
    }
    QCOMPARE(LoadAccounts().size(), size_t(2));
    QVERIFY(FileExists(AccountFeedPath(saved[0].key, 7)));
    {
      TOptionForm form;
      form.RemoveAccountBtn->click();
      form.OkBtnClick();
      QCOMPARE(form.Tag, 1);
    }
    saved = LoadAccounts();
    QCOMPARE(saved.size(), size_t(1));
    QCOMPARE(saved[0].title, std::string("Work"));
    QCOMPARE(AccountFolders(), (std::map<std::string, std::string>{{saved[0].key, "Work"}}));
    QVERIFY(!FileExists(AccountFeedPath(homeKey, 7)));
    QVERIFY(!FolderExists(AccountDataFolder(homeKey)));

    // An account that cannot be kept is shown with the reason; the dialog stays.
    {
      TOptionForm form;
      form.AddAccountBtn->click();
      Fill(form, "Broken", "rss.example/", "carol", "x");
      driver.messages.clear();
      form.OkBtnClick();
      QCOMPARE(form.Tag, 2);
      QCOMPARE(driver.messages.size(), qsizetype(1));
      QVERIFY(driver.messages[0].text.contains(QString::fromUtf8("http:// 或 https://")));
      QCOMPARE(form.Notebook1->currentIndex(), 6);
      QCOMPARE(form.AccountListBox->currentRow(), 1);
    }
    QCOMPARE(LoadAccounts().size(), size_t(1));
  }
};

QTEST_MAIN(OptionFrmAccountsTest)
#include "OptionFrmAccounts_test.moc"
