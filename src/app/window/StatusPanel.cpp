/*
 * Puts three panels into the window's existing status bar, which as their parent also deletes
 * them. The message and update texts live in the labels alone, and the getters read them back from
 * there. ShowFailureLine keeps one copy besides, to recognise its own line later.
 */
#include "app/window/StatusPanel.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "app/window/StatusLabel.h"

TStatusPanel::TStatusPanel(QMainWindow* window) {
  QStatusBar* bar = window->statusBar();
  bar->setObjectName("RSSStatusBar");
  bar->setSizeGripEnabled(true);
  fixed_ = new QLabel(QString::fromUtf8("手动更新"), bar);
  fixed_->setObjectName("RSSStatusBarPanel0");
  fixed_->setFixedWidth(80);
  fixed_->setFrameShape(QFrame::StyledPanel);
  message_ = new QLabel(bar);
  message_->setObjectName("RSSStatusBarMessage");
  message_->setTextFormat(Qt::PlainText);
  // A fixed minimum replaces the label's text-wide one, so a long message cannot widen the window.
  message_->setMinimumWidth(10);
  update_ = new TStatusLabel(bar);
  update_->setObjectName("RSSStatusBarUpdate");
  bar->addWidget(fixed_);
  bar->addWidget(message_, 3);
  bar->addWidget(update_, 2);
}

void TStatusPanel::SetMessage(const QString& text) { message_->setText(text); }
QString TStatusPanel::Message() const { return message_->text(); }
void TStatusPanel::SetUpdateStatus(const QString& text) { update_->setText(text); }
QString TStatusPanel::UpdateStatusText() const { return update_->text(); }

void TStatusPanel::ShowFailureLine(const QString& line) {
  if (!line.isEmpty()) {
    failureStatus_ = line;
    SetMessage(line);
  } else if (!failureStatus_.isEmpty() && Message() == failureStatus_) {
    // A hint shown since the failure differs from failureStatus_ and stays.
    failureStatus_.clear();
    SetMessage({});
  }
}
