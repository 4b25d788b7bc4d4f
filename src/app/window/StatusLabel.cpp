/*
 * Keeps its text in text_ instead of QLabel's own, paints it as one elided line and answers size
 * questions from the font alone, so a change of text only asks for a repaint.
 */
#include "app/window/StatusLabel.h"

#include <QPainter>
#include <QStyle>

TStatusLabel::TStatusLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TStatusLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setToolTip(text_);
  setAccessibleName(text_);
  update();
}

QSize TStatusLabel::sizeHint() const {
  const int frame = 2 * frameWidth();
  const int margins = 2 * margin();
  return {fontMetrics().averageCharWidth() * 8 + frame + margins, fontMetrics().height() + frame + margins};
}

// The width leaves no room for text, so the panel may shrink to its frame and margins.
QSize TStatusLabel::minimumSizeHint() const {
  QSize hint = sizeHint();
  return {2 * frameWidth() + 2 * margin(), hint.height()};
}

void TStatusLabel::paintEvent(QPaintEvent* event) {
  // Draws the frame alone, skipping QLabel's own painting of text.
  QFrame::paintEvent(event);
  if (text_.isEmpty()) return;
  QPainter painter(this);
  const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  // One line, whatever the text holds.
  QString line = text_;
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  const QString shown = fontMetrics().elidedText(line, Qt::ElideRight, area.width());
  style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(), isEnabled(),
                        shown, foregroundRole());
}
