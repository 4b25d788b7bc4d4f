// The update commands and the scheduler's timers.
#include <QAction>
#include <QLabel>

#include "app/tree/ChannelTreeModel.h"
#include "app/update/UpdateGlue.h"
#include "app/window/MainForm.h"

// Creates the three timers but starts none of them. They repeat once started, and as children of
// the window they are deleted with it. The tree behind treeModel_ is dereferenced here, so the
// model must exist before this call.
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
  // The timer handlers keep this raw pointer, so updates_ must go on holding the same object for
  // as long as the timers can fire. Closing is read at each tick, not when connecting.
  TUpdateGlue* s = updates_.get();
  connect(ThreadCheckTimer, &QTimer::timeout, this, [this, s] {
    if (!Closing) s->ThreadCheckTick();
  });
  connect(AutoUpdateTimer, &QTimer::timeout, this, [this, s] {
    if (!Closing) s->AutoUpdateTick();
  });
  connect(UpdateAtStartTimer, &QTimer::timeout, this, [this, s] {
    if (!Closing) s->UpdateAtStartTick();
  });
}

// Finds the actions by object name anywhere below the window. A name without an action is skipped
// silently, so renaming one drops it from the batch lock.
void TVuvEzedMainForm::SetBatchControlsEnabled(bool enabled) {
  for (const char* name : {"UpdateAllChannelMenu", "UpdateSelChannelMenu", "UpdateSelTypeAllChannelMenu",
                           "UpdateAllChannelBtn", "UpdateSelChannelBtn", "UpdateSelTypeAllChannelBtn", "OptionBtn"})
    if (QAction* a = findChild<QAction*>(QLatin1String(name))) a->setEnabled(enabled);
}

void TVuvEzedMainForm::SetUpdateStatus(const QString& text) { StatusUpdatePanel->setText(text); }

void TVuvEzedMainForm::UpdateSelChannelMenuClick() {
  if (!Closing) updates_->UpdateSelChannel();
}
void TVuvEzedMainForm::UpdateSelTypeAllChannelMenuClick() {
  if (!Closing) updates_->UpdateSelFolder();
}
void TVuvEzedMainForm::UpdateAllChannelMenuClick() {
  if (!Closing) updates_->UpdateAll();
}
void TVuvEzedMainForm::StopFreshThreadMenuClick() {
  if (!Closing) updates_->Stop();
}
void TVuvEzedMainForm::StartChannelUpdate(quint64 nodeId) {
  if (!Closing) updates_->StartChannel(nodeId);
}
// These three queries dereference updates_ without a check, so they may be called only after
// SetupScheduler.
bool TVuvEzedMainForm::BatchRunning() const { return updates_->BatchRunning(); }
int TVuvEzedMainForm::RunningUpdates() const { return updates_->RunningUpdates(); }
bool TVuvEzedMainForm::StopRequested() const { return updates_->StopRequested(); }
