/*
 * Runs each download on its own thread and hands the finished ones to whoever calls Drain, so
 * OnFinished runs on that caller's thread. A job stays in running_ until drained; finished_ holds
 * iterators into that list, and mutex_ guards both.
 */
#include "DownloadQueue.h"

DownloadQueue::DownloadQueue() { EnsureCurlInitialised(); }

DownloadQueue::~DownloadQueue() {
  cancel_ = true;
  std::list<Job> jobs;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_.clear();
    jobs.swap(running_);
  }
  // Joined without the lock, because a worker needs mutex_ to end and would otherwise block
  // forever.
  for (Job& j : jobs) {
    if (j.thread.joinable()) j.thread.join();
  }
}

void DownloadQueue::SetWakeup(std::function<void()> wakeup) {
  std::lock_guard<std::mutex> lock(mutex_);
  wakeup_ = std::move(wakeup);
}

void DownloadQueue::Start(std::unique_ptr<TInetGetFileThread> download) {
  std::lock_guard<std::mutex> lock(mutex_);
  running_.push_back(Job{std::move(download), std::thread()});
  auto it = std::prev(running_.end());
  TInetGetFileThread* d = it->download.get();
  // The lock is still held here, so the worker cannot queue its job before the thread member is
  // set. List iterators stay valid while other jobs come and go.
  it->thread = std::thread([this, d, it] {
    d->Execute(&cancel_);
    std::function<void()> wakeup;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (cancel_) return;
      finished_.push_back(it);
      wakeup = wakeup_;
    }
    finishedCv_.notify_all();
    if (wakeup) wakeup();
  });
}

size_t DownloadQueue::Drain(size_t limit) {
  size_t ran = 0;
  while (ran < limit) {
    Job job;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (finished_.empty()) break;
      auto it = finished_.front();
      finished_.pop_front();
      job = std::move(*it);
      running_.erase(it);
    }
    // The worker has nothing left to do but return.
    job.thread.join();
    // Called unlocked, so the callback may start another download.
    if (job.download->OnFinished) job.download->OnFinished(*job.download);
    ++ran;
  }
  return ran;
}

bool DownloadQueue::WaitForFinished(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return finishedCv_.wait_for(lock, timeout, [this] { return !finished_.empty(); });
}

size_t DownloadQueue::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Finished jobs not yet drained count too.
  return running_.size();
}
