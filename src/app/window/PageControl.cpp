/*
 * Builds a tab widget around its own tab bar, which turns mouse events into signals that the
 * widget passes on under the same names. A tab's full text lives in the bar's tab data, where
 * SetTabHint puts it and hovering reads it. Adding or removing a page re-evaluates whether the
 * strip shows.
 */
#include "app/window/PageControl.h"

#include <QMouseEvent>

TPageTabBar::TPageTabBar(QWidget* parent) : QTabBar(parent) {
  setMovable(true);  // reordering inside this strip only
  // Without tracking, Qt sends move events only while a button is held, and plain hovering would
  // give no hint.
  setMouseTracking(true);
  setExpanding(false);
  // Captions come cut already; the tab keeps them whole.
  setElideMode(Qt::ElideNone);
  setUsesScrollButtons(true);
  setDocumentMode(true);
}

void TPageTabBar::mouseDoubleClickEvent(QMouseEvent* event) {
  if (tabAt(event->position().toPoint()) >= 0 || rect().contains(event->position().toPoint()))
    emit StripDoubleClicked();
  QTabBar::mouseDoubleClickEvent(event);
}

void TPageTabBar::mouseMoveEvent(QMouseEvent* event) {
  int index = tabAt(event->position().toPoint());
  // Over the empty part of the strip tabAt gives -1 and nothing is emitted, so the last hint is
  // not cleared from here.
  if (index >= 0) emit HoverHint(tabData(index).toString());
  QTabBar::mouseMoveEvent(event);
}

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent), bar_(new TPageTabBar(this)) {
  // Qt requires a custom tab bar to be set before the first page is added.
  setTabBar(bar_);
  setDocumentMode(true);
  setIconSize(QSize(16, 16));
  connect(bar_, &TPageTabBar::StripDoubleClicked, this, &TPageControl::StripDoubleClicked);
  connect(bar_, &TPageTabBar::HoverHint, this, &TPageControl::HoverHint);
}

void TPageControl::SetTabHint(int index, const QString& hint) {
  bar_->setTabData(index, hint);
  bar_->setTabToolTip(index, hint);
}

QString TPageControl::TabHint(int index) const { return bar_->tabData(index).toString(); }

void TPageControl::UpdateStrip() {
  // With no IsPlaceholder set, or with no pages, the strip stays visible.
  bool standIn = count() == 1 && IsPlaceholder && IsPlaceholder(widget(0));
  bar_->setVisible(!standIn);
}

void TPageControl::tabInserted(int index) {
  QTabWidget::tabInserted(index);
  UpdateStrip();
}

void TPageControl::tabRemoved(int index) {
  QTabWidget::tabRemoved(index);
  UpdateStrip();
}
