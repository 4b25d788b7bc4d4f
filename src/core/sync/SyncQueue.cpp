#include "core/sync/SyncQueue.h"

#include <cstdlib>
#include <sstream>
#include <unordered_map>

#include "core/base/FileIo.h"

namespace {
constexpr char kHeader[] = "pelinor-mark-queue 1";

// One number for an article's mark, the key of the lookups below.
long long KeyOf(long long articleId, MarkField field) { return articleId * 2 + (field == MarkField::Starred); }
long long KeyOf(const QueuedMark& m) { return KeyOf(m.articleId, m.field); }

// The letters of a line: the mark given, then the base (lower case).
const char* Letters(const QueuedMark& m) {
  if (m.field == MarkField::Starred) return m.on ? (m.baseOn ? "S s" : "S n") : (m.baseOn ? "N s" : "N n");
  return m.on ? (m.baseOn ? "R r" : "R u") : (m.baseOn ? "U r" : "U u");
}
}  // namespace

SyncQueue::SyncQueue(std::string path) : path_(std::move(path)) {
  std::string bytes;
  if (!FileExists(path_) || !ReadFileBytes(path_, bytes)) return;
  std::istringstream in(bytes);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return;
  // One change a line: "<id> <R|U> <base r|u>" for the read mark,
  // "<id> <S|N> <base s|n>" for the starred one.
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    long long id = 0;
    std::string mark, base;
    if (!(fields >> id >> mark >> base) || id <= 0) continue;
    if ((mark == "R" || mark == "U") && (base == "r" || base == "u"))
      marks_.push_back({id, mark == "R", base == "r", MarkField::Read});
    else if ((mark == "S" || mark == "N") && (base == "s" || base == "n"))
      marks_.push_back({id, mark == "S", base == "s", MarkField::Starred});
  }
}

bool SyncQueue::Save(std::string* error) {
  std::string text = std::string(kHeader) + "\n";
  for (const QueuedMark& m : marks_) text += std::to_string(m.articleId) + " " + Letters(m) + "\n";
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

bool SyncQueue::Holds(long long articleId, MarkField field) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const QueuedMark& m : marks_)
    if (m.articleId == articleId && m.field == field) return true;
  return false;
}

bool SyncQueue::Add(const std::vector<QueuedMark>& changes, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::unordered_map<long long, size_t> at;  // mark -> its place in marks_
  for (size_t i = 0; i < marks_.size(); ++i) at[KeyOf(marks_[i])] = i;
  std::vector<bool> gone(marks_.size(), false);
  std::vector<QueuedMark> added;
  std::vector<bool> superseded;
  std::unordered_map<long long, size_t> addedAt;
  for (QueuedMark m : changes) {
    if (auto a = addedAt.find(KeyOf(m)); a != addedAt.end()) {
      m.baseOn = added[a->second].baseOn;
      superseded[a->second] = true;
    } else if (auto o = at.find(KeyOf(m)); o != at.end() && !gone[o->second]) {
      m.baseOn = marks_[o->second].baseOn;
      gone[o->second] = true;
    }
    addedAt[KeyOf(m)] = added.size();
    added.push_back(m);
    superseded.push_back(false);
  }
  std::vector<QueuedMark> next;
  for (size_t i = 0; i < marks_.size(); ++i)
    if (!gone[i]) next.push_back(marks_[i]);
  for (size_t i = 0; i < added.size(); ++i)
    if (!superseded[i] && added[i].on != added[i].baseOn) next.push_back(added[i]);
  marks_ = std::move(next);
  return Save(error);
}

bool SyncQueue::Settle(const std::vector<QueuedMark>& handled, const std::map<long long, bool>& serverRead,
                       const std::map<long long, bool>& serverStarred, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto serverMark = [&](const QueuedMark& m, bool& on) {
    const std::map<long long, bool>& server = m.field == MarkField::Starred ? serverStarred : serverRead;
    auto it = server.find(m.articleId);
    if (it == server.end()) return false;
    on = it->second;
    return true;
  };
  std::unordered_map<long long, const QueuedMark*> byKey;
  for (const QueuedMark& m : handled) byKey[KeyOf(m)] = &m;
  std::vector<QueuedMark> next;
  std::unordered_map<long long, bool> queued;
  for (const QueuedMark& m : marks_) queued[KeyOf(m)] = true;
  for (QueuedMark m : marks_) {
    auto h = byKey.find(KeyOf(m));
    if (h == byKey.end()) {
      next.push_back(m);
      continue;
    }
    if (m.on == h->second->on && m.baseOn == h->second->baseOn) continue;  // the handled change itself
    bool on = false;
    if (serverMark(m, on)) m.baseOn = on;
    if (m.on != m.baseOn) next.push_back(m);
  }
  // A change taken back while it was on its way (the user marked the item as
  // it was before, which cancelled it here) still has to be taken back on the
  // server when it got there.
  for (const QueuedMark& h : handled) {
    if (queued.count(KeyOf(h))) continue;
    bool on = false;
    if (serverMark(h, on) && on != h.baseOn) next.push_back({h.articleId, h.baseOn, on, h.field});
  }
  marks_ = std::move(next);
  return Save(error);
}
