// Ties the core's update scheduler to the window: the window's three timers,
// the hand-back of finished downloads to the GUI thread, the seven controls
// disabled during a batch, status texts, the busy notice and the list tabs of
// channels that download.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "core/channels/ChannelTree.h"

class QTimer;
class TVuvEzedMainForm;
class DownloadQueue;
class UpdateScheduler;
struct ChannelUpdateNotice;

class TUpdateGlue : public QObject {
  Q_OBJECT
 public:
  TUpdateGlue(TVuvEzedMainForm* form, ChannelTree& tree);
  ~TUpdateGlue() override;

  // The scheduler's commands and timer ticks.
  void UpdateSelChannel();
  void UpdateSelFolder();
  void UpdateAll();
  void Stop();
  bool StartChannel(NodeId node);
  void ThreadCheckTick();
  void AutoUpdateTick();
  void UpdateAtStartTick();
  void ArmAtStartup();
  void OptionsAccepted();
  int RunningUpdates() const;
  bool StopRequested() const;
  bool BatchRunning() const;
  // Runs the handlers of every finished download (GUI thread).
  void Drain();
  // The window closes: no new download, handlers return at once.
  void Shutdown();
  // Writes what finished downloads changed in the channel list and is not saved yet.
  void SaveChannelList();
  // Runs hook (GUI thread) with the feed file after every download that
  // replaced a channel's stored feed.
  void AddFeedChangedHook(std::function<void(const std::string& feedFile)> hook);

 private:
  void ChannelUpdated(const ChannelUpdateNotice& notice);
  void DownloadStarted(NodeId node);

  TVuvEzedMainForm* form_;
  std::unique_ptr<DownloadQueue> queue_;
  std::unique_ptr<UpdateScheduler> scheduler_;
  // Runs Drain from the event loop's timers, one finished download per turn,
  // so that paint and timer events come between the handlers.
  QTimer* drainTimer_ = nullptr;
};
