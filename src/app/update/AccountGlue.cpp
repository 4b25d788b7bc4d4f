/*
 * Turns the stage's wake-ups into Drain calls on the GUI thread and forwards read and starred
 * marks to the stage through two observers. The destructor detaches these callbacks while the
 * stage still exists.
 */
#include "app/update/AccountGlue.h"

#include <QMetaObject>
#include <QTimer>

#include "core/store/LocalFeedFile.h"
#include "core/update/UpdateScheduler.h"

TAccountGlue::TAccountGlue(QObject* parent) : QObject(parent), stage_(std::make_unique<AccountSyncStage>()) {
  drainTimer_ = new QTimer(this);
  drainTimer_->setSingleShot(true);
  drainTimer_->setInterval(0);
  connect(drainTimer_, &QTimer::timeout, this, &TAccountGlue::Drain);
  // The wake-up can come from a worker, and a QTimer must be started from its own thread, hence
  // the queued call. Wake-ups arriving before the timer fires share one Drain.
  stage_->SetWakeup([this] {
    QMetaObject::invokeMethod(
        this, [this] { drainTimer_->start(); }, Qt::QueuedConnection);
  });
  stage_->ReloadAccounts();
  AccountSyncStage* stage = stage_.get();
  SetReadMarksObserver([stage](const std::string& path, const std::vector<std::string>& guids, bool read) {
    stage->MarksChanged(path, guids, read);
  });
  SetStarredMarksObserver([stage](const std::string& path, const std::vector<std::string>& guids, bool starred) {
    stage->StarsChanged(path, guids, starred);
  });
}

TAccountGlue::~TAccountGlue() {
  SetReadMarksObserver(nullptr);
  SetStarredMarksObserver(nullptr);
  stage_->SetWakeup(nullptr);
}

void TAccountGlue::Attach(UpdateScheduler& scheduler) { scheduler.SetAccountStage(stage_.get()); }

void TAccountGlue::Drain() { stage_->Drain(); }

void TAccountGlue::Close() { stage_->Close(std::chrono::milliseconds(CloseWaitMs)); }
