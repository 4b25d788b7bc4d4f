/*
 * Runs the update scheduler on the GUI thread and carries its results into the window. Workers
 * wake Drain, Drain lets the queue call the scheduler's handlers, and the scheduler answers
 * through the hooks set in the constructor. Timer ticks, commands and drains all go through Step,
 * which holds back tree repaints and status texts until Flush shows them together. Flush runs at
 * once when no download is left, otherwise by a timer that spaces the steps. Shutdown sets the
 * flag that silences later ticks and commands.
 */
#include "app/update/UpdateGlue.h"

#include <QAction>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>

#include "app/lists/ListViewFram.h"
#include "app/platform/DesktopNotifier.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/TreePane.h"
#include "app/update/AccountGlue.h"
#include "app/window/AppImages.h"
#include "app/window/CommandBars.h"
#include "app/window/MainForm.h"
#include "app/window/PageControl.h"
#include "app/window/PelinorApp.h"
#include "app/window/StatusPanel.h"
#include "app/window/TabArea.h"
#include "core/formats/Rss20parser.h"
#include "core/net/DownloadQueue.h"
#include "core/update/UpdateScheduler.h"

namespace {
struct TimerDesign {
  SchedulerTimer which;
  const char* name;
  int intervalMs;
};
// The object names and first intervals of the timers. No timer starts from this table: the
// timerChanged hook starts and stops them and sets a new interval each time.
constexpr TimerDesign TimerDesigns[] = {{SchedulerTimer::ThreadCheck, "ThreadCheckTimer", 1000},
                                        {SchedulerTimer::AutoUpdate, "AutoUpdateTimer", 3000},
                                        {SchedulerTimer::UpdateAtStart, "UpdateAtStartTimer", 1000}};
}  // namespace

// Defined before its first use in the constructor's lambdas.
template <typename Work>
void TUpdateGlue::Step(Work&& work) {
  // Steps may nest, so the model's former defer state is saved and put back instead of being
  // cleared, and held_ is a counter instead of a flag. Otherwise an inner step would release the
  // repaints of the outer one. Without a tree model only the status text is held.
  TChannelTreeModel* model = form_->TreeModel();
  const bool deferred = model && model->DeferChanges();
  if (model) model->SetDeferChanges(true);
  ++held_;
  work();
  --held_;
  if (model) model->SetDeferChanges(deferred);
  // The last download applied: the batch's end shows at once.
  if (scheduler_->RunningUpdates() == 0)
    Flush();
  else
    ScheduleFlush();
}

TUpdateGlue::TUpdateGlue(TVuvEzedMainForm* form, ChannelTree& tree)
    : QObject(form), form_(form), queue_(std::make_unique<DownloadQueue>()) {
  // Worker threads only post a wake-up; the handlers run here, on the GUI thread.
  drainTimer_ = new QTimer(this);
  drainTimer_->setSingleShot(true);
  drainTimer_->setInterval(0);
  connect(drainTimer_, &QTimer::timeout, this, &TUpdateGlue::Drain);
  queue_->SetWakeup([this] {
    // Only the caller that turns the flag from false to true posts a wake-up. If five downloads
    // finish before Drain runs, one event is queued, not five.
    if (wakePosted_.exchange(true)) return;
    // A QTimer must be started from its own thread, so the start is queued to this object's thread
    // instead of being called from the worker.
    QMetaObject::invokeMethod(
        this, [this] { drainTimer_->start(); }, Qt::QueuedConnection);
  });
  stepTimer_ = new QTimer(this);
  stepTimer_->setSingleShot(true);
  connect(stepTimer_, &QTimer::timeout, this, &TUpdateGlue::Flush);
  scheduler_ = std::make_unique<UpdateScheduler>(tree, QueueStarter(*queue_));
  accounts_ = std::make_unique<TAccountGlue>(nullptr);
  accounts_->Attach(*scheduler_);
  UpdateScheduler* s = scheduler_.get();
  for (const TimerDesign& d : TimerDesigns) {
    auto* timer = new QTimer(this);
    timer->setObjectName(QLatin1String(d.name));
    timer->setInterval(d.intervalMs);
    // The enum value is the array index, here and in Timer(), so the values of SchedulerTimer must
    // stay within the three slots.
    timers_[static_cast<size_t>(d.which)] = timer;
  }
  connect(Timer(SchedulerTimer::ThreadCheck), &QTimer::timeout, this, [this, s] {
    if (!closing_) Step([s] { s->ThreadCheckTimerTimer(); });
  });
  connect(Timer(SchedulerTimer::AutoUpdate), &QTimer::timeout, this, [this, s] {
    if (!closing_) Step([s] { s->AutoUpdateTimerTimer(); });
  });
  connect(Timer(SchedulerTimer::UpdateAtStart), &QTimer::timeout, this, [this, s] {
    if (!closing_) Step([s] { s->UpdateAtStartTimerTimer(); });
  });

  UpdateSchedulerHooks hooks;
  hooks.timerChanged = [this](SchedulerTimer t, bool on, int intervalMs) {
    QTimer* timer = Timer(t);
    timer->setInterval(intervalMs);
    if (on)
      timer->start();
    else
      timer->stop();
  };
  hooks.controlsEnabledChanged = [this](bool enabled) { form_->Bars().SetBatchControlsEnabled(enabled); };
  hooks.statusText = [this](const std::string& text) { SetStatus(QString::fromStdString(text)); };
  hooks.busyNotice = [this](bool shown, const std::string& text) {
    if (shown)
      form_->ShowBusyNotice(QString::fromStdString(text), false);
    else
      form_->HideBusyNotice();
  };
  hooks.downloadStarted = [this](NodeId node) { DownloadStarted(node); };
  hooks.channelUpdated = [this](const ChannelUpdateNotice& n) { ChannelUpdated(n); };
  hooks.watchesChanged = [this](const std::vector<EXTENDED_TREE_INFO_STRUCT>& w) { emit WatchesChanged(w); };
  hooks.desktopNotice = [](const std::string& text) { TDesktopNotifier::Show(QString::fromStdString(text)); };
  hooks.error = [](const std::string& message) { TErrorReporter::Instance().Report(message); };
  scheduler_->SetHooks(std::move(hooks));
}

// The scheduler goes first (declared last); the queue then abandons what still runs.
TUpdateGlue::~TUpdateGlue() = default;

// Names without an action in the window are passed over. Each call adds connections, so binding
// the same window twice would run a command twice per click.
void TUpdateGlue::BindCommands(const QObject& window) {
  UpdateScheduler* s = scheduler_.get();
  auto on = [&](const char* name, void (UpdateScheduler::*command)()) {
    if (QAction* a = window.findChild<QAction*>(QLatin1String(name)))
      connect(a, &QAction::triggered, this, [this, s, command] {
        if (!closing_) Step([s, command] { (s->*command)(); });
      });
  };
  for (const char* name : {"UpdateSelChannelBtn", "UpdateSelChannelMenu"})
    on(name, &UpdateScheduler::UpdateSelChannelMenuClick);
  for (const char* name : {"UpdateSelTypeAllChannelBtn", "UpdateSelTypeAllChannelMenu"})
    on(name, &UpdateScheduler::UpdateSelTypeAllChannelMenuClick);
  for (const char* name : {"UpdateAllChannelBtn", "UpdateAllChannelMenu", "UpdateAllMenu"})
    on(name, &UpdateScheduler::UpdateAllChannelMenuClick);
  for (const char* name : {"StopFreshThreadBtn", "StopFreshThreadMenu"})
    on(name, &UpdateScheduler::StopFreshThreadMenuClick);
}

// The flag is cleared before the queue is drained. A download that finishes during the drain can
// then post a new wake-up; clearing the flag afterwards could swallow that one and leave its
// result waiting.
void TUpdateGlue::Drain() {
  // Every download finished by now is applied in this one step, and the slots
  // it frees are filled at once; those finishing meanwhile come with the next
  // wake-up. Between steps the event loop paints and runs its timers.
  wakePosted_ = false;
  Step([this] { queue_->DrainReady(); });
}

void TUpdateGlue::ScheduleFlush() {
  // A pending flush keeps its time. Restarting the timer for each finished download would let a
  // steady stream push the repaint back again and again.
  if (stepTimer_->isActive()) return;
  // With StepMs at 100, a flush 30 ms ago gives a wait of 70 ms, and one 250 ms ago gives 0.
  // Before the first flush the clock is not valid, so StepMs stands in for the elapsed time and
  // the wait is 0 as well.
  const qint64 since = sinceStep_.isValid() ? sinceStep_.elapsed() : StepMs;
  stepTimer_->start(static_cast<int>(std::max<qint64>(0, StepMs - since)));
}

void TUpdateGlue::Flush() {
  stepTimer_->stop();
  sinceStep_.start();
  if (TChannelTreeModel* model = form_->TreeModel()) model->FlushChanges();
  if (statusPending_) {
    statusPending_ = false;
    form_->Status().SetUpdateStatus(pendingStatus_);
  }
}

void TUpdateGlue::SetStatus(const QString& text) {
  // Inside a step only the latest text is kept; earlier ones are overwritten and never shown.
  if (held_ > 0) {
    pendingStatus_ = text;
    statusPending_ = true;
    return;
  }
  // A text shown directly is newer than a held one, so the held one is dropped. Otherwise the next
  // Flush would put the old text back.
  statusPending_ = false;
  form_->Status().SetUpdateStatus(text);
}

void TUpdateGlue::Shutdown() {
  // Set before anything else, so that ticks and commands arriving during the rest of the shutdown,
  // which may wait for accounts, find it and return.
  closing_ = true;
  scheduler_->Shutdown();
  accounts_->Close();
  for (QTimer* t : timers_) t->stop();
  stepTimer_->stop();
}

void TUpdateGlue::DownloadStarted(NodeId node) {
  TListViewFrame* frame = form_->Tabs().ListFrameOfNode(node);
  if (!frame) return;
  frame->ShowDownloading();
  int index = form_->Tabs().ListPages()->indexOf(frame);
  form_->Tabs().ListPages()->setTabIcon(index, AppImages::ChannelImage(AppImages::PicDownloading));
}

void TUpdateGlue::ChannelUpdated(const ChannelUpdateNotice& n) {
  // The selected channel's status line follows its latest update.
  if (form_->Tree().SelectedNodeId() == n.node) form_->Tree().ShowChannelFailure(n.node);
  TListViewFrame* frame = form_->Tabs().ListFrameOfNode(n.node);
  if (!frame) return;
  TPageControl* pages = form_->Tabs().ListPages();
  QString feed = QString::fromStdString(n.feedFile);
  if (!n.succeeded) {
    if (n.feedExists) {
      frame->LoadChannel(feed);
    } else {
      // A channel that never had a feed loses its tab.
      pages->removeTab(pages->indexOf(frame));
      // The frame is gone from here on, which is why this branch returns instead of falling
      // through to the icon change below.
      delete frame;
      form_->Tabs().EnsureListTab();
      return;
    }
    pages->setTabIcon(pages->indexOf(frame), form_->TreeModel()->IconOf(n.node));
    return;
  }
  // This index is used again after LoadChannel, so loading must not move or close tabs.
  int index = pages->indexOf(frame);
  pages->setTabIcon(index, form_->TreeModel()->IconOf(n.node));
  QString title = frame->LoadChannel(feed);
  FeedRootInfo root = TListViewFrame::ReadRoot(n.feedFile);
  // Other formats and feeds without a title keep the tab's present text. The hint gets the full
  // title because the caption may be cut.
  if (root.isRss2 && !title.isEmpty()) {
    pages->setTabText(index, TTabArea::CutCaption(title));
    pages->SetTabHint(index, title);
  }
}
