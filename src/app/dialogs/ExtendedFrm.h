// The extended-functions dialog: a new news bin (mode 0), a new watch (mode 1)
// or a watch's properties (mode 2). OK writes the outline into Extended.ext.
#pragma once

#include <QDialog>

#include "core/base/Result.h"
#include "core/extended/ExtendedFile.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

class TExtendedFunForm : public QDialog {
  Q_OBJECT
 public:
  enum Mode { NewNewsBin = 0, NewWatch = 1, ChangeWatch = 2 };

  explicit TExtendedFunForm(QWidget* parent = nullptr);

  // Set by the opener before showing.
  int mode = NewNewsBin;
  std::string ExtendedFile = ExtendedFilePath();
  // The name written (after OK), or the old name of a watch being changed.
  QString ResultName;
  int Tag = 0;

  // Fills the watch page from a watch's record (mode 2).
  void LoadWatch(const EXTENDED_TREE_INFO_STRUCT& record);

  QLabel* WizImage = nullptr;
  QStackedWidget* Notebook1 = nullptr;
  // Page "AddNewsBin".
  QLabel* NewsCaptionLabel = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* BinNameLabel = nullptr;
  QLineEdit* NewsBinEdit = nullptr;
  // Page "AddWatch".
  QLabel* WatchCaptionLabel = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label3 = nullptr;
  QLineEdit* WatchNameEdit = nullptr;
  QLabel* Label4 = nullptr;
  QLineEdit* WatchWordEdit = nullptr;
  QPushButton* AddBtn = nullptr;
  QListWidget* KeyWordsListBox = nullptr;
  QPushButton* DelBtn = nullptr;
  QLabel* Label5 = nullptr;
  QCheckBox* InTitleCheckBox = nullptr;
  QLabel* InTitleLabel = nullptr;
  QCheckBox* InDescCheckBox = nullptr;
  QLabel* InDescLabel = nullptr;
  QLabel* Label6 = nullptr;
  QCheckBox* WholeWordsCheckBox = nullptr;
  QLabel* WholeWordsLabel = nullptr;
  QCheckBox* MatchCaseCheckBox = nullptr;
  QLabel* MatchCaseLabel = nullptr;
  QCheckBox* MatchAllWordsCheckBox = nullptr;
  QLabel* MatchAllWordsLabel = nullptr;

  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* MakeNewsBinPage();
  QWidget* MakeWatchPage();
  void ApplyLanguage();
  void FormShow();
  void OKBtnClick();
  // Write the bin or watch to the extended file: true when done, false when
  // refused with a message to the user, a failure when the file could not be
  // read or written.
  Result<bool> OkNewsBin();
  Result<bool> OkWatch();
  void AddBtnClick();
  void DelBtnClick();
  void Error(const char* key, const char* text);
  std::vector<std::string> Keywords() const;
};
