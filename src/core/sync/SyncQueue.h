// Read, unread, starred and unstarred changes made while the server could not
// be told, kept on disk in the order they were made until the server has them. Every change is
// written (atomically) before the call that made it returns, so the queue
// survives a restart and a killed program. The window's thread adds changes
// while the account's worker sends them: every member may be called from
// either.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

// The marks of an article that travel to the server.
enum class MarkField { Read, Starred };

struct QueuedMark {
  long long articleId = 0;
  bool on = false;  // the mark the user gave: read, or starred
  // The mark the item had when it was last in step with the server: when the
  // server's mark is no longer this, the server changed it too, and wins.
  bool baseOn = false;
  MarkField field = MarkField::Read;
};

class SyncQueue {
 public:
  // Loads the queue file at path (none yet = empty). Lines it cannot read are skipped.
  explicit SyncQueue(std::string path);

  std::vector<QueuedMark> Marks() const;
  bool Empty() const;
  // True when a change of the article's mark waits.
  bool Holds(long long articleId, MarkField field = MarkField::Read) const;

  // Adds changes, in order, and saves once. A later change of the same mark
  // of an article replaces the earlier one (keeping its base and moving to the
  // end); a change back to the base cancels it. False with error when the file
  // cannot be written (the queue in memory has the changes all the same).
  bool Add(const std::vector<QueuedMark>& changes, std::string* error = nullptr);
  // The server has had the handled changes (sent, or found changed there
  // too); serverRead and serverStarred are its marks of each article now. A
  // handled change still in the queue is dropped; one the user made again
  // meanwhile stays, with the server's mark as its base (and goes when that is
  // its mark already); one taken back meanwhile is queued back to the
  // server's old mark.
  bool Settle(const std::vector<QueuedMark>& handled, const std::map<long long, bool>& serverRead,
              const std::map<long long, bool>& serverStarred = {}, std::string* error = nullptr);

 private:
  bool Save(std::string* error);

  mutable std::mutex mutex_;
  std::string path_;
  std::vector<QueuedMark> marks_;
};
