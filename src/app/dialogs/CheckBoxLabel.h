// A label that stands for a check box's caption: a click flips the box (running
// its click handler), hovering paints the label blue and gives the box its hover
// look, leaving paints the label black again (the desktop's light colours on a
// dark desktop).
#pragma once

#include <QObject>

class QCheckBox;
class QLabel;

class CheckBoxLabel : public QObject {
  Q_OBJECT
 public:
  // The binder belongs to the label.
  static CheckBoxLabel* Bind(QLabel* label, QCheckBox* box);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CheckBoxLabel(QLabel* label, QCheckBox* box);
  void Paint(bool hover);

  QLabel* label_;
  QCheckBox* box_;
};
