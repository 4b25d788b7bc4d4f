// The update commands and the scheduler's timers.
#include <QAction>

#include "MainForm.h"
#include "UpdateGlue.h"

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
  updates_ = std::make_unique<TUpdateGlue>(this);
  connect(ThreadCheckTimer, &QTimer::timeout, this, &TVuvEzedMainForm::ThreadCheckTimerTimer);
  connect(AutoUpdateTimer, &QTimer::timeout, this, &TVuvEzedMainForm::AutoUpdateTimerTimer);
  connect(UpdateAtStartTimer, &QTimer::timeout, this, &TVuvEzedMainForm::UpdateAtStartTimerTimer);
}

void TVuvEzedMainForm::SetBatchControlsEnabled(bool enabled) {
  for (const char* name : {"UpdateAllChannelMenu", "UpdateSelChannelMenu", "UpdateSelTypeAllChannelMenu",
                           "UpdateAllChannelBtn", "UpdateSelChannelBtn", "UpdateSelTypeAllChannelBtn", "OptionBtn"})
    if (QAction* a = findChild<QAction*>(QLatin1String(name))) a->setEnabled(enabled);
}

void TVuvEzedMainForm::UpdateSelChannelMenuClick() {
  if (!Closing) updates_->StartBatch(3);
}
void TVuvEzedMainForm::UpdateSelTypeAllChannelMenuClick() {
  if (!Closing) updates_->StartBatch(1);
}
void TVuvEzedMainForm::UpdateAllChannelMenuClick() {
  if (!Closing) updates_->StartBatch(2);
}
void TVuvEzedMainForm::StopFreshThreadMenuClick() { updates_->RequestStop(); }
void TVuvEzedMainForm::StartChannelUpdate(quint64 nodeId) {
  if (!Closing) updates_->StartChannelUpdate(nodeId);
}
bool TVuvEzedMainForm::BatchRunning() const { return updates_->BatchRunning(); }
int TVuvEzedMainForm::RunningUpdates() const { return updates_->RunningUpdates(); }
bool TVuvEzedMainForm::StopRequested() const { return updates_->StopRequested(); }
void TVuvEzedMainForm::ThreadCheckTimerTimer() {
  if (!Closing) updates_->ThreadCheckTick();
}
void TVuvEzedMainForm::AutoUpdateTimerTimer() {
  if (!Closing) updates_->AutoUpdateTick();
}
void TVuvEzedMainForm::UpdateAtStartTimerTimer() {
  UpdateAtStartTimer->stop();
  UpdateAllChannelMenuClick();
}
void TVuvEzedMainForm::DrainDownloads() { updates_->Drain(); }
void TVuvEzedMainForm::EnsureTreeLoaded() {}
