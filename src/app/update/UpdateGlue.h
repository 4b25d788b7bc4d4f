// Ties the core's update scheduler to the window: the scheduler's three
// timers, the update commands of the tool bar and menus, the hand-back of
// finished downloads to the GUI thread, the seven controls disabled during a
// batch, status texts, the busy notice, desktop notices and the list tabs of
// channels that download.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "core/channels/ChannelTree.h"
#include "core/update/UpdateScheduler.h"

class QTimer;
class TVuvEzedMainForm;
class DownloadQueue;
class TAccountGlue;

class TUpdateGlue : public QObject {
  Q_OBJECT
 public:
  TUpdateGlue(TVuvEzedMainForm* form, ChannelTree& tree);
  ~TUpdateGlue() override;

  // The scheduler: its state, single channels, start-up and options.
  UpdateScheduler& Scheduler() const { return *scheduler_; }
  // The workers the scheduler's downloads run on.
  DownloadQueue& Downloads() const { return *queue_; }
  // The timer the scheduler switches (object name "ThreadCheckTimer",
  // "AutoUpdateTimer" or "UpdateAtStartTimer").
  QTimer* Timer(SchedulerTimer which) const { return timers_[static_cast<size_t>(which)]; }
  // Connects the window's update actions (buttons and menu items) to the
  // scheduler's commands; the commands do nothing once Shutdown ran.
  void BindCommands(const QObject& window);

  // Runs the handlers of every download finished by now (GUI thread); what
  // they change in the tree and the status panel reaches the window at the
  // next step (Flush).
  void Drain();
  // Shows what the scheduler changed since the last step: each changed tree
  // row repaints once and the update panel takes its latest text. Runs at
  // most StepMs apart while downloads finish, and at once when the last one
  // is applied.
  void Flush();
  static constexpr int StepMs = 100;
  // The window closes: no new download, the timers stop, handlers return at once.
  void Shutdown();
  // The online accounts' sync stage.
  TAccountGlue& Accounts() const { return *accounts_; }
  // Writes what finished downloads changed in the channel list and is not saved yet.
  void SaveChannelList() { scheduler_->SaveChannelList(); }

 signals:
  // The watch stage searched a changed feed: the watches with their new counts.
  void WatchesChanged(const std::vector<EXTENDED_TREE_INFO_STRUCT>& watches);

 private:
  void ChannelUpdated(const ChannelUpdateNotice& notice);
  void DownloadStarted(NodeId node);
  // Runs work of the scheduler with the window's repaints held for the next step.
  template <typename Work>
  void Step(Work&& work);
  void ScheduleFlush();
  void SetStatus(const QString& text);

  TVuvEzedMainForm* form_;
  bool closing_ = false;
  std::unique_ptr<DownloadQueue> queue_;
  std::unique_ptr<TAccountGlue> accounts_;  // outlives the scheduler
  std::unique_ptr<UpdateScheduler> scheduler_;
  // Children of this object, switched as the scheduler says.
  std::array<QTimer*, 3> timers_{};
  // Runs Drain from the event loop once the workers wake it; a wake-up
  // posted and not yet run covers every download that finishes meanwhile.
  QTimer* drainTimer_ = nullptr;
  std::atomic<bool> wakePosted_{false};
  // The next step (Flush) and the time since the last one.
  QTimer* stepTimer_ = nullptr;
  QElapsedTimer sinceStep_;
  int held_ = 0;  // Step calls running
  QString pendingStatus_;
  bool statusPending_ = false;
};
