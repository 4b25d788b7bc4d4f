// The error report dialog: an apology, the error text in a memo the user can
// read, edit and copy, and a button that prepares a report e-mail.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TErrorForm : public QDialog {
  Q_OBJECT
 public:
  explicit TErrorForm(QWidget* parent = nullptr);

  void SetErrorText(const QString& text);
  // The mailto: address of the report for the memo's current text.
  QString ReportAddress() const;

  QLabel* MsgLabel = nullptr;
  QPlainTextEdit* ErrorMemo = nullptr;
  QPushButton* MailBtn = nullptr;
  QPushButton* CloseBtn = nullptr;

 public slots:
  // Opens the report in the user's mail program; the dialog stays open.
  void MailBtnClick();
};
