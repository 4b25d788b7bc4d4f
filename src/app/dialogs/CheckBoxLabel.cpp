/*
 * Makes a label act as the caption of a check box that has no text beside it. Bind attaches a
 * filter object to the label; eventFilter then turns the label's enter, leave and left-button
 * release events into hover events and clicks for the box, while Paint switches the label's
 * colour. Label and box must both outlive the binding, as the raw pointers are used on each event.
 */
#include "app/dialogs/CheckBoxLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHoverEvent>
#include <QLabel>
#include <QMouseEvent>

#include "nubra/PaletteColours.h"

CheckBoxLabel::CheckBoxLabel(QLabel* label, QCheckBox* box) : QObject(label), label_(label), box_(box) {
  label_->setAttribute(Qt::WA_Hover, true);
  label_->installEventFilter(this);
  Paint(false);
}

CheckBoxLabel* CheckBoxLabel::Bind(QLabel* label, QCheckBox* box) { return new CheckBoxLabel(label, box); }

void CheckBoxLabel::Paint(bool hover) {
  // The window's colours: the label's own take the colour its sheet sets.
  const QPalette colours = label_->parentWidget() ? label_->parentWidget()->palette() : label_->palette();
  label_->setStyleSheet(TextColourSheet(hover ? DesignBlue(colours) : DesignBlack(colours)));
}

bool CheckBoxLabel::eventFilter(QObject* watched, QEvent* event) {
  if (watched != label_) return false;
  switch (event->type()) {
    case QEvent::Enter: {
      Paint(true);
      // Give the box its hover look as if the pointer were over it.
      QPointF at(7, 7);
      QHoverEvent hover(QEvent::HoverEnter, at, box_->mapToGlobal(at), QPointF(-1, -1));
      QApplication::sendEvent(box_, &hover);
      break;
    }
    case QEvent::Leave: {
      Paint(false);
      QHoverEvent hover(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(7, 7));
      QApplication::sendEvent(box_, &hover);
      break;
    }
    case QEvent::MouseButtonRelease:
      // click() does nothing useful on a disabled box, so that release, like one of another
      // button, goes on to the label unconsumed.
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && box_->isEnabled()) {
        box_->click();
        return true;
      }
      break;
    default:
      break;
  }
  return false;
}
