// Ties the core's update scheduler to the window: the scheduler's three
// timers, the update commands of the tool bar and menus, the hand-back of
// finished downloads to the GUI thread, the seven controls disabled during a
// batch, status texts, the busy notice, desktop notices and the list tabs of
// channels that download.
#pragma once

#include <QObject>
#include <array>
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
  // The timer the scheduler switches (object name "ThreadCheckTimer",
  // "AutoUpdateTimer" or "UpdateAtStartTimer").
  QTimer* Timer(SchedulerTimer which) const { return timers_[static_cast<size_t>(which)]; }
  // Connects the window's update actions (buttons and menu items) to the
  // scheduler's commands; the commands do nothing once Shutdown ran.
  void BindCommands(const QObject& window);

  // Runs the handlers of every finished download (GUI thread).
  void Drain();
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

  TVuvEzedMainForm* form_;
  bool closing_ = false;
  std::unique_ptr<DownloadQueue> queue_;
  std::unique_ptr<TAccountGlue> accounts_;  // outlives the scheduler
  std::unique_ptr<UpdateScheduler> scheduler_;
  // Children of this object, switched as the scheduler says.
  std::array<QTimer*, 3> timers_{};
  // Runs Drain from the event loop's timers, one finished download per turn,
  // so that paint and timer events come between the handlers.
  QTimer* drainTimer_ = nullptr;
};
