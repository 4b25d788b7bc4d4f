/*
 * Wraps single downloads for dialogs that check an address, and cleans up their files. A dialog
 * makes a queue, starts a download with a callback, then reads the outcome through the small
 * accessors and removes what was fetched.
 */
#include "app/dialogs/CheckDownload.h"

#include <QMetaObject>
#include <QObject>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/base/Utils.h"
#include "core/net/DownloadQueue.h"
#include "core/net/InetGetFileThread.h"

std::unique_ptr<DownloadQueue> MakeCheckQueue(QObject* owner) {
  auto queue = std::make_unique<DownloadQueue>();
  DownloadQueue* q = queue.get();
  // The wakeup only posts a call, so Drain runs later in owner's event loop, on owner's thread.
  // The raw pointer stays valid when the unique_ptr is returned, because the queue itself does not
  // move.
  queue->SetWakeup([q, owner] {
    QMetaObject::invokeMethod(
        owner, [q] { q->Drain(); }, Qt::QueuedConnection);
  });
  return queue;
}

void StartCheckDownload(DownloadQueue& queue, const std::string& url, std::function<void(TInetGetFileThread&)> done) {
  auto thread = std::make_unique<TInetGetFileThread>(CacheFeedPath(), url);
  // Set before Start, which takes over the thread object.
  thread->OnFinished = std::move(done);
  queue.Start(std::move(thread));
}

void StartCheckDownloadTo(DownloadQueue& queue, const std::string& url, const std::string& target,
                          std::function<void(TInetGetFileThread&)> done) {
  auto thread = std::make_unique<TInetGetFileThread>(target, url);
  thread->OnFinished = std::move(done);
  queue.Start(std::move(thread));
}

std::string NewCheckFilePath() {
  std::string guid = NewGuidString();
  // Drops the first and last character of the GUID text, its braces: "{1A2B}" would give
  // "check-1A2B.xml".
  return FeedsFolder() + "check-" + guid.substr(1, guid.size() - 2) + ".xml";
}

const std::string& CheckTargetFile(const TInetGetFileThread& thread) { return thread.TargetFile; }

void RemoveOwnCheckFiles(const TInetGetFileThread& thread, bool keepFeed) {
  if (!keepFeed) RemoveFile(thread.TargetFile);
  if (!thread.IconFile.empty()) RemoveFile(thread.IconFile);
}

int CheckResultCode(const TInetGetFileThread& thread) { return thread.ResultCode; }

std::string CheckFailureText(const TInetGetFileThread& thread) {
  if (thread.ResultCode == DownloadOk) return {};
  UpdateFailure f = thread.Failure;
  // A failed result without a recorded failure is wrapped as Other with the thread's error text,
  // so there is still something to show.
  if (!f.Failed()) f = {FailureKind::Other, 0, {}, 0, thread.Error};
  return FailureText(f);
}

std::string CheckFinalUrl(const TInetGetFileThread& thread) {
  return thread.Feed.effectiveUrl.empty() ? thread.Url : thread.Feed.effectiveUrl;
}

void RemoveCheckFiles(const TInetGetFileThread& thread) {
  RemoveFile(CacheFeedPath());
  RemoveFile(FeedsFolder() + "cache.ico");
  if (!thread.IconFile.empty()) RemoveFile(thread.IconFile);
}
