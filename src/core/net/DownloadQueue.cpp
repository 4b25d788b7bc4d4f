/*
 * Moves each download through three stages: waiting, held by one worker while it runs, and
 * finished until the owner's thread takes it. One mutex guards the lists and counters; workers
 * sleep on one condition variable and signal a second when a result is ready. Downloads and their
 * handlers run with the mutex released, so a handler can call back into the queue.
 */
#include "core/net/DownloadQueue.h"

DownloadQueue::DownloadQueue() { EnsureCurlInitialised(); }

DownloadQueue::~DownloadQueue() {
  // Running downloads see this through the pointer given to Execute, so the joins below need not
  // wait for whole transfers.
  cancel_ = true;
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    waiting_.clear();
    // Joining must happen without the mutex, because a worker relocks it before it can exit.
    workers.swap(workers_);
  }
  workCv_.notify_all();
  for (std::thread& w : workers) w.join();
  finished_.clear();
}

void DownloadQueue::SetWakeup(std::function<void()> wakeup) {
  std::lock_guard<std::mutex> lock(mutex_);
  wakeup_ = std::move(wakeup);
}

void DownloadQueue::Start(std::unique_ptr<TInetGetFileThread> download) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // With two workers, one of them busy, a first waiting download adds no thread (2 < 1 + 1 is
    // false); a second one does (2 < 1 + 2).
    waiting_.push_back(std::move(download));
    // Each waiting download needs a worker that is not busy.
    if (workers_.size() < busy_ + waiting_.size()) workers_.emplace_back([this] { Work(); });
  }
  workCv_.notify_one();
}

void DownloadQueue::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    workCv_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    std::unique_ptr<TInetGetFileThread> d = std::move(waiting_.front());
    waiting_.pop_front();
    ++busy_;
    lock.unlock();
    d->Execute(&cancel_);
    if (d->OnWorkerDone && !cancel_) d->OnWorkerDone(*d);
    lock.lock();
    // The count drops and the download is queued under one hold of the lock, so Pending never
    // misses it in between.
    --busy_;
    if (stopping_) return;  // the download is dropped without its handler
    finished_.push_back(std::move(d));
    std::function<void()> wakeup = wakeup_;
    lock.unlock();
    finishedCv_.notify_all();
    if (wakeup) wakeup();
    lock.lock();
  }
}

size_t DownloadQueue::Drain(size_t limit) {
  size_t ran = 0;
  while (ran < limit) {
    std::unique_ptr<TInetGetFileThread> d;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (finished_.empty()) break;
      d = std::move(finished_.front());
      finished_.pop_front();
    }
    if (d->OnFinished) d->OnFinished(*d);
    ++ran;
  }
  return ran;
}

size_t DownloadQueue::DrainReady() {
  size_t ready = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ready = finished_.size();
  }
  return Drain(ready);
}

bool DownloadQueue::WaitForFinished(std::chrono::milliseconds timeout, size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  return finishedCv_.wait_for(lock, timeout, [this, count] { return finished_.size() >= count; });
}

size_t DownloadQueue::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_.size() + busy_ + finished_.size();
}
