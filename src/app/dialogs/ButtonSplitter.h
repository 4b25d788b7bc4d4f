// A splitter whose handle carries a small flat button centred on it (the
// show/hide buttons of the main window's panels).
#pragma once

#include <QSplitter>
#include <QSplitterHandle>

class QToolButton;

class TButtonSplitterHandle : public QSplitterHandle {
  Q_OBJECT
 public:
  TButtonSplitterHandle(Qt::Orientation orientation, QSplitter* parent);
  QToolButton* Button() const { return button_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void PlaceButton();
  QToolButton* button_;
};

class TButtonSplitter : public QSplitter {
  Q_OBJECT
 public:
  explicit TButtonSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);
  // The button on the first handle (created with the handle).
  QToolButton* Button();

 protected:
  QSplitterHandle* createHandle() override;
};
