#include "app/update/UpdateGlue.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>

#include "app/lists/ListViewFram.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/window/AppImages.h"
#include "app/window/MainForm.h"
#include "app/window/PageControl.h"
#include "app/window/PelinorApp.h"
#include "core/formats/Rss20parser.h"
#include "core/net/DownloadQueue.h"
#include "core/update/UpdateScheduler.h"

TUpdateGlue::TUpdateGlue(TVuvEzedMainForm* form, ChannelTree& tree)
    : QObject(form), form_(form), queue_(std::make_unique<DownloadQueue>()) {
  // Worker threads only post a wake-up; the handlers run here, on the GUI thread.
  drainTimer_ = new QTimer(this);
  drainTimer_->setSingleShot(true);
  drainTimer_->setInterval(0);
  connect(drainTimer_, &QTimer::timeout, this, &TUpdateGlue::Drain);
  queue_->SetWakeup([this] {
    QMetaObject::invokeMethod(
        this, [this] { drainTimer_->start(); }, Qt::QueuedConnection);
  });
  scheduler_ = std::make_unique<UpdateScheduler>(tree, QueueStarter(*queue_));
  UpdateSchedulerHooks hooks;
  hooks.timerChanged = [this](SchedulerTimer t, bool on, int intervalMs) {
    QTimer* timer = t == SchedulerTimer::ThreadCheck  ? form_->ThreadCheckTimer
                    : t == SchedulerTimer::AutoUpdate ? form_->AutoUpdateTimer
                                                      : form_->UpdateAtStartTimer;
    timer->setInterval(intervalMs);
    if (on)
      timer->start();
    else
      timer->stop();
  };
  hooks.controlsEnabledChanged = [this](bool enabled) { form_->SetBatchControlsEnabled(enabled); };
  hooks.statusText = [this](const std::string& text) { form_->SetUpdateStatus(QString::fromStdString(text)); };
  hooks.busyNotice = [this](bool shown, const std::string& text) {
    if (shown)
      form_->ShowBusyNotice(QString::fromStdString(text), false);
    else
      form_->HideBusyNotice();
  };
  hooks.downloadStarted = [this](NodeId node) { DownloadStarted(node); };
  hooks.channelUpdated = [this](const ChannelUpdateNotice& n) { ChannelUpdated(n); };
  hooks.error = [](const std::string& message) { TErrorReporter::Instance().Report(message); };
  scheduler_->SetHooks(std::move(hooks));
}

TUpdateGlue::~TUpdateGlue() {
  // The scheduler goes first; the queue then abandons what still runs.
  scheduler_.reset();
  queue_.reset();
}

int TUpdateGlue::RunningUpdates() const { return scheduler_->RunningUpdates(); }
bool TUpdateGlue::StopRequested() const { return scheduler_->StopRequested(); }
bool TUpdateGlue::BatchRunning() const { return scheduler_->BatchRunning(); }
void TUpdateGlue::Drain() {
  // One handler per turn of the event loop: downloads from a fast server
  // finish as quickly as they are handled, and the window keeps painting.
  if (queue_->Drain(1) == 1) drainTimer_->start();
}
void TUpdateGlue::Shutdown() { scheduler_->Shutdown(); }
void TUpdateGlue::SaveChannelList() { scheduler_->SaveChannelList(); }
void TUpdateGlue::AddFeedChangedHook(std::function<void(const std::string& feedFile)> hook) {
  scheduler_->AddFeedChangedHook(
      [hook = std::move(hook)](NodeId, const TREE_INFO_OPMLSTRUCT&, const std::string& feedFile) { hook(feedFile); });
}

void TUpdateGlue::DownloadStarted(NodeId node) {
  TListViewFrame* frame = form_->ListFrameOfNode(node);
  if (!frame) return;
  frame->ShowDownloading();
  int index = form_->ListPages()->indexOf(frame);
  form_->ListPages()->setTabIcon(index, AppImages::ChannelImage(AppImages::PicDownloading));
}

void TUpdateGlue::ChannelUpdated(const ChannelUpdateNotice& n) {
  // The selected channel's status line follows its latest update.
  if (form_->SelectedNodeId() == n.node) form_->ShowChannelFailure(n.node);
  TListViewFrame* frame = form_->ListFrameOfNode(n.node);
  if (!frame) return;
  TPageControl* pages = form_->ListPages();
  QString feed = QString::fromStdString(n.feedFile);
  if (!n.succeeded) {
    if (n.feedExists) {
      frame->LoadChannel(feed);
    } else {
      // A channel that never had a feed loses its tab.
      pages->removeTab(pages->indexOf(frame));
      delete frame;
      form_->EnsureListTab();
      return;
    }
    pages->setTabIcon(pages->indexOf(frame), form_->TreeModel()->IconOf(n.node));
    return;
  }
  int index = pages->indexOf(frame);
  pages->setTabIcon(index, form_->TreeModel()->IconOf(n.node));
  QString title = frame->LoadChannel(feed);
  FeedRootInfo root = TListViewFrame::ReadRoot(n.feedFile);
  if (root.isRss2 && !title.isEmpty()) {
    pages->setTabText(index, TVuvEzedMainForm::CutCaption(title));
    pages->SetTabHint(index, title);
  }
}

void TUpdateGlue::UpdateSelChannel() { scheduler_->UpdateSelChannelMenuClick(); }
void TUpdateGlue::UpdateSelFolder() { scheduler_->UpdateSelTypeAllChannelMenuClick(); }
void TUpdateGlue::UpdateAll() { scheduler_->UpdateAllChannelMenuClick(); }
void TUpdateGlue::Stop() { scheduler_->StopFreshThreadMenuClick(); }
bool TUpdateGlue::StartChannel(NodeId node) { return scheduler_->StartChannelUpdate(node); }
void TUpdateGlue::ThreadCheckTick() { scheduler_->ThreadCheckTimerTimer(); }
void TUpdateGlue::AutoUpdateTick() { scheduler_->AutoUpdateTimerTimer(); }
void TUpdateGlue::UpdateAtStartTick() { scheduler_->UpdateAtStartTimerTimer(); }
void TUpdateGlue::ArmAtStartup() { scheduler_->ArmAtStartup(); }
void TUpdateGlue::OptionsAccepted() { scheduler_->OptionsAccepted(); }
