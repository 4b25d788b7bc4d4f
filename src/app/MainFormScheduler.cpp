// The update commands and the scheduler's timers.
#include "ChannelTreeModel.h"
#include "MainForm.h"
#include "UpdateGlue.h"
#include "UpdateScheduler.h"

#include <QAction>
#include <QLabel>

// Ties the main window to the update scheduler: it creates three timers and the glue object that
// gives access to the scheduler, then forwards timer ticks and update commands to it.
// SetupScheduler must run before the methods that go through updates_, because it is filled there.
// Once Closing is set, ticks and commands are dropped, while the state queries at the end still
// ask the glue object.
void TVuvEzedMainForm::SetupScheduler() {
  ThreadCheckTimer = new QTimer(this);
  ThreadCheckTimer->setObjectName("ThreadCheckTimer");
  ThreadCheckTimer->setInterval(1000);
  AutoUpdateTimer = new QTimer(this);
  AutoUpdateTimer->setObjectName("AutoUpdateTimer");
  AutoUpdateTimer->setInterval(3000);
  UpdateAtStartTimer = new QTimer(this);
  UpdateAtStartTimer->setObjectName("UpdateAtStartTimer");
  UpdateAtStartTimer->setInterval(1000);
  updates_ = std::make_unique<TUpdateGlue>(this, *treeModel_->Tree());
  // The timer handlers keep this raw pointer, so updates_ must hold the same object for as long as
  // a timer can fire.
  UpdateScheduler* s = &updates_->Scheduler();
  connect(ThreadCheckTimer, &QTimer::timeout, this, [this, s] {
    if (!Closing) s->ThreadCheckTimerTimer();
  });
  connect(AutoUpdateTimer, &QTimer::timeout, this, [this, s] {
    if (!Closing) s->AutoUpdateTimerTimer();
  });
  connect(UpdateAtStartTimer, &QTimer::timeout, this, [this, s] {
    if (!Closing) s->UpdateAtStartTimerTimer();
  });
}

void TVuvEzedMainForm::SetBatchControlsEnabled(bool enabled) {
  // Actions are found by object name among the window's children; a name without a matching
  // QAction is skipped, so a renamed action silently stops being switched.
  for (const char* name : {"UpdateAllChannelMenu", "UpdateSelChannelMenu", "UpdateSelTypeAllChannelMenu",
                           "UpdateAllChannelBtn", "UpdateSelChannelBtn", "UpdateSelTypeAllChannelBtn", "OptionBtn"})
    if (QAction* a = findChild<QAction*>(QLatin1String(name))) a->setEnabled(enabled);
}

void TVuvEzedMainForm::SetUpdateStatus(const QString& text) { StatusUpdatePanel->setText(text); }

void TVuvEzedMainForm::UpdateSelChannelMenuClick() {
  if (!Closing) updates_->Scheduler().UpdateSelChannelMenuClick();
}
void TVuvEzedMainForm::UpdateSelTypeAllChannelMenuClick() {
  if (!Closing) updates_->Scheduler().UpdateSelTypeAllChannelMenuClick();
}
void TVuvEzedMainForm::UpdateAllChannelMenuClick() {
  if (!Closing) updates_->Scheduler().UpdateAllChannelMenuClick();
}
void TVuvEzedMainForm::StopFreshThreadMenuClick() {
  if (!Closing) updates_->Scheduler().StopFreshThreadMenuClick();
}
void TVuvEzedMainForm::StartChannelUpdate(quint64 nodeId) {
  if (!Closing) updates_->Scheduler().StartChannelUpdate(nodeId);
}
bool TVuvEzedMainForm::BatchRunning() const { return updates_->BatchRunning(); }
int TVuvEzedMainForm::RunningUpdates() const { return updates_->RunningUpdates(); }
bool TVuvEzedMainForm::StopRequested() const { return updates_->StopRequested(); }
