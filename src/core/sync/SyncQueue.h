// Read and unread changes made while the server could not be told, kept on
// disk in the order they were made until the server has them. Every change is
// written (atomically) before the call that made it returns, so the queue
// survives a restart and a killed program.
#pragma once

#include <string>
#include <vector>

struct QueuedMark {
  long long articleId = 0;
  bool read = false;  // the mark the user gave
  // The mark the item had when it was last in step with the server: when the
  // server's mark is no longer this, the server changed it too, and wins.
  bool baseRead = false;
};

class SyncQueue {
 public:
  // Loads the queue file at path (none yet = empty). Lines it cannot read are skipped.
  explicit SyncQueue(std::string path);

  const std::vector<QueuedMark>& Marks() const { return marks_; }
  bool Empty() const { return marks_.empty(); }

  // Adds changes, in order, and saves once. A later change of the same article
  // replaces the earlier one (keeping its base and moving to the end); a change
  // back to the base cancels it. False with error when the file cannot be
  // written (the queue in memory has the changes all the same).
  bool Add(const std::vector<QueuedMark>& changes, std::string* error = nullptr);
  // Drops the first n changes (they were sent) and saves.
  bool DropFront(size_t n, std::string* error = nullptr);

 private:
  bool Save(std::string* error);

  std::string path_;
  std::vector<QueuedMark> marks_;
};
