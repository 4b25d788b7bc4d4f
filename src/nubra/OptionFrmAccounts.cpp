// The options dialog's page of online accounts: the list, the fields of the
// selected account, a test login on a worker thread, and on OK the accounts
// file and each account's folder in the channel tree.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

#include "NubraText.h"
#include "OptionFrm.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelTree.h"
#include "core/desktop/StartupFiles.h"
#include "core/sync/AccountTree.h"
#include "core/sync/TtrssAccount.h"

namespace {
const char* const Section = "OptionForm";

QString U(const char* text) { return QString::fromUtf8(text); }
QString Q(const std::string& text) { return QString::fromStdString(text); }
// Looks the key up in this dialog's section of the language texts, with the built-in text as the
// fallback.
QString Text(const char* key, const char* fallback) { return NubraCaption(Section, key, U(fallback)); }

// Returns the same pointer with its own type, so a widget can be created, named and assigned in
// one expression.
template <typename W>
W* Named(W* w, const char* name) {
  w->setObjectName(name);
  return w;
}

QString Caption(const AccountSettings& a) { return Q(a.title.empty() ? a.user + "@" + a.url : a.title); }

bool IsWebAddress(const std::string& url) {
  QString u = Q(url).toLower();
  return (u.startsWith("http://") && u.size() > 7) || (u.startsWith("https://") && u.size() > 8);
}
}  // namespace

TOptionForm::~TOptionForm() {
  // A login still on its way belongs to code this dialog's library holds: it
  // ends (its time-out bounds the wait) before the dialog goes.
  for (const QPointer<QThread>& t : logins_) {
    // The pointer turns null by itself once the thread object has been deleted.
    if (!t) continue;
    t->wait();
    // The finished handler can no longer run for a thread still in this list, so its deletion
    // falls to the destructor.
    delete t.data();
  }
}

// The page is built without a parent, so the caller has to place it. Grid rows 0 to 3 hold the
// text fields, 4 the interval, 5 the test button and 6 its answer across both columns.
QWidget* TOptionForm::BuildAccountPage() {
  auto* page = Named(new QWidget, "AccountSetup");
  AccountGroupBox = Named(new QGroupBox(U("在线账户（Tiny Tiny RSS 服务器）："), page), "AccountGroupBox");
  AccountListBox = Named(new QListWidget(AccountGroupBox), "AccountListBox");
  AccountListBox->setMaximumHeight(90);
  AddAccountBtn = Named(new QPushButton(U("添加"), AccountGroupBox), "AddAccountBtn");
  RemoveAccountBtn = Named(new QPushButton(U("删除"), AccountGroupBox), "RemoveAccountBtn");
  auto* listButtons = new QVBoxLayout;
  listButtons->addWidget(AddAccountBtn);
  listButtons->addWidget(RemoveAccountBtn);
  listButtons->addStretch(1);
  auto* list = new QHBoxLayout;
  list->addWidget(AccountListBox, 1);
  list->addLayout(listButtons);

  AccountPanel = Named(new QWidget(AccountGroupBox), "AccountPanel");
  AccountTitleLabel = Named(new QLabel(U("名称："), AccountPanel), "AccountTitleLabel");
  AccountUrlLabel = Named(new QLabel(U("服务器地址："), AccountPanel), "AccountUrlLabel");
  AccountUserLabel = Named(new QLabel(U("用户名："), AccountPanel), "AccountUserLabel");
  AccountPasswordLabel = Named(new QLabel(U("密码："), AccountPanel), "AccountPasswordLabel");
  AccountTitleEdit = Named(new QLineEdit(AccountPanel), "AccountTitleEdit");
  AccountUrlEdit = Named(new QLineEdit(AccountPanel), "AccountUrlEdit");
  AccountUrlEdit->setPlaceholderText("https://");
  AccountUserEdit = Named(new QLineEdit(AccountPanel), "AccountUserEdit");
  AccountPasswordEdit = Named(new QLineEdit(AccountPanel), "AccountPasswordEdit");
  AccountPasswordEdit->setEchoMode(QLineEdit::Password);
  auto* grid = new QGridLayout(AccountPanel);
  grid->setContentsMargins(0, 0, 0, 0);
  QLabel* labels[] = {AccountTitleLabel, AccountUrlLabel, AccountUserLabel, AccountPasswordLabel};
  QLineEdit* edits[] = {AccountTitleEdit, AccountUrlEdit, AccountUserEdit, AccountPasswordEdit};
  for (int i = 0; i < 4; ++i) {
    grid->addWidget(labels[i], i, 0);
    grid->addWidget(edits[i], i, 1);
    labels[i]->setBuddy(edits[i]);
  }
  // The automatic update syncs the account this often.
  AccountIntervalLabel = Named(new QLabel(U("自动同步间隔（分钟）："), AccountPanel), "AccountIntervalLabel");
  AccountIntervalEdit = Named(new QSpinBox(AccountPanel), "AccountIntervalEdit");
  // The range is set before the value, because a spin box clamps a value to the range it has at
  // that moment.
  AccountIntervalEdit->setRange(1, MaxAccountSyncMinutes);
  AccountIntervalEdit->setValue(DefaultAccountSyncMinutes);
  AccountIntervalLabel->setBuddy(AccountIntervalEdit);
  grid->addWidget(AccountIntervalLabel, 4, 0);
  grid->addWidget(AccountIntervalEdit, 4, 1, Qt::AlignLeft);
  // The spin box also signals when the program sets its value, so the flag keeps filling the
  // fields from counting as an edit.
  connect(AccountIntervalEdit, &QSpinBox::valueChanged, this, [this] {
    if (!showingAccount_) AccountEdited();
  });
  TestLoginBtn = Named(new QPushButton(U("测试登录"), AccountPanel), "TestLoginBtn");
  LoginAnswerLabel = Named(new QLabel(AccountPanel), "LoginAnswerLabel");
  LoginAnswerLabel->setWordWrap(true);
  LoginAnswerLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(TestLoginBtn, 5, 1, Qt::AlignLeft);
  grid->addWidget(LoginAnswerLabel, 6, 0, 1, 2);

  auto* g = new QVBoxLayout(AccountGroupBox);
  g->addLayout(list);
  g->addWidget(AccountPanel);
  auto* l = new QVBoxLayout(page);
  l->addWidget(AccountGroupBox);
  l->addStretch(1);
  return page;
}

// Starts again from the stored accounts: edits and removals held in memory are dropped, and the
// first account is shown if there is one.
void TOptionForm::LoadAccountList() {
  accounts_ = LoadAccounts();
  removedKeys_.clear();
  // With the list silent while it is refilled, ShowAccount runs once, by the direct call at the
  // end.
  QSignalBlocker quiet(AccountListBox);
  AccountListBox->clear();
  for (const AccountSettings& a : accounts_) AccountListBox->addItem(Caption(a));
  shownAccount_ = -1;
  AccountListBox->setCurrentRow(accounts_.empty() ? -1 : 0);
  ShowAccount(AccountListBox->currentRow());
}

// Any row outside the list, -1 included, means no account: the fields show the defaults of an
// empty account and the panel and remove button are disabled.
void TOptionForm::ShowAccount(int row) {
  shownAccount_ = row >= 0 && row < static_cast<int>(accounts_.size()) ? row : -1;
  const AccountSettings shown = shownAccount_ >= 0 ? accounts_[shownAccount_] : AccountSettings{};
  AccountTitleEdit->setText(Q(shown.title));
  AccountUrlEdit->setText(Q(shown.url));
  AccountUserEdit->setText(Q(shown.user));
  AccountPasswordEdit->setText(Q(shown.password));
  showingAccount_ = true;
  // An interval of zero or less is displayed as the default; the stored account keeps its number
  // until a field is edited.
  AccountIntervalEdit->setValue(shown.syncMinutes > 0 ? shown.syncMinutes : DefaultAccountSyncMinutes);
  showingAccount_ = false;
  AccountPanel->setEnabled(shownAccount_ >= 0);
  RemoveAccountBtn->setEnabled(shownAccount_ >= 0);
  LoginAnswerLabel->clear();
  ++loginGeneration_;  // an answer still coming is for other fields
}

// Copies all the fields, not just the one edited, into the selected account in memory.
void TOptionForm::AccountEdited() {
  if (shownAccount_ < 0) return;
  AccountSettings& a = accounts_[shownAccount_];
  a.title = AccountTitleEdit->text().trimmed().toStdString();
  a.url = AccountUrlEdit->text().trimmed().toStdString();
  a.user = AccountUserEdit->text().trimmed().toStdString();
  // The password is not trimmed, since spaces at its ends may belong to it.
  a.password = AccountPasswordEdit->text().toStdString();
  a.syncMinutes = AccountIntervalEdit->value();
  accountsChanged_ = true;
  // The list entry follows at once, as its caption is made from the title or from the user and
  // address.
  if (QListWidgetItem* item = AccountListBox->item(shownAccount_)) item->setText(Caption(a));
}

void TOptionForm::AddAccountBtnClick() {
  // A key no account had in this dialog, removed ones included: a removed
  // account's files are not handed to a new one.
  std::vector<AccountSettings> taken = accounts_;
  // Removed accounts join the copy as entries with nothing but a key, which is enough to mark that
  // key as taken.
  for (const std::string& key : removedKeys_) {
    taken.emplace_back();
    taken.back().key = key;
  }
  AccountSettings a;
  a.key = NewAccountKey(taken);
  a.title = Text("NewAccountTitle", "新账户").toStdString();
  accounts_.push_back(a);
  accountsChanged_ = true;
  AccountListBox->addItem(Caption(a));
  AccountListBox->setCurrentRow(static_cast<int>(accounts_.size()) - 1);
  AccountUrlEdit->setFocus();
}

void TOptionForm::RemoveAccountBtnClick() {
  int row = shownAccount_;
  if (row < 0) return;
  LangText ask = NubraText(
      Section, "RemoveAccountMsg",
      U("确定要删除账户“%1”吗？\n单击“确定”后，频道树中该账户的文件夹及其已下载的内容都将被删除。"), U("确认"));
  // Any answer but Yes leaves the account alone.
  if (ShowFixedMessage(this, ask.caption.arg(Caption(accounts_[row])), ask.hint, QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // The key is saved before the erase, after which this row would be the next account.
  removedKeys_.push_back(accounts_[row].key);
  accounts_.erase(accounts_.begin() + row);
  accountsChanged_ = true;
  {
    // Taking the item moves the current row, so signals wait until list and accounts match again.
    // takeItem hands over ownership, hence the delete.
    QSignalBlocker quiet(AccountListBox);
    delete AccountListBox->takeItem(row);
  }
  // The next account moves up into the gap, or the new last one is taken. Removing row 2 of three
  // gives min(2, 1) = 1; removing the only account gives -1.
  int next = std::min(row, static_cast<int>(accounts_.size()) - 1);
  AccountListBox->setCurrentRow(next);
  // Called directly because the list sends no row change when the current row number stays the
  // same, although the account behind it is another one.
  ShowAccount(next);
}

void TOptionForm::TestLoginBtnClick() {
  if (shownAccount_ < 0) return;
  const AccountSettings& a = accounts_[shownAccount_];
  if (!IsWebAddress(a.url)) {
    LoginAnswerLabel->setText(Text("AccountUrlMsg", "服务器地址必须以 http:// 或 https:// 开头。"));
    emit LoginAnswered(false, LoginAnswerLabel->text());
    return;
  }
  const int generation = ++loginGeneration_;
  LoginAnswerLabel->setText(Text("LoginRunningMsg", "正在登录……"));
  // The worker has its own copy of what it needs; the password stays in memory.
  auto status = std::make_shared<SyncStatus>();
  // The thread touches neither widgets nor accounts_. It writes the shared status before it
  // finishes, and the dialog reads it only afterwards, so no lock is needed.
  QThread* worker = QThread::create([config = AccountConfigOf(a), status] {
    TtrssAccount account(config);
    *status = account.Login();
  });
  // Recorded before the start, so the destructor can find every login that may be running.
  logins_.emplace_back(worker);
  // With the dialog as context, this runs in the dialog's thread, where labels may be changed.
  connect(worker, &QThread::finished, this, [this, worker, status, generation] {
    worker->deleteLater();
    std::erase_if(logins_, [worker](const QPointer<QThread>& t) { return !t || t == worker; });
    // A login started as number 4 is ignored once another account or test has raised the counter
    // to 5. The clean-up above is still done for it.
    if (generation != loginGeneration_) return;
    QString answer = status->Ok() ? Text("LoginOkMsg", "登录成功，服务器接受了该用户名和密码。") : Q(status->Text());
    LoginAnswerLabel->setText(answer);
    emit LoginAnswered(status->Ok(), answer);
  });
  worker->start();
}

// Stops at the first account with a fault; an empty list passes. The address is tested first, then
// the user name, then the core's own check.
Result<> TOptionForm::CheckAccounts() {
  for (size_t i = 0; i < accounts_.size(); ++i) {
    const AccountSettings& a = accounts_[i];
    QString why;
    if (!IsWebAddress(a.url))
      why = Text("AccountUrlMsg", "服务器地址必须以 http:// 或 https:// 开头。");
    else if (a.user.empty())
      why = Text("AccountUserMsg", "请输入用户名。");
    else if (std::string core = CheckAccount(a); !core.empty())
      why = Q(core);
    if (why.isEmpty()) continue;
    // The account is shown with its fault.
    OptionListBox->setCurrentRow(Notebook1->count() - 1);
    AccountListBox->setCurrentRow(static_cast<int>(i));
    return Fail((Text("AccountFaultMsg", "账户“%1”无法保存：").arg(Caption(a)) + why).toStdString());
  }
  return {};
}

// The accounts file is written before the channel tree is touched. A failure on the way leaves
// accountsChanged_ set, so the next call runs through all steps again.
Result<> TOptionForm::WriteAccounts() {
  if (!accountsChanged_) return {};
  if (Result<> saved = SaveAccounts(accounts_); !saved) return saved;
  std::string error;
  // The folders need a channel list to live in.
  if (!FileExists(ChannelsFilePath()) && !WriteFileAtomic(ChannelsFilePath(), EmptyChannelList, &error))
    return Fail(error);
  ChannelTree tree(ChannelsFilePath());
  if (!tree.LoadChannelTree(&error)) return Fail(error);
  for (const std::string& key : removedKeys_)
    if (Result<> removed = RemoveAccountFromTree(tree, key); !removed) return removed;
  // Cleared only when every removal has succeeded, and before folders are made, so a failure there
  // does not repeat the removals.
  removedKeys_.clear();
  // Each account's folder, empty until its first sync fills it.
  for (const AccountSettings& a : accounts_)
    if (Result<> made = EnsureAccountFolder(tree, a.key, a.title.empty() ? a.user + "@" + a.url : a.title); !made)
      return made;
  accountsChanged_ = false;
  return {};
}
