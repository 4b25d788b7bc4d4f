// The busy notice: a small borderless box over the middle of the main window
// that shows what a long operation is doing while the window is disabled.
#pragma once

#include <QFrame>

class QLabel;

class TBusyForm : public QFrame {
  Q_OBJECT
 public:
  TBusyForm(QWidget* owner, const QString& text);
  void SetText(const QString& text);
  QString Text() const;

 private:
  QLabel* label_;
};
