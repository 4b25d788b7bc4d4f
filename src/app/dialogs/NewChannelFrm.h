// The new-channel wizard: page one takes the feed's address (and can check it
// by downloading it), page two the channel's name and automatic updating.
// Finish appends the channel's outline to the channel list file. In a folder
// of an online account, Finish asks the account's server to subscribe instead
// and the channel's outline carries the server's feed id.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/sync/AccountSettings.h"

class DownloadQueue;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QThread;
struct SubscribeAnswer;
class TInetGetFileThread;

class TNewChannelForm : public QDialog {
  Q_OBJECT
 public:
  explicit TNewChannelForm(QWidget* parent = nullptr);
  ~TNewChannelForm() override;

  // The channel list file, the outline path of the folder selected in the
  // channel tree ("" for the top level) and the initial address.
  void SetUp(const std::string& channelFile, const std::string& parentPath, const QString& url);
  std::string ChannelFile;
  std::string ParentPath;
  int Tag = 0;
  // When set, Finish hands the new channel's attributes (text, title, xmlUrl,
  // htmlUrl, autoupdate, updateinterval) to this instead of writing the file
  // itself; it returns false when the channel could not be added.
  std::function<bool(const std::vector<std::pair<std::string, std::string>>& attrs)> AddChannel;

  // Subscribes on the account's server, in its category categoryId (0: none):
  // the address is not checked here (the server downloads it), the name is
  // optional (the server's title replaces it at the next sync), and AddChannel
  // (or the file) receives the outline with type sync-feed and the lid of the
  // server's feed.
  void SetAccount(const AccountSettings& account, long long categoryId);
  bool ForAccount() const { return account_.has_value(); }

  // The wizard that is open now (the last one opened while several are), or null.
  static TNewChannelForm* OpenWizard();
  // An address handed over while the wizard is open: it replaces the address
  // on page one, which is shown again with no check result, and the wizard
  // comes to the front. A check still running for the old address is ignored.
  void TakeAddress(const QString& url);

  QLabel* PicBand = nullptr;
  QStackedWidget* Notebook = nullptr;
  QPushButton* PrevBtn = nullptr;
  QPushButton* NextBtn = nullptr;
  QPushButton* FinishBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  // Page "AddUrl".
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* UrlEdit = nullptr;
  QCheckBox* CheckCheckBox = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* InfoLabel = nullptr;
  // The feeds a web page announces, when it announces more than one: choosing
  // one puts its address into UrlEdit; a double click checks it at once.
  QListWidget* FeedListBox = nullptr;
  // Page "setChannel".
  QLabel* Label3 = nullptr;
  QLineEdit* ChannelNameEdit = nullptr;
  QLabel* AutoUpdateLabel = nullptr;
  QCheckBox* AutoUpdateCheckBox = nullptr;
  QLabel* Label5 = nullptr;
  QComboBox* UpdateTimeComboBox = nullptr;
  QLabel* AutoUpdateLabel2 = nullptr;

 signals:
  // A check's download has ended and the wizard shows its result.
  void CheckDone();
  // The account's server answered a subscription (ok: the channel was added).
  void SubscribeDone(bool ok, const QString& answer);

 private:
  QWidget* MakeUrlPage();
  QWidget* MakeChannelPage();
  void ApplyLanguage();
  void ShowPage(int index);
  void NextBtnClick();
  void PrevBtnClick();
  void FinishBtnClick();
  // Finish in an account's folder: the server subscribes on a worker thread.
  void SubscribeOnServer(const std::string& url, const std::string& name);
  void SubscribeAnswered(const std::string& url, const std::string& name, const SubscribeAnswer& answer);
  // Adds the outline through AddChannel or into the file; false when it could not.
  bool AddOutline(const std::vector<std::pair<std::string, std::string>>& attrs);
  // Downloads address into the cache. An address that turns out to be a web
  // page is searched for the feeds it announces when discover is set.
  void StartCheck(const QString& address, bool discover);
  void UrlCheckDone(TInetGetFileThread& thread, bool discover);
  // A checked address gave a feed with a title: on to page two.
  void CheckSucceeded(const std::string& title);
  // The web page of a check announced these feeds (url, title).
  void OfferFeeds(const std::vector<std::pair<std::string, std::string>>& feeds);
  void FeedChosen(QListWidgetItem* item);
  void Error(const char* key, const char* text);
  QString Message(const char* key, const char* text);

  int runningChecks_ = 0;
  // The download of the last check that found a feed, and its address.
  std::string checkedFile_;
  std::string checkedUrl_;
  int addressGeneration_ = 0;  // raised by TakeAddress; older checks are stale
  std::unique_ptr<DownloadQueue> downloads_;
  std::optional<std::pair<AccountSettings, long long>> account_;
  QThread* subscribing_ = nullptr;
};

// Opens the wizard modally with the address (and, when given, the channel's
// name) filled in; the outline goes below parentPath of the channel list file.
// True when a channel was added (the caller reloads the channel tree).
bool ShowNewChannelWizard(QWidget* parent, const QString& url, const QString& title = QString(),
                          const std::string& parentPath = std::string(),
                          const std::string& channelFile = std::string());
// The same with the channel handed to addChannel (see TNewChannelForm::AddChannel);
// parentPath only names the folder (ParentPath); title (when given) is the
// name filled in until a check finds the feed's own.
bool ShowNewChannelWizard(QWidget* parent, const QString& url, const std::string& parentPath,
                          std::function<bool(const std::vector<std::pair<std::string, std::string>>&)> addChannel,
                          const QString& title = QString());
// The wizard subscribing on an account's server in its category categoryId
// (see TNewChannelForm::SetAccount); parentPath names the folder the outline goes into.
bool ShowAccountChannelWizard(QWidget* parent, const QString& url, const AccountSettings& account, long long categoryId,
                              const std::string& parentPath,
                              std::function<bool(const std::vector<std::pair<std::string, std::string>>&)> addChannel);
