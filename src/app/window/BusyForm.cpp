/*
 * Shows a text in a small fixed-size frame that stays on top and is shown without taking the
 * focus. The label and the window title get the same text, and Text reads it back from the label.
 */
#include "app/window/BusyForm.h"

#include <QLabel>
#include <QVBoxLayout>

TBusyForm::TBusyForm(QWidget* owner, const QString& text)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), label_(new QLabel(text, this)) {
  setObjectName("BusyForm");
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Raised);
  setLineWidth(2);
  setWindowTitle(text);
  setAttribute(Qt::WA_ShowWithoutActivating);
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(label_);
  setFixedSize(190, 66);
  if (owner) {
    // A tool window is placed in screen coordinates: an 800x600 owner puts the box 310, 260 from
    // its corner.
    QPoint origin = owner->mapToGlobal(QPoint(0, 0));
    move(origin.x() + owner->width() / 2 - 90, origin.y() + owner->height() / 2 - 40);
  }
}

void TBusyForm::SetText(const QString& text) {
  setWindowTitle(text);
  label_->setText(text);
}

QString TBusyForm::Text() const { return label_->text(); }
