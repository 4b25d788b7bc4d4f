// A panel of the status bar whose text changes often (the update progress):
// its size does not follow its text, so a new text repaints the panel alone
// and never lays out the status bar or the window again. A text wider than
// the panel is cut with an ellipsis and shown whole in the tooltip.
#pragma once

#include <QLabel>
#include <QString>

class TStatusLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TStatusLabel(QWidget* parent = nullptr);

  // These hide QLabel's own: its text stays empty, so that it never asks
  // for a new geometry.
  QString text() const { return text_; }
  void setText(const QString& text);

  // One line of the font, whatever the text.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};
