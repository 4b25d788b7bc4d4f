// The channel properties dialog: name, feed address, local file, counts and
// automatic updating of one channel. OK writes the changed attributes into the
// channel list file and into the node's record.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "core/channels/ChannelTree.h"

class DownloadQueue;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TInetGetFileThread;

class TPropertyForm : public QDialog {
  Q_OBJECT
 public:
  explicit TPropertyForm(QWidget* parent = nullptr);
  ~TPropertyForm() override;

  // Fills the dialog from the node's record; OK writes back into it.
  void ShowChannel(TREE_INFO_OPMLSTRUCT* record);
  // Fills the dialog from a record without keeping it: OK hands the changes
  // to WriteChannel, which applies them to the channel as it is then.
  void ShowChannel(const TREE_INFO_OPMLSTRUCT& record);
  // When set, OK gives it the attributes to change (the address and its
  // validators only when the address was edited) instead of writing the file
  // through NodePath; false means they could not be written.
  std::function<bool(const OutlineAttrList& attrs)> WriteChannel;
  // Shows why the channel's last update failed (nothing when it did not).
  void ShowLastFailure(const UpdateFailure& failure);
  // The channel list file and the node's outline path.
  std::string ChannelFile;
  std::string NodePath;
  int Tag = 0;

  QTabWidget* PageControl1 = nullptr;
  QWidget* BaseTabSheet = nullptr;
  QWidget* UpdateTabSheet = nullptr;
  QLabel* NameLabel = nullptr;
  QLineEdit* NameEdit = nullptr;
  QLabel* descLabel = nullptr;
  QLineEdit* DescEdit2 = nullptr;
  QLabel* UrlLabel = nullptr;
  QLineEdit* UrlEdit = nullptr;
  QLabel* FileLabel = nullptr;
  QLineEdit* FiileEdit = nullptr;
  QLabel* InfoLabel = nullptr;
  QPushButton* CheckBtn = nullptr;
  QLabel* ReadLabel = nullptr;
  QLineEdit* ReadEdit = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* AllInfoEdit = nullptr;
  QLabel* AutoUpdateLabel = nullptr;
  QCheckBox* AutoUpdateCheckBox = nullptr;
  QComboBox* UpdateTimeComboBox = nullptr;
  QLabel* AutoUpdateLabel2 = nullptr;
  QLabel* LastUpdateLabel = nullptr;
  QLabel* LastTimeLabel = nullptr;
  QLabel* NextUpdateLabel = nullptr;
  QLabel* NextUpdateTimeLabel = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 signals:
  // A check's download has ended and the dialog shows its result.
  void CheckDone();

 private:
  QWidget* MakeBasePage();
  QWidget* MakeUpdatePage();
  void ApplyLanguage();
  void CheckBtnClick();
  void DoOnThreadTerminate(TInetGetFileThread& thread);
  void OKBtnClick();
  void done(int result) override;

  TREE_INFO_OPMLSTRUCT* record_ = nullptr;
  std::string shownUrl_;
  bool okWasEnabled_ = false;
  bool checking_ = false;
  std::unique_ptr<DownloadQueue> downloads_;
};
