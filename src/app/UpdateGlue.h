// Ties the core's update scheduler to the window: the downloads' hand-back to
// the GUI thread, node pictures and captions, list tabs, status texts and the
// seven controls disabled during a batch.
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>

class TVuvEzedMainForm;
class DownloadQueue;

class TUpdateGlue : public QObject {
  Q_OBJECT
 public:
  explicit TUpdateGlue(TVuvEzedMainForm* form);
  ~TUpdateGlue() override;

  int RunningUpdates() const;
  bool StopRequested() const;
  void RequestStop();
  void ClearStopRequest();
  bool BatchRunning() const;
  void ResetAutoWalk();
  void ClearAutoWalk();
  // The tree is about to be reloaded / a node about to be deleted: cursors
  // pointing into it move on, finished downloads of gone nodes are dropped.
  void TreeReloading();
  void NodeRemoving(std::uint64_t node);
  void StartChannelUpdate(std::uint64_t node);
  void StartBatch(int mode);
  void ThreadCheckTick();
  void AutoUpdateTick();
  void Drain();

 private:
  TVuvEzedMainForm* form_;
  int running_ = 0;
  bool stop_ = false;
};
