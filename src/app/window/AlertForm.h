// The program's own desktop notice: a small borderless window at the bottom
// right of the screen, painted with the colour scheme of setting MsgColorType.
// It never takes the focus and closes by itself.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

class TAlertForm : public QWidget {
  Q_OBJECT
 public:
  explicit TAlertForm(const QString& text, int lifetimeMs = 6000);
  // Shows a notice (the handler registered with the desktop notice service).
  static TAlertForm* ShowNotice(const QString& text);
  // Closes every open notice (shutdown).
  static void CloseAll();
  // The colour scheme index of MsgColorType: 0 when empty, out of range or not a number.
  static int ColorType();
  static void GradientColors(int colorType, QColor& start, QColor& end);
  QString Text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QLabel* label_ = nullptr;
  QTimer closeTimer_;
  int colorType_ = 0;
};
