#include "core/sync/SyncQueue.h"

#include <cstdlib>
#include <sstream>
#include <unordered_map>

#include "core/base/FileIo.h"

namespace {
constexpr char kHeader[] = "pelinor-mark-queue 1";
}

SyncQueue::SyncQueue(std::string path) : path_(std::move(path)) {
  std::string bytes;
  if (!FileExists(path_) || !ReadFileBytes(path_, bytes)) return;
  std::istringstream in(bytes);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return;
  // One change a line: "<id> <R|U> <base r|u>".
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    long long id = 0;
    std::string mark, base;
    if (!(fields >> id >> mark >> base) || id <= 0 || (mark != "R" && mark != "U") || (base != "r" && base != "u"))
      continue;
    marks_.push_back({id, mark == "R", base == "r"});
  }
}

bool SyncQueue::Save(std::string* error) {
  std::string text = std::string(kHeader) + "\n";
  for (const QueuedMark& m : marks_)
    text += std::to_string(m.articleId) + (m.read ? " R " : " U ") + (m.baseRead ? "r" : "u") + "\n";
  return WriteFileAtomic(path_, text, error);
}

std::vector<QueuedMark> SyncQueue::Marks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return marks_;
}

bool SyncQueue::Empty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return marks_.empty();
}

bool SyncQueue::Holds(long long articleId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const QueuedMark& m : marks_)
    if (m.articleId == articleId) return true;
  return false;
}

bool SyncQueue::Add(const std::vector<QueuedMark>& changes, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::unordered_map<long long, size_t> at;  // article -> its place in marks_
  for (size_t i = 0; i < marks_.size(); ++i) at[marks_[i].articleId] = i;
  std::vector<bool> gone(marks_.size(), false);
  std::vector<QueuedMark> added;
  std::unordered_map<long long, size_t> addedAt;
  for (QueuedMark m : changes) {
    if (auto a = addedAt.find(m.articleId); a != addedAt.end()) {
      m.baseRead = added[a->second].baseRead;
      added[a->second].articleId = 0;  // superseded
    } else if (auto o = at.find(m.articleId); o != at.end() && !gone[o->second]) {
      m.baseRead = marks_[o->second].baseRead;
      gone[o->second] = true;
    }
    addedAt[m.articleId] = added.size();
    added.push_back(m);
  }
  std::vector<QueuedMark> next;
  for (size_t i = 0; i < marks_.size(); ++i)
    if (!gone[i]) next.push_back(marks_[i]);
  for (const QueuedMark& m : added)
    if (m.articleId != 0 && m.read != m.baseRead) next.push_back(m);
  marks_ = std::move(next);
  return Save(error);
}

bool SyncQueue::Settle(const std::vector<QueuedMark>& handled, const std::map<long long, bool>& serverRead,
                       std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::unordered_map<long long, const QueuedMark*> byId;
  for (const QueuedMark& m : handled) byId[m.articleId] = &m;
  std::vector<QueuedMark> next;
  std::unordered_map<long long, bool> queued;
  for (const QueuedMark& m : marks_) queued[m.articleId] = true;
  for (QueuedMark m : marks_) {
    auto h = byId.find(m.articleId);
    if (h == byId.end()) {
      next.push_back(m);
      continue;
    }
    if (m.read == h->second->read && m.baseRead == h->second->baseRead) continue;  // the handled change itself
    auto server = serverRead.find(m.articleId);
    if (server != serverRead.end()) m.baseRead = server->second;
    if (m.read != m.baseRead) next.push_back(m);
  }
  // A change taken back while it was on its way (the user marked the item as
  // it was before, which cancelled it here) still has to be taken back on the
  // server when it got there.
  for (const QueuedMark& h : handled) {
    if (queued.count(h.articleId)) continue;
    auto server = serverRead.find(h.articleId);
    if (server != serverRead.end() && server->second != h.baseRead)
      next.push_back({h.articleId, h.baseRead, server->second});
  }
  marks_ = std::move(next);
  return Save(error);
}
