// Runs downloads on worker threads and hands each finished download back to
// the owner's thread: the owner calls Drain() (the GUI from a queued call that
// the wake-up callback posts; tests and tools after WaitForFinished), which
// runs the download's OnFinished handler and then frees it.
//
// Every download starts at once: a free worker takes it, or a new worker is
// made. Workers stay for the next download (with their open connections, see
// FetchToFile) until the queue goes, so there are never more of them than
// downloads that ran at the same time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/net/InetGetFileThread.h"

class DownloadQueue {
 public:
  DownloadQueue();
  // Abandons running transfers (they end within about a second), waits for
  // their threads and frees every download without running its handler.
  ~DownloadQueue();
  DownloadQueue(const DownloadQueue&) = delete;
  DownloadQueue& operator=(const DownloadQueue&) = delete;

  // Called on the worker thread each time a download has finished and waits
  // to be drained. Must be safe to call from any thread; set it before the
  // first Start.
  void SetWakeup(std::function<void()> wakeup);

  // Starts the download's Execute on a worker thread. The queue owns it from now on.
  void Start(std::unique_ptr<TInetGetFileThread> download);

  // Runs OnFinished, on the calling thread, for every download that has
  // finished, in the order they finished, and frees them. A handler may start
  // new downloads. Returns how many handlers ran. At most limit handlers run
  // (an event loop drains a few at a time and stays responsive while fast
  // downloads keep finishing).
  size_t Drain(size_t limit = SIZE_MAX);
  // Drains the downloads that have finished when it is called, and none that
  // finish while their handlers run (those wait for the next call).
  size_t DrainReady();

  // Blocks until at least count finished downloads wait to be drained or the
  // time has passed; true when they wait.
  bool WaitForFinished(std::chrono::milliseconds timeout, size_t count = 1);

  // Downloads started and not yet drained.
  size_t Pending() const;

 private:
  void Work();

  mutable std::mutex mutex_;
  std::condition_variable finishedCv_;
  std::condition_variable workCv_;
  std::deque<std::unique_ptr<TInetGetFileThread>> waiting_;   // started, not taken by a worker yet
  std::deque<std::unique_ptr<TInetGetFileThread>> finished_;  // to be drained
  size_t busy_ = 0;                                           // workers running a download
  std::vector<std::thread> workers_;
  bool stopping_ = false;
  std::function<void()> wakeup_;
  std::atomic<bool> cancel_{false};
};
