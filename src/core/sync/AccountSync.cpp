#include "core/sync/AccountSync.h"

#include <cstdlib>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/base/FileIo.h"
#include "core/store/AccountFeedFile.h"

namespace {

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

AccountItem ItemOf(const RemoteArticle& a) {
  AccountItem it;
  it.id = a.id;
  it.title = a.title;
  it.link = a.link;
  it.html = a.content;
  it.author = a.author;
  it.updated = a.updated;
  it.read = !a.unread;
  it.starred = a.starred;
  return it;
}

}  // namespace

AccountSync::AccountSync(SyncAccount& account, std::string folder, std::function<std::string(long long)> storedPathFor)
    : account_(account),
      folder_(WithSlash(std::move(folder))),
      storedPathFor_(std::move(storedPathFor)),
      queue_((MakeFolders(folder_), folder_ + "queue")) {
  std::string bytes;
  if (ReadFileBytes(folder_ + "state", bytes) && bytes.compare(0, 7, "lastid=") == 0)
    lastId_ = std::atoll(bytes.c_str() + 7);
}

bool AccountSync::SaveState(std::string* error) {
  return WriteFileAtomic(folder_ + "state", "lastid=" + std::to_string(lastId_) + "\n", error);
}

SyncStatus AccountSync::SendQueued(int* sent, int* overruled) {
  if (sent) *sent = 0;
  if (overruled) *overruled = 0;
  std::vector<QueuedMark> marks = queue_.Marks();
  if (marks.empty()) return {};
  std::vector<long long> ids;
  for (const QueuedMark& m : marks) ids.push_back(m.articleId);
  // The server's marks now: one that is no longer the base was changed on the
  // server as well, and the server's stays.
  std::map<long long, bool> unreadNow;
  SyncStatus s = account_.GetUnreadMarks(ids, unreadNow);
  if (!s.Ok()) return s;
  // Runs of the same mark go in one call each (the account splits long ones),
  // in the order the changes were made. The queue may grow meanwhile (the
  // window marks more): only what was handled here leaves it.
  std::map<long long, bool> readNow;
  for (const auto& [id, unread] : unreadNow) readNow[id] = !unread;
  size_t done = 0;
  while (done < marks.size()) {
    size_t end = done;
    std::vector<long long> run;
    for (; end < marks.size() && marks[end].read == marks[done].read; ++end) {
      auto it = unreadNow.find(marks[end].articleId);
      bool serverChanged = it == unreadNow.end() || !it->second != marks[end].baseRead;
      if (serverChanged) {
        if (overruled) ++*overruled;
      } else if (!it->second != marks[end].read) {
        run.push_back(marks[end].articleId);
      }
    }
    if (!run.empty()) {
      s = account_.SetRead(run, marks[done].read);
      if (!s.Ok()) break;
      if (sent) *sent += static_cast<int>(run.size());
      for (long long id : run) readNow[id] = marks[done].read;
    }
    done = end;
  }
  std::string error;
  std::vector<QueuedMark> handled(marks.begin(), marks.begin() + static_cast<std::ptrdiff_t>(done));
  if (!queue_.Settle(handled, readNow, &error)) return SyncStatus::Fail(SyncErrorKind::Local, error);
  return s;
}

SyncStatus AccountSync::Sync(AccountSyncReport* report, MarkCheck check) {
  AccountSyncReport local;
  AccountSyncReport& r = report ? *report : local;
  r = AccountSyncReport{};
  AccountFetch fetched;
  SyncStatus s = Fetch(fetched, check);
  if (!s.Ok()) return s;
  return Apply(fetched, r);
}

SyncStatus AccountSync::Fetch(AccountFetch& out, MarkCheck check) {
  out = AccountFetch{};
  SyncStatus s = SendQueued(&out.sent, &out.overruled);
  if (!s.Ok()) return s;
  if (!(s = account_.GetCategories(out.categories)).Ok()) return s;
  if (!(s = account_.GetFeeds(out.feeds)).Ok()) return s;

  // New articles of every feed since the last sync.
  HeadlineQuery newOnes;
  newOnes.sinceId = lastId_;
  if (!(s = account_.GetHeadlines(newOnes, out.fresh)).Ok()) return s;
  long long newest = lastId_;
  std::unordered_map<long long, std::vector<const RemoteArticle*>> byFeed;
  for (const RemoteArticle& a : out.fresh) {
    byFeed[a.feedId].push_back(&a);
    if (a.id > newest) newest = a.id;
  }

  // The starred list is short: it is read whole every time.
  HeadlineQuery starredOnes;
  starredOnes.feedId = -1;
  starredOnes.withContent = false;
  std::vector<RemoteArticle> starredList;
  if (!(s = account_.GetHeadlines(starredOnes, starredList)).Ok()) return s;
  for (const RemoteArticle& a : starredList) {
    out.starred.insert(a.id);
    if (a.id > newest) newest = a.id;
  }

  // The new articles come with their marks (on the first sync that is all of
  // them). For the stored ones the server's unread list is read: of every
  // article, or only of the feeds whose unread count after this sync would
  // differ from the server's, which costs no call when none does. A feed
  // whose starred marks differ is set as well.
  const bool firstSync = lastId_ == 0;
  std::set<long long> feedIds;
  std::unordered_map<long long, const RemoteFeed*> feedById;
  for (const RemoteFeed& f : out.feeds) {
    feedIds.insert(f.id);
    feedById[f.id] = &f;
  }
  std::vector<long long> differing;
  if (!firstSync) {
    for (long long feedId : feedIds) {
      std::map<long long, AccountItemMarks> stored;
      std::string error;
      if (!ReadAccountItemMarks(storedPathFor_(feedId), stored, &error)) continue;  // made again by Apply
      if (stored.empty()) continue;
      auto items = byFeed.find(feedId);
      std::unordered_set<long long> freshIds;
      int unread = 0;
      if (items != byFeed.end()) {
        for (const RemoteArticle* a : items->second) {
          freshIds.insert(a->id);
          unread += a->unread;
        }
      }
      bool starredDiffer = false;
      for (const auto& [id, marks] : stored) {
        if (freshIds.count(id)) continue;
        unread += !marks.read;
        if (marks.starred != (out.starred.count(id) > 0)) starredDiffer = true;
      }
      auto f = feedById.find(feedId);
      if (check == MarkCheck::Every || f == feedById.end() || f->second->unread != unread)
        differing.push_back(feedId);
      else if (starredDiffer)
        out.checked.push_back(feedId);
    }
  }

  // The unread lists: of every article at once when every feed is checked or
  // many differ, otherwise of each feed that does. A list is whole for the
  // articles up to the newest id seen; one newer than that (arrived
  // meanwhile) keeps its mark.
  auto collect = [&](long long feedId) {
    HeadlineQuery q;
    q.feedId = feedId;
    q.unreadOnly = true;
    q.withContent = false;
    std::vector<RemoteArticle> list;
    SyncStatus st = account_.GetHeadlines(q, list);
    for (const RemoteArticle& a : list) {
      out.unread.insert(a.id);
      if (a.id > newest) newest = a.id;
    }
    return st;
  };
  constexpr size_t kFeedsForOneList = 8;
  if (differing.empty()) {
    // Nothing to compare.
  } else if (check == MarkCheck::Every || differing.size() > kFeedsForOneList) {
    if (!(s = collect(-4)).Ok()) return s;
  } else {
    for (long long feedId : differing)
      if (!(s = collect(feedId)).Ok()) return s;
  }
  // A feed in checked has its unread list read, or (starred only) no unread
  // mark is known for it.
  std::vector<long long> starredOnly = std::move(out.checked);
  out.checked = differing;
  out.newest = newest;
  for (long long feedId : starredOnly) out.checked.push_back(-feedId);
  return {};
}

SyncStatus AccountSync::Apply(const AccountFetch& fetched, AccountSyncReport& r) {
  r = AccountSyncReport{};
  r.categories = fetched.categories;
  r.feeds = fetched.feeds;
  r.sent = fetched.sent;
  r.overruled = fetched.overruled;
  std::unordered_map<long long, std::vector<AccountItem>> byFeed;
  for (const RemoteArticle& a : fetched.fresh) byFeed[a.feedId].push_back(ItemOf(a));
  std::set<long long> feedIds;
  std::unordered_map<long long, const RemoteFeed*> feedById;
  for (const RemoteFeed& f : fetched.feeds) {
    feedIds.insert(f.id);
    feedById[f.id] = &f;
  }
  for (const auto& [id, items] : byFeed) feedIds.insert(id);
  for (long long feedId : feedIds) {
    AccountFeedUpdate update;
    auto f = feedById.find(feedId);
    if (f != feedById.end()) {
      update.channelTitle = f->second->title;
      update.channelLink = f->second->url;
    }
    auto items = byFeed.find(feedId);
    if (items != byFeed.end()) update.items = std::move(items->second);
    std::string path = storedPathFor_(feedId);
    if (update.items.empty() && !FileExists(path)) continue;
    AccountFeedResult stored = MergeAccountFeed(path, update);
    if (!stored.ok) return SyncStatus::Fail(SyncErrorKind::Local, stored.error);
    r.newItems += stored.newItems;
    r.unread[feedId] = stored.unreadinfo;
    if (stored.written) r.changed[feedId] += stored.newItems;
  }

  // A change the user made after the queue was sent is newer than the
  // server's view of it.
  const long long known = fetched.newest;
  auto serverRead = [&](long long id) {
    if (id > known || queue_.Holds(id)) return -1;
    return fetched.unread.count(id) ? 0 : 1;
  };
  auto serverStarred = [&](long long id) { return id > known ? -1 : fetched.starred.count(id) ? 1 : 0; };
  for (long long checked : fetched.checked) {
    const long long feedId = checked < 0 ? -checked : checked;
    AccountFeedUpdate update;
    if (checked > 0) update.serverRead = serverRead;
    update.serverStarred = serverStarred;
    AccountFeedResult stored = MergeAccountFeed(storedPathFor_(feedId), update);
    if (!stored.ok) return SyncStatus::Fail(SyncErrorKind::Local, stored.error);
    r.marksChanged += stored.marksChanged;
    r.unread[feedId] = stored.unreadinfo;
    if (stored.written) r.changed[feedId] += 0;
  }
  // Only now: a sync cut short fetches the same articles again next time.
  if (fetched.newest > lastId_) {
    lastId_ = fetched.newest;
    std::string error;
    if (!SaveState(&error)) return SyncStatus::Fail(SyncErrorKind::Local, error);
  }
  return {};
}

SyncStatus AccountSync::QueueRead(long long feedId, const std::vector<long long>& articleIds, bool read) {
  std::map<long long, bool> previous;
  std::string error;
  if (!SetAccountItemsRead(storedPathFor_(feedId), articleIds, read, &previous, &error))
    return SyncStatus::Fail(SyncErrorKind::Local, error);
  std::vector<QueuedMark> changes;
  for (long long id : articleIds) {
    auto p = previous.find(id);
    if (p != previous.end()) changes.push_back({id, read, p->second});  // others: not stored, or already so
  }
  if (!changes.empty() && !queue_.Add(changes, &error)) return SyncStatus::Fail(SyncErrorKind::Local, error);
  return {};
}

SyncStatus AccountSync::MarkRead(long long feedId, const std::vector<long long>& articleIds, bool read) {
  SyncStatus s = QueueRead(feedId, articleIds, read);
  return s.Ok() ? SendQueued() : s;
}

SyncStatus AccountSync::QueueMarked(const std::vector<long long>& articleIds, bool read) {
  std::vector<QueuedMark> changes;
  for (long long id : articleIds) changes.push_back({id, read, !read});
  std::string error;
  if (!changes.empty() && !queue_.Add(changes, &error)) return SyncStatus::Fail(SyncErrorKind::Local, error);
  return {};
}

SyncStatus AccountSync::MarkFeedRead(long long feedId) {
  std::map<long long, bool> marks;
  std::string error;
  if (!ReadAccountMarks(storedPathFor_(feedId), marks, &error)) return SyncStatus::Fail(SyncErrorKind::Local, error);
  std::vector<long long> unread;
  for (const auto& [id, isRead] : marks)
    if (!isRead) unread.push_back(id);
  return MarkRead(feedId, unread, true);
}
