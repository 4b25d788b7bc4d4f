/*
 * Provides a splitter whose handles each hold a small tool button. QSplitter asks createHandle for
 * a handle whenever it needs one, and the handle then paints its own edges and recentres its
 * button on every resize. Callers fetch the button of the first visible handle and connect it
 * themselves.
 */
#include "app/dialogs/ButtonSplitter.h"

#include <QPainter>
#include <QToolButton>

TButtonSplitterHandle::TButtonSplitterHandle(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent), button_(new QToolButton(this)) {
  button_->setAutoRaise(true);
  button_->setCursor(Qt::PointingHandCursor);
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setIconSize(QSize(8, 8));
  // A horizontal splitter has an upright handle, so the button is tall and narrow there.
  if (orientation == Qt::Horizontal)
    button_->setFixedSize(6, 60);
  else
    button_->setFixedSize(60, 6);
}

void TButtonSplitterHandle::resizeEvent(QResizeEvent* event) {
  QSplitterHandle::resizeEvent(event);
  PlaceButton();
}

void TButtonSplitterHandle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  p.setPen(palette().mid().color());
  if (orientation() == Qt::Horizontal) {
    p.drawLine(0, 0, 0, height());
    p.drawLine(width() - 1, 0, width() - 1, height());
  } else {
    p.drawLine(0, 0, width(), 0);
    p.drawLine(0, height() - 1, width(), height() - 1);
  }
}

// With a handle 400 high and a button 60 high, the top is 200 - 30 = 170.
void TButtonSplitterHandle::PlaceButton() {
  // Centred on the splitter: top = height / 2 - button height / 2 (and likewise across).
  if (orientation() == Qt::Horizontal)
    button_->move((width() - button_->width()) / 2, height() / 2 - button_->height() / 2);
  else
    button_->move(width() / 2 - button_->width() / 2, (height() - button_->height()) / 2);
}

TButtonSplitter::TButtonSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {}

QSplitterHandle* TButtonSplitter::createHandle() { return new TButtonSplitterHandle(orientation(), this); }

QToolButton* TButtonSplitter::Button() {
  // Handle 0 is hidden in Qt, so the first usable one is handle 1, which needs two widgets.
  // Callers must expect null before that.
  if (count() < 2) return nullptr;
  auto* h = static_cast<TButtonSplitterHandle*>(handle(1));
  return h->Button();
}
