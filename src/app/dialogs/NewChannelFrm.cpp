/*
 * Runs the wizard that adds a channel, either to the local channel list or through a server
 * account. Page 0 takes the address; Next checks it through StartCheck and UrlCheckDone, which may
 * move on to page 1, offer the feeds a web page announces or check one more address.
 * FinishBtnClick writes the outline through AddOutline or, once SetAccount was called, asks the
 * server on a worker thread and writes it when the answer arrives. TakeAddress raises
 * addressGeneration_, by which results for a replaced address are recognised. The Show functions
 * run the wizard modally and return true once a channel was written.
 */
#include "app/dialogs/NewChannelFrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>

#include "app/dialogs/CheckBoxLabel.h"
#include "app/dialogs/CheckDownload.h"
#include "app/dialogs/DialogPictures.h"
#include "app/dialogs/DialogTexts.h"
#include "app/platform/DesktopNotifier.h"
#include "app/window/AppLog.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/base/Utils.h"
#include "core/channels/OpmlFile.h"
#include "core/formats/FeedFormats.h"
#include "core/formats/Rss20parser.h"
#include "core/net/DownloadQueue.h"
#include "core/net/FeedDiscovery.h"
#include "core/net/InetGetFileThread.h"
#include "core/sync/AccountTree.h"
#include "core/sync/TtrssAccount.h"
#include "core/update/UpdateScheduler.h"
#include "nubra/PaletteColours.h"

// What the account's server said to a subscription.
struct SubscribeAnswer {
  SyncStatus status;
  SubscribeOutcome outcome = SubscribeOutcome::Other;
  // Stays 0 until the server names a feed. SubscribeAnswered treats 0 or less as a failure,
  // because the channel's lid is built from this number.
  long long feedId = 0;
};

namespace {
constexpr const char* Section = "NewChannelForm";
// Every wizard alive, oldest first.
std::vector<QPointer<TNewChannelForm>>& Wizards() {
  // Guarded pointers turn null when a wizard is destroyed, so a leftover entry can be recognised.
  // The destructor still removes its own entry to keep the list short.
  static std::vector<QPointer<TNewChannelForm>> all;
  return all;
}
// The choices in minutes. The empty first entry is what the box shows at the start, so a user who
// turns automatic updates on has to choose a time; FinishBtnClick refuses the empty one.
const char* const kIntervals[] = {"", "10", "20", "30", "40", "50", "60", "90", "120", "180", "240"};

QLabel* NewLabel(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(name);
  return l;
}
}  // namespace

TNewChannelForm::TNewChannelForm(QWidget* parent)
    : QDialog(parent), ChannelFile(ChannelsFilePath()), downloads_(MakeCheckQueue(this)) {
  setObjectName("NewChannelForm");
  setWindowTitle(QString::fromUtf8("新频道"));
  PicBand = new QLabel(this);
  PicBand->setObjectName("PicBand");
  PicBand->setPixmap(PictureFromSvg(WizardBandSvg()));
  PicBand->setScaledContents(true);
  PicBand->setFixedHeight(56);
  Notebook = new QStackedWidget(this);
  Notebook->setObjectName("Notebook");
  // The order gives the page numbers used throughout: 0 for the address, 1 for the name and update
  // times.
  Notebook->addWidget(MakeUrlPage());
  Notebook->addWidget(MakeChannelPage());

  auto button = [this](QPushButton*& b, const char* name, const char* text) {
    b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(name);
    // Push buttons in a dialog are automatic defaults unless told otherwise, and Enter in a text
    // field would then press one of them.
    b->setAutoDefault(false);
  };
  button(PrevBtn, "PrevBtn", "<上一步(&B)");
  button(NextBtn, "NextBtn", "下一步(&N)>");
  button(FinishBtn, "FinishBtn", "完成");
  button(CancelBtn, "CancelBtn", "取消");
  PrevBtn->setEnabled(false);
  FinishBtn->setEnabled(false);
  connect(PrevBtn, &QPushButton::clicked, this, &TNewChannelForm::PrevBtnClick);
  connect(NextBtn, &QPushButton::clicked, this, &TNewChannelForm::NextBtnClick);
  connect(FinishBtn, &QPushButton::clicked, this, &TNewChannelForm::FinishBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {PrevBtn, NextBtn, FinishBtn, CancelBtn}) buttons->addWidget(b);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(0, 0, 0, 8);
  main->addWidget(PicBand);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(12, 4, 12, 0);
  body->addWidget(Notebook, 1);
  body->addLayout(buttons);
  main->addLayout(body, 1);
  resize(480, 300);
  ApplyLanguage();
  ShowPage(0);
  Wizards().emplace_back(this);
}

TNewChannelForm::~TNewChannelForm() {
  // A subscription on its way ends first (its connection time-out bounds the wait).
  if (subscribing_) {
    // The queued finished handler does not run once the wizard is gone, so its work is done here:
    // wait for the thread, delete it and give back the wait cursor. A running QThread must not be
    // deleted.
    subscribing_->wait();
    delete subscribing_;
    QApplication::restoreOverrideCursor();
  }
  // One restore is enough for several running checks, because StartCheck sets the cursor just for
  // the first of them.
  if (runningChecks_ > 0) QApplication::restoreOverrideCursor();
  if (!checkedFile_.empty()) RemoveFile(checkedFile_);
  auto& all = Wizards();
  all.erase(
      std::remove_if(all.begin(), all.end(), [this](const QPointer<TNewChannelForm>& w) { return !w || w == this; }),
      all.end());
}

TNewChannelForm* TNewChannelForm::OpenWizard() {
  auto& all = Wizards();
  // Searched from the newest to the oldest, so with two visible wizards the one opened last is
  // returned. Null means that none is visible.
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (*it && (*it)->isVisible()) return *it;
  return nullptr;
}

void TNewChannelForm::TakeAddress(const QString& url) {
  // Makes running checks out of date. A check started at generation 0 finds 1 when it ends, so it
  // removes its files and leaves the new address and the page alone.
  ++addressGeneration_;
  UrlEdit->setText(url);
  ChannelNameEdit->clear();
  InfoLabel->clear();
  FeedListBox->clear();
  FeedListBox->hide();
  ShowPage(0);
  PrevBtn->setEnabled(false);
  NextBtn->setEnabled(true);
  FinishBtn->setEnabled(ForAccount());
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  UrlEdit->setFocus();
}

QWidget* TNewChannelForm::MakeUrlPage() {
  auto* page = new QWidget;
  page->setObjectName("AddUrl");
  Label1 = NewLabel(page, "Label1", "请您在这里输入频道的链接地址：");
  Label2 = NewLabel(page, "Label2", "频道地址：");
  UrlEdit = new QLineEdit(page);
  UrlEdit->setObjectName("UrlEdit");
  CheckCheckBox = new QCheckBox(page);
  CheckCheckBox->setObjectName("CheckCheckBox");
  CheckCheckBox->setChecked(true);
  Label4 = NewLabel(page, "Label4", "验证频道地址");
  InfoLabel = NewLabel(page, "InfoLabel", "");
  InfoLabel->setStyleSheet(TextColourSheet(DesignBlue(InfoLabel->palette())));
  QFont small = InfoLabel->font();
  // One point smaller than normal but not below 6: 9 gives 8, and 6 stays 6. The lower limit also
  // covers fonts sized in pixels, for which pointSize() returns -1.
  small.setPointSize(std::max(6, small.pointSize() - 1));
  InfoLabel->setFont(small);
  InfoLabel->setWordWrap(true);
  CheckBoxLabel::Bind(Label4, CheckCheckBox);
  FeedListBox = new QListWidget(page);
  FeedListBox->setObjectName("FeedListBox");
  FeedListBox->hide();
  // Moving through the list already puts the chosen address into the field; activating an entry
  // also goes on as if Next had been pressed.
  connect(FeedListBox, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) { FeedChosen(item); });
  connect(FeedListBox, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    FeedChosen(item);
    NextBtnClick();
  });
  auto* g = new QGridLayout(page);
  g->addWidget(Label1, 0, 0, 1, 3);
  g->addWidget(Label2, 1, 0);
  g->addWidget(UrlEdit, 1, 1, 1, 2);
  g->addWidget(CheckCheckBox, 2, 1);
  g->addWidget(Label4, 2, 2);
  g->addWidget(InfoLabel, 3, 0, 1, 3);
  g->addWidget(FeedListBox, 4, 0, 1, 3);
  g->setColumnStretch(2, 1);
  g->setRowStretch(5, 1);
  return page;
}

QWidget* TNewChannelForm::MakeChannelPage() {
  auto* page = new QWidget;
  page->setObjectName("setChannel");
  Label3 = NewLabel(page, "Label3", "频道名称：");
  ChannelNameEdit = new QLineEdit(page);
  ChannelNameEdit->setObjectName("ChannelNameEdit");
  AutoUpdateLabel = NewLabel(page, "AutoUpdateLabel", "自动更新频率：");
  AutoUpdateCheckBox = new QCheckBox(page);
  AutoUpdateCheckBox->setObjectName("AutoUpdateCheckBox");
  Label5 = NewLabel(page, "Label5", "每隔");
  UpdateTimeComboBox = new QComboBox(page);
  UpdateTimeComboBox->setObjectName("UpdateTimeComboBox");
  for (const char* i : kIntervals) UpdateTimeComboBox->addItem(i);
  UpdateTimeComboBox->setEnabled(false);
  AutoUpdateLabel2 = NewLabel(page, "AutoUpdateLabel2", "分钟自动更新。");
  CheckBoxLabel::Bind(Label5, AutoUpdateCheckBox);
  // clicked also fires when the bound label clicks the box, so both ways keep the time list in
  // step with the box.
  connect(AutoUpdateCheckBox, &QCheckBox::clicked, this,
          [this] { UpdateTimeComboBox->setEnabled(AutoUpdateCheckBox->isChecked()); });
  auto* g = new QGridLayout(page);
  g->addWidget(Label3, 0, 0);
  g->addWidget(ChannelNameEdit, 0, 1, 1, 4);
  g->addWidget(AutoUpdateLabel, 1, 0);
  g->addWidget(AutoUpdateCheckBox, 1, 1);
  g->addWidget(Label5, 1, 2);
  g->addWidget(UpdateTimeComboBox, 1, 3);
  g->addWidget(AutoUpdateLabel2, 1, 4);
  g->setColumnStretch(4, 1);
  g->setRowStretch(2, 1);
  return page;
}

void TNewChannelForm::ApplyLanguage() {
  ApplyWidgetText(Label1, Section, "请您在这里输入频道的链接地址：");
  ApplyWidgetText(Label2, Section, "频道地址：");
  // The box has no text of its own, so the text stored under the box's name goes to the label
  // beside it. ApplyWidgetText would look under the label's name instead. The update box and
  // Label5 are handled the same way below.
  DialogText check = LookupDialogText(Section, "CheckCheckBox", "验证频道地址");
  Label4->setText(check.caption);
  Label4->setToolTip(check.hint);
  ApplyWidgetText(Label3, Section, "频道名称：");
  ApplyWidgetText(AutoUpdateLabel, Section, "自动更新频率：");
  ApplyWidgetText(AutoUpdateLabel2, Section, "分钟自动更新。");
  DialogText every = LookupDialogText(Section, "AutoUpdateCheckBox", "每隔");
  Label5->setText(every.caption);
  Label5->setToolTip(every.hint);
  ApplyWidgetText(PrevBtn, Section, "<上一步(&B)");
  ApplyWidgetText(NextBtn, Section, "下一步(&N)>");
  ApplyWidgetText(FinishBtn, Section, "完成");
  ApplyWidgetText(CancelBtn, Section, "取消");
  setWindowTitle(LookupDialogText(Section, "Caption", "添加新频道").caption);
  FeedListBox->setToolTip(LookupDialogText(Section, "FeedListBox", "该网页提供的频道").hint);
}

void TNewChannelForm::SetUp(const std::string& channelFile, const std::string& parentPath, const QString& url) {
  ChannelFile = channelFile;
  ParentPath = parentPath;
  UrlEdit->setText(url);
}

void TNewChannelForm::ShowPage(int index) { Notebook->setCurrentIndex(index); }

QString TNewChannelForm::Message(const char* key, const char* text) {
  return LookupDialogText(Section, key, text, "").caption;
}

void TNewChannelForm::Error(const char* key, const char* text) {
  ShowDialogMessage(this, MessageKind::Error, Section, key, text, "错误");
}

void TNewChannelForm::NextBtnClick() {
  // Without the check the wizard goes straight to the name page, even with an empty address;
  // FinishBtnClick refuses that later. With the check on, page 1 is reached through
  // CheckSucceeded.
  if (!CheckCheckBox->isChecked()) {
    ShowPage(1);
    PrevBtn->setEnabled(true);
    FinishBtn->setEnabled(true);
    NextBtn->setEnabled(false);
    ChannelNameEdit->setFocus();
    return;
  }
  if (UrlEdit->text().isEmpty()) {
    Error("UrlEditMsg", "\"频道地址\"不能为空！请重新输入。");
    if (Notebook->currentIndex() == 0) UrlEdit->setFocus();
    return;
  }
  StartCheck(UrlEdit->text(), true);
}

// Starts one check of address. discover tells whether feeds announced by a web page may be looked
// for: true for the address the user gave, false for one taken from such a page.
void TNewChannelForm::StartCheck(const QString& address, bool discover) {
  InfoLabel->setText(Message("CheckUrlMsg", "正在验证频道地址......"));
  // Counts the checks so that the cursor is set once and restored once: two checks raise the count
  // to 2, the first to end lowers it to 1, and the second reaches 0 and restores the cursor.
  if (runningChecks_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
  // Each check downloads into a file of its own: a second Next while one
  // runs cannot overwrite or remove the first one's download.
  const int generation = addressGeneration_;
  StartCheckDownloadTo(*downloads_, address.toStdString(), NewCheckFilePath(),
                       [this, discover, generation](TInetGetFileThread& t) {
                         if (generation == addressGeneration_) {
                           UrlCheckDone(t, discover);
                           return;
                         }
                         // The check of an address that was replaced meanwhile: only its files go.
                         RemoveOwnCheckFiles(t, false);
                         if (runningChecks_ > 0 && --runningChecks_ == 0) QApplication::restoreOverrideCursor();
                       });
}

// Sorts a finished check into its outcomes: failed download, answer without a body, feed with a
// title, web page with feeds, or something unusable. The clean-up at the end is shared by them, so
// no branch may return early.
void TNewChannelForm::UrlCheckDone(TInetGetFileThread& thread, bool discover) {
  bool checkAgain = false, keep = false;
  const std::string& downloaded = CheckTargetFile(thread);
  if (CheckResultCode(thread) != 0) {
    // The cause, not "check the network" for a missing page or a refused certificate.
    InfoLabel->setText(QString::fromStdString(CheckFailureText(thread)));
  } else if (!thread.Feed.written) {
    // A completed answer without a body to check (204, 304, ...).
    UpdateFailure noBody{FailureKind::HttpStatus, thread.Feed.httpStatus, {}, 0, {}};
    InfoLabel->setText(QString::fromStdString(FailureText(noBody)));
  } else {
    Result<RSS20_ChannelStruct> read = TRSS20Parser(downloaded).ReadChannel();
    if (!read) TDesktopNotifier::Show(QString::fromStdString(read.reason()));
    // A file that could not be parsed becomes a channel with an empty title and so takes the same
    // path as a web page.
    RSS20_ChannelStruct channel = read.value_or({});
    if (!channel.title.empty()) {
      // The checked feed becomes the channel's first stored feed on Finish.
      if (!checkedFile_.empty() && checkedFile_ != downloaded) RemoveFile(checkedFile_);
      checkedFile_ = downloaded;
      checkedUrl_ = thread.Url;
      keep = true;
      CheckSucceeded(channel.title);
    } else {
      // A web page instead of a feed: the feeds it announces. Only the address
      // the user gave is searched, so pages announcing pages cannot loop.
      std::string bytes;
      std::vector<DiscoveredFeed> feeds;
      // This flag tells whether the raw bytes could be read; it hides the parser's result of the
      // same name above.
      const bool read = ReadFileBytes(downloaded, bytes);
      if (discover && read && LooksLikeHtml(bytes)) feeds = FindFeedLinks(bytes, CheckFinalUrl(thread));
      // A single announced feed is taken without asking and checked in turn, while two or more are
      // left to the user. In the follow-up check discover is false, so feeds stays empty and
      // another web page ends in a message.
      if (feeds.size() == 1) {
        UrlEdit->setText(QString::fromStdString(feeds[0].url));
        checkAgain = true;
      } else if (feeds.size() > 1) {
        std::vector<std::pair<std::string, std::string>> offered;
        for (const DiscoveredFeed& f : feeds) offered.emplace_back(f.url, f.title);
        OfferFeeds(offered);
      } else if (read && DetectFeedKind(bytes) == FeedKind::Rss20) {
        // A feed, but without the title the channel would be named after.
        InfoLabel->setText(
            Message("NoTitleMsg", "频道文件中没有频道名称。请检查频道地址，或者取消“验证频道地址”后直接添加。"));
      } else {
        InfoLabel->setText(QString::fromStdString(FailureText({FailureKind::NotAFeed, 0, {}, 0, {}})));
      }
    }
  }
  RemoveOwnCheckFiles(thread, keep);
  // Started before the count is lowered: it goes from 1 to 2 and back to 1, so the wait cursor
  // stays on between the two checks. CheckDone is then left to the second check.
  if (checkAgain) StartCheck(UrlEdit->text(), false);
  if (runningChecks_ > 0 && --runningChecks_ == 0) QApplication::restoreOverrideCursor();
  if (!checkAgain) emit CheckDone();
}

void TNewChannelForm::CheckSucceeded(const std::string& title) {
  InfoLabel->setText(Message("RightUrl", "有效的频道地址。"));
  FeedListBox->clear();
  FeedListBox->hide();
  // Replaces a name already in the field, including one preset by the opener, with the title from
  // the feed.
  ChannelNameEdit->setText(QString::fromStdString(title));
  ShowPage(1);
  PrevBtn->setEnabled(true);
  FinishBtn->setEnabled(true);
  NextBtn->setEnabled(false);
  ChannelNameEdit->setFocus();
}

// Expects at least one feed, as the first one is read without a test; the caller passes two or
// more.
void TNewChannelForm::OfferFeeds(const std::vector<std::pair<std::string, std::string>>& feeds) {
  InfoLabel->setText(Message("FeedsFoundMsg", "该网页提供了多个频道，请选择其中一个，然后点击“下一步”。"));
  // Filling the list and selecting a row would otherwise call FeedChosen while the list is being
  // built. Since that call is suppressed, the first address is put into the field by hand below.
  QSignalBlocker quiet(FeedListBox);
  FeedListBox->clear();
  for (const auto& [url, title] : feeds) {
    QString address = QString::fromStdString(url);
    // A feed titled News appears as News followed by its address in brackets; one without a title
    // shows the address alone. The plain address is kept in the item's data, where FeedChosen
    // reads it.
    QString text = title.empty() ? address : QString::fromStdString(title) + QStringLiteral("  (") + address + ")";
    auto* item = new QListWidgetItem(text, FeedListBox);
    item->setData(Qt::UserRole, address);
    item->setToolTip(address);
  }
  FeedListBox->setCurrentRow(0);
  UrlEdit->setText(QString::fromStdString(feeds.front().first));
  FeedListBox->show();
  FeedListBox->setFocus();
}

void TNewChannelForm::FeedChosen(QListWidgetItem* item) {
  // The item is null when the list has no current entry; the address in the field then stays as it
  // is.
  if (item) UrlEdit->setText(item->data(Qt::UserRole).toString());
}

void TNewChannelForm::PrevBtnClick() {
  ShowPage(0);
  PrevBtn->setEnabled(false);
  NextBtn->setEnabled(true);
}

// Works from both pages, which is why the focus moves to a faulty field only if its page is
// showing. For an account the name may stay empty and the server takes over; otherwise the input
// is checked, a matching checked feed is stored and the outline is written.
void TNewChannelForm::FinishBtnClick() {
  if (UrlEdit->text().isEmpty()) {
    Error("UrlEditMsg", "\"频道地址\"不能为空！请重新输入。");
    if (Notebook->currentIndex() == 0) UrlEdit->setFocus();
    return;
  }
  if (account_) {
    // A second press while the server is being asked must not start another thread, since
    // subscribing_ holds just one.
    if (subscribing_) return;
    SubscribeOnServer(UrlEdit->text().trimmed().toStdString(), ChannelNameEdit->text().trimmed().toStdString());
    return;
  }
  if (ChannelNameEdit->text().isEmpty()) {
    Error("ChannelNameEditMsg", "\"频道名称\"不能为空！请重新输入。");
    if (Notebook->currentIndex() == 1) ChannelNameEdit->setFocus();
    return;
  }
  if (AutoUpdateCheckBox->isChecked() && UpdateTimeComboBox->currentText().isEmpty()) {
    Error("AutoUpdateCheckBoxMsg", "\"自动更新时间\"不能为空！请重新输入。");
    if (Notebook->currentIndex() == 1) UpdateTimeComboBox->setFocus();
    return;
  }
  std::string name = ChannelNameEdit->text().toStdString();
  std::string url = UrlEdit->text().toStdString();
  // One outline with every attribute at once: a sibling of the same name
  // must not receive them.
  std::vector<std::pair<std::string, std::string>> attrs = {
      {"text", name},
      {"title", name},
      {"xmlUrl", url},
      {"htmlUrl", url},
      {"autoupdate", AutoUpdateCheckBox->isChecked() ? "Y" : "N"},
      {"updateinterval", UpdateTimeComboBox->currentText().toStdString()}};
  // The feed the check downloaded from this very address is stored as the
  // channel's first feed, so its items show at once.
  std::string storedFeed;
  // If the address was edited after the check, it no longer equals checkedUrl_ and the channel is
  // added without a first feed, so that it does not start with another address's items.
  if (!checkedFile_.empty() && url == checkedUrl_ && FileExists(checkedFile_)) {
    // The new identifier names the stored file and is also written as the lid attribute, which
    // ties the channel to that file.
    std::string lid = NewGuidString();
    storedFeed = FeedsFolder() + lid + ".xml";
    FeedStages stages = DefaultFeedStages();
    stages.normalize(checkedFile_);
    StoredFeedOutcome stored = stages.store(storedFeed, checkedFile_, std::time(nullptr));
    if (stored.outcome == StoredFeedOutcome::Replaced) {
      attrs.insert(attrs.end(), {{"lid", lid},
                                 {"allinfo", std::to_string(stored.allinfo)},
                                 {"unreadinfo", std::to_string(stored.unreadinfo)},
                                 {"LastFreshTime", FormatLocalTime(std::time(nullptr))}});
    } else {
      // Nothing was stored, so the channel gets no lid or counts, and the empty name tells the
      // failure branch below that there is no file to remove.
      storedFeed.clear();
    }
  }
  if (!AddOutline(attrs)) {
    // Without an outline nothing refers to the stored feed, so it is removed again. The wizard
    // stays open for another try.
    if (!storedFeed.empty()) RemoveFile(storedFeed);
    Error("ChannelFileMsg", "无法写入频道列表文件，请检查该文件。");
    return;
  }
  Tag = 1;
  accept();
}

bool TNewChannelForm::AddOutline(const std::vector<std::pair<std::string, std::string>>& attrs) {
  // A callback given by the opener takes over the whole write; ChannelFile and ParentPath are then
  // not used here.
  if (AddChannel) return AddChannel(attrs);
  // A parent the file no longer has puts the channel at the top level.
  Result<bool> added = AddOutlineWithAttrs(ChannelFile, ParentPath, attrs);
  if (!added.ok()) qCWarning(lcFiles).noquote() << QString::fromStdString(added.reason());
  return added.ok();
}

void TNewChannelForm::SetAccount(const AccountSettings& account, long long categoryId) {
  account_.emplace(account, categoryId);
  // The server downloads and checks the address itself, and its sync keeps
  // the channel up to date: the local check and the update times do not apply.
  CheckCheckBox->setChecked(false);
  for (QWidget* w : std::initializer_list<QWidget*>{CheckCheckBox, Label4, AutoUpdateLabel, AutoUpdateCheckBox, Label5,
                                                    UpdateTimeComboBox, AutoUpdateLabel2})
    w->hide();
  InfoLabel->setText(Message("AccountTargetMsg", "这个频道将由账户“%1”的服务器订阅。")
                         .arg(QString::fromStdString(account.title.empty() ? account.url : account.title)));
  // Finish is available on the first page already, because the name is optional here: an empty one
  // is replaced by the address.
  FinishBtn->setEnabled(true);
}

// Asks the server on a worker thread, so the window keeps responding. Cancel stays enabled;
// closing the wizard meanwhile makes the destructor wait for the thread.
void TNewChannelForm::SubscribeOnServer(const std::string& url, const std::string& name) {
  InfoLabel->setText(Message("SubscribingMsg", "正在请服务器订阅这个频道……"));
  for (QPushButton* b : {PrevBtn, NextBtn, FinishBtn}) b->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Shared by the worker, which fills it, and the finished handler, which reads it after the
  // thread has ended, so the two do not touch it at once. The worker gets copies of the other
  // values and does not use the wizard.
  auto answer = std::make_shared<SubscribeAnswer>();
  const long long category = account_->second;
  subscribing_ = QThread::create([config = AccountConfigOf(account_->first), url, category, answer] {
    TtrssAccount account(config);
    answer->status = account.Subscribe(url, category, answer->outcome, answer->feedId);
  });
  connect(subscribing_, &QThread::finished, this, [this, url, name, answer] {
    subscribing_->wait();
    delete subscribing_;
    // Cleared before the answer is handled, because that may open a message box and enable Finish
    // again, which refuses to work while subscribing_ is set.
    subscribing_ = nullptr;
    QApplication::restoreOverrideCursor();
    SubscribeAnswered(url, name, *answer);
  });
  subscribing_->start();
}

void TNewChannelForm::SubscribeAnswered(const std::string& url, const std::string& name,
                                        const SubscribeAnswer& answer) {
  // Restores the buttons to suit the visible page after a failure: on page 1 Back is enabled and
  // Next is not, on page 0 the reverse.
  auto again = [this] {
    PrevBtn->setEnabled(Notebook->currentIndex() == 1);
    NextBtn->setEnabled(Notebook->currentIndex() == 0);
    FinishBtn->setEnabled(true);
  };
  const bool subscribed =
      answer.outcome == SubscribeOutcome::Added || answer.outcome == SubscribeOutcome::AlreadySubscribed;
  // The server's answer in words: the outcome when the server named one, else why the call failed.
  QString said = QString::fromStdString(subscribed || answer.status.kind == SyncErrorKind::Refused
                                            ? SubscribeOutcomeText(answer.outcome)
                                            : answer.status.Text());
  InfoLabel->setText(said);
  // Success needs a good status, a fitting outcome and a usable feed number together. An answer of
  // AlreadySubscribed with feed number 0 is still a failure, as no lid could be made from it.
  if (!answer.status.Ok() || !subscribed || answer.feedId <= 0) {
    again();
    ShowDialogMessage(this, MessageKind::Error, Section, "NotSubscribedMsg", "服务器没有订阅这个频道：%1", "错误",
                      said);
    emit SubscribeDone(false, said);
    return;
  }
  const std::string& key = account_->first.key;
  std::string caption = name.empty() ? url : name;
  std::vector<std::pair<std::string, std::string>> attrs = {{"text", caption},
                                                            {"title", caption},
                                                            {"type", AccountChannelType},
                                                            {"xmlUrl", url},
                                                            {"lid", AccountChannelLid(key, answer.feedId)}};
  if (!AddOutline(attrs)) {
    again();
    Error("ChannelFileMsg", "无法写入频道列表文件，请检查该文件。");
    emit SubscribeDone(false, Message("ChannelFileMsg", "无法写入频道列表文件，请检查该文件。"));
    return;
  }
  // A feed the server already had is still added to the local list; the user is told, since
  // nothing new was subscribed.
  if (answer.outcome == SubscribeOutcome::AlreadySubscribed)
    ShowDialogMessage(this, MessageKind::Information, Section, "ServerAnsweredMsg", "服务器的回答：%1", "提示", said);
  emit SubscribeDone(true, said);
  Tag = 1;
  accept();
}

bool ShowNewChannelWizard(QWidget* parent, const QString& url, const QString& title, const std::string& parentPath,
                          const std::string& channelFile) {
  TNewChannelForm form(parent);
  form.SetUp(channelFile.empty() ? ChannelsFilePath() : channelFile, parentPath, url);
  // Presets the name for a user who skips the check; a successful check replaces it with the
  // feed's own title.
  if (!title.isEmpty()) form.ChannelNameEdit->setText(title);
  form.exec();
  // Tag is set after the outline was written, so cancelling gives false.
  return form.Tag == 1;
}

bool ShowNewChannelWizard(QWidget* parent, const QString& url, const std::string& parentPath,
                          std::function<bool(const std::vector<std::pair<std::string, std::string>>&)> addChannel,
                          const QString& title) {
  TNewChannelForm form(parent);
  form.SetUp(ChannelsFilePath(), parentPath, url);
  if (!title.isEmpty()) form.ChannelNameEdit->setText(title);
  // Must be set before exec(), as AddOutline looks for it when Finish is pressed.
  form.AddChannel = std::move(addChannel);
  form.exec();
  return form.Tag == 1;
}

bool ShowAccountChannelWizard(QWidget* parent, const QString& url, const AccountSettings& account, long long categoryId,
                              const std::string& parentPath,
                              std::function<bool(const std::vector<std::pair<std::string, std::string>>&)> addChannel) {
  TNewChannelForm form(parent);
  form.SetUp(ChannelsFilePath(), parentPath, url);
  form.SetAccount(account, categoryId);
  form.AddChannel = std::move(addChannel);
  form.exec();
  return form.Tag == 1;
}
