// The options dialog: seven pages of program-wide settings, read when the dialog
// opens and written on OK, plus the actions that take effect at once (reader
// menu entries, list font and colours, desktop shortcuts, the desktop's start
// page and proxy). The last page keeps the online accounts.
#pragma once

#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

#include "core/base/Result.h"
#include "core/sync/AccountSettings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QThread;
class TColorBox;

class TOptionForm : public QDialog {
  Q_OBJECT
 public:
  explicit TOptionForm(QWidget* parent = nullptr);

  // 2 from construction; 1 once OK has written every setting.
  int Tag = 2;

  // The list and the notebook.
  QListWidget* OptionListBox = nullptr;
  QStackedWidget* Notebook1 = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  // Page 0: reader menu entries and start page.
  QGroupBox* GroupBox8 = nullptr;
  QCheckBox* SelLinkCheckBox = nullptr;
  QCheckBox* ADDHtmlCheckBox = nullptr;
  QCheckBox* SearchRSSCheckBox = nullptr;
  QPushButton* IEApplyBtn = nullptr;
  QGroupBox* GroupBox9 = nullptr;
  QLineEdit* DefaultPageEdit = nullptr;
  QPushButton* UseIEPageBtn = nullptr;

  // Page 1: proxy.
  QGroupBox* GroupBox2 = nullptr;
  QCheckBox* UserProxyCheckBox = nullptr;
  QWidget* ProxyPanel = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLineEdit* ProxySvrEdit = nullptr;
  QLineEdit* ProxyPortEdit = nullptr;
  QLineEdit* UserNameEdit = nullptr;
  QLineEdit* UserPWDEdit = nullptr;
  QPushButton* GetIEProxyBtn = nullptr;
  QPushButton* RunInternetOpBtn = nullptr;
  QLabel* Label5 = nullptr;

  // Page 2: options.
  QGroupBox* GroupBox7 = nullptr;
  QRadioButton* ShowInfoRadioButton = nullptr;
  QRadioButton* DriectRadioButton = nullptr;
  QGroupBox* TrayRadioGroup = nullptr;
  QRadioButton* TrayMiniBtn = nullptr;
  QRadioButton* TrayAlwayBtn = nullptr;
  QRadioButton* TrayNeverBtn = nullptr;
  QCheckBox* ShowListHideCheckBox = nullptr;
  QCheckBox* DragNeedShitfCheckBox = nullptr;
  QLabel* Label10 = nullptr;
  QComboBox* ThreadCountComboBox = nullptr;
  QLabel* Label11 = nullptr;
  QLineEdit* TabTitleLengthEdit = nullptr;
  QLabel* DateFormatLabel = nullptr;
  QLineEdit* DateFormatEdit = nullptr;  // DateFormat; empty means the default
  QLabel* HistoryDaysLabel = nullptr;
  QSpinBox* HistoryDaysSpin = nullptr;  // HistoryReadDays
  QLabel* HistoryMaxLabel = nullptr;
  QSpinBox* HistoryMaxSpin = nullptr;  // HistoryReadMax

  // Page 3: colours and fonts.
  QGroupBox* GroupBox4 = nullptr;
  QGroupBox* GroupBox10 = nullptr;
  QLabel* Label6 = nullptr;
  TColorBox* ReadColorBox = nullptr;
  QLabel* Label7 = nullptr;
  TColorBox* UnReadColorBox = nullptr;
  QLabel* Label8 = nullptr;
  QComboBox* FontNameComBox = nullptr;
  QPushButton* ApplyColorBtn = nullptr;
  QGroupBox* GroupBox11 = nullptr;
  QLabel* Label9 = nullptr;
  QComboBox* AlterColorComboBox = nullptr;

  // Page 4: shortcuts (the Tag property of each button picks the place).
  QGroupBox* GroupBox5 = nullptr;
  QPushButton* CreatFastLinkBtn = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  // Whether feed links and RSS/Atom files open with Pelinor, and the button
  // that makes it their default at once.
  QGroupBox* HandlerGroupBox = nullptr;
  QLabel* HandlerStateLabel = nullptr;
  QPushButton* MakeDefaultHandlerBtn = nullptr;

  // Page 5: updates.
  QGroupBox* GroupBox6 = nullptr;
  QCheckBox* CheckNewVerCheckBox = nullptr;
  QCheckBox* UpdateAtStartCheckBox = nullptr;
  QCheckBox* AutoUpdateChannnelCheckBox = nullptr;
  QCheckBox* NoneForUpdateCheckBox = nullptr;
  QCheckBox* AllNewTimeCheckBox = nullptr;
  QWidget* Panel1 = nullptr;
  QLabel* Label12 = nullptr;
  QComboBox* AllNewComboBox = nullptr;

  // Page 6: online accounts. The fields show the account selected in the list
  // and change it as they are edited; nothing is written before OK.
  QGroupBox* AccountGroupBox = nullptr;
  QListWidget* AccountListBox = nullptr;
  QPushButton* AddAccountBtn = nullptr;
  QPushButton* RemoveAccountBtn = nullptr;
  QWidget* AccountPanel = nullptr;
  QLabel* AccountTitleLabel = nullptr;
  QLabel* AccountUrlLabel = nullptr;
  QLabel* AccountUserLabel = nullptr;
  QLabel* AccountPasswordLabel = nullptr;
  QLineEdit* AccountTitleEdit = nullptr;
  QLineEdit* AccountUrlEdit = nullptr;
  QLineEdit* AccountUserEdit = nullptr;
  QLineEdit* AccountPasswordEdit = nullptr;
  QLabel* AccountIntervalLabel = nullptr;
  QSpinBox* AccountIntervalEdit = nullptr;  // minutes between automatic syncs
  QPushButton* TestLoginBtn = nullptr;
  QLabel* LoginAnswerLabel = nullptr;

  ~TOptionForm() override;

  // The accounts as the page holds them now.
  const std::vector<AccountSettings>& Accounts() const { return accounts_; }

 signals:
  // A "test login" came back: ok, and the server's answer in words (shown in LoginAnswerLabel).
  void LoginAnswered(bool ok, const QString& answer);

 public slots:
  void AddAccountBtnClick();
  // Asks first; the account's folder and files go when OK is pressed.
  void RemoveAccountBtnClick();
  // Logs in with the fields as they are, on a worker thread.
  void TestLoginBtnClick();
  void OkBtnClick();
  void IEApplyBtnClick();
  void UseIEPageBtnClick();
  void GetIEProxyBtnClick();
  void RunInternetOpBtnClick();
  void ApplyColorBtnClick();
  void CreatFastLinkBtnClick(int tag);
  void MakeDefaultHandlerBtnClick();
  void AllNewTimeCheckBoxClick();
  void UserProxyCheckBoxClick();
  void SelLinkCheckBoxClick();
  void OptionListBoxClick();

 public:
  // The file the last shortcut button wrote ("" when it failed).
  QString LastShortcutFile;
  // The program the last "internet options" button started ("" when none).
  QString LastSettingsProgram;

 private:
  void BuildPages();
  QWidget* BuildAccountPage();
  void LoadAccountList();
  void ShowAccount(int row);
  void AccountEdited();
  // Checks the accounts; an account that cannot be kept is shown with the reason.
  Result<> CheckAccounts();
  // Writes the accounts file, then gives each account its folder in the
  // channel tree and takes away the folders and files of removed ones.
  Result<> WriteAccounts();
  void ApplyTexts();
  void ShowHandlerState();
  void LoadSettings();
  // Each stops at the first value that cannot be kept and says why.
  Result<> WriteSettings();
  Result<> ChangeAllUpdateTimes();

  std::vector<AccountSettings> accounts_;
  std::vector<std::string> removedKeys_;
  bool accountsChanged_ = false;
  int shownAccount_ = -1;
  bool showingAccount_ = false;  // the fields are being filled from the account, not edited
  int loginGeneration_ = 0;
  // Test logins still running: the dialog waits for them when it goes.
  std::vector<QPointer<QThread>> logins_;

  bool openedAllNewTime_ = false;
  int openedAllUpdateTime_ = -1;
};
