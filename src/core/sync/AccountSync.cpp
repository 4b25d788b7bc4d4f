#include "core/sync/AccountSync.h"

#include <cstdlib>
#include <ctime>
#include <set>
#include <sstream>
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
  // One "name=value" a line; names not known are passed over.
  std::string bytes;
  if (!ReadFileBytes(folder_ + "state", bytes)) return;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
    if (name == "lastid") {
      lastId_ = std::atoll(value.c_str());
    } else if (name == "recentat") {
      recentAt_ = std::atoll(value.c_str());
    } else if (name == "full") {
      lastFull_ = std::atoll(value.c_str());
    } else if (name == "recent") {
      recentKnown_ = true;
      std::istringstream ids(value);
      std::string id;
      while (std::getline(ids, id, ','))
        if (long long n = std::atoll(id.c_str()); n > 0) recentHead_.push_back(n);
    }
  }
}

bool AccountSync::SaveState(std::string* error) {
  std::string text = "lastid=" + std::to_string(lastId_) + "\nrecentat=" + std::to_string(recentAt_) +
                     "\nfull=" + std::to_string(lastFull_) + "\n";
  if (recentKnown_) {
    text += "recent=";
    for (size_t i = 0; i < recentHead_.size(); ++i) text += (i ? "," : "") + std::to_string(recentHead_[i]);
    text += "\n";
  }
  return WriteFileAtomic(folder_ + "state", text, error);
}

long long AccountSync::Now() const { return clock_ ? clock_() : static_cast<long long>(std::time(nullptr)); }

SyncStatus AccountSync::SendQueued(int* sent, int* overruled) {
  if (sent) *sent = 0;
  if (overruled) *overruled = 0;
  std::vector<QueuedMark> marks = queue_.Marks();
  if (marks.empty()) return {};
  std::vector<long long> ids;
  for (const QueuedMark& m : marks) ids.push_back(m.articleId);
  // The server's marks now: one that is no longer the base was changed on the
  // server as well, and the server's stays.
  std::map<long long, ArticleMarks> server;
  SyncStatus s = account_.GetMarks(ids, server);
  if (!s.Ok()) return s;
  std::map<long long, bool> readNow, starredNow;
  for (const auto& [id, m] : server) {
    readNow[id] = !m.unread;
    starredNow[id] = m.starred;
  }
  auto now = [&](const QueuedMark& m) -> std::map<long long, bool>& {
    return m.field == MarkField::Starred ? starredNow : readNow;
  };
  // Runs of the same mark go in one call each (the account splits long ones),
  // in the order the changes were made. The queue may grow meanwhile (the
  // window marks more): only what was handled here leaves it.
  size_t done = 0;
  while (done < marks.size()) {
    const QueuedMark& first = marks[done];
    size_t end = done;
    std::vector<long long> run;
    for (; end < marks.size() && marks[end].field == first.field && marks[end].on == first.on; ++end) {
      std::map<long long, bool>& known = now(marks[end]);
      auto it = known.find(marks[end].articleId);
      if (it == known.end() || it->second != marks[end].baseOn) {
        if (overruled) ++*overruled;
      } else if (it->second != marks[end].on) {
        run.push_back(marks[end].articleId);
      }
    }
    if (!run.empty()) {
      s = first.field == MarkField::Starred ? account_.SetStarred(run, first.on) : account_.SetRead(run, first.on);
      if (!s.Ok()) break;
      if (sent) *sent += static_cast<int>(run.size());
      for (long long id : run) now(first)[id] = first.on;
    }
    done = end;
  }
  std::string error;
  std::vector<QueuedMark> handled(marks.begin(), marks.begin() + static_cast<std::ptrdiff_t>(done));
  if (!queue_.Settle(handled, readNow, starredNow, &error)) return SyncStatus::Fail(SyncErrorKind::Local, error);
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

SyncStatus AccountSync::ReadRecentlyRead(std::vector<RemoteArticle>& out, bool& whole) {
  out.clear();
  whole = false;
  const std::unordered_set<long long> head(recentHead_.begin(), recentHead_.end());
  std::unordered_set<long long> seen;
  const int pageSize = account_.HeadlinePageSize();
  for (int page = 0; page < RecentPagesMost; ++page) {
    HeadlineQuery q;
    q.feedId = RecentlyReadView;
    q.withContent = false;
    q.pageSkip = static_cast<long long>(page) * pageSize;
    std::vector<RemoteArticle> list;
    SyncStatus s = account_.GetHeadlines(q, list);
    if (!s.Ok()) return s;
    bool reached = false;
    for (RemoteArticle& a : list) {
      reached = reached || head.count(a.id) > 0;
      if (seen.insert(a.id).second) out.push_back(std::move(a));
    }
    // Past the page where the last sync's head shows again, the articles were
    // read before that sync and came with it.
    if (reached || static_cast<int>(list.size()) < pageSize) {
      whole = true;
      return {};
    }
  }
  return {};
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
  starredOnes.feedId = StarredView;
  starredOnes.withContent = false;
  std::vector<RemoteArticle> starredList;
  if (!(s = account_.GetHeadlines(starredOnes, starredList)).Ok()) return s;
  for (const RemoteArticle& a : starredList) {
    out.starred.insert(a.id);
    if (a.id > newest) newest = a.id;
  }

  // Articles read elsewhere since the last sync head the recently read list.
  // Its first page is read by Every as well, so that the next sync knows
  // where to stop.
  const bool firstSync = lastId_ == 0;
  const long long now = Now();
  if (check == MarkCheck::Changed &&
      (!recentKnown_ || now - recentAt_ > FullCheckAfterGap || now - lastFull_ > FullCheckEvery || now < lastFull_))
    check = MarkCheck::Every;
  std::vector<RemoteArticle> recent;
  if (check != MarkCheck::CountsDiffer) {
    bool whole = true;
    if (check == MarkCheck::Changed) {
      if (!(s = ReadRecentlyRead(recent, whole)).Ok()) return s;
      if (!whole) check = MarkCheck::Every;
    } else {
      HeadlineQuery q;
      q.feedId = RecentlyReadView;
      q.withContent = false;
      q.pageSkip = 0;
      if (!(s = account_.GetHeadlines(q, recent)).Ok()) return s;
    }
    for (const RemoteArticle& a : recent) {
      if (out.recentHead.size() >= static_cast<size_t>(account_.HeadlinePageSize())) break;
      out.recentHead.push_back(a.id);
    }
  }
  out.everyMark = check == MarkCheck::Every;
  out.recentRead = check != MarkCheck::CountsDiffer;
  out.at = now;

  // The new articles come with their marks (on the first sync that is all of
  // them). For the stored ones the server's unread list is read: of every
  // article, or only of the feeds whose unread count after this sync would
  // differ from the server's or that have an article read elsewhere, which
  // costs no call when none does. A feed whose starred marks differ is set as
  // well.
  std::set<long long> feedIds;
  std::unordered_map<long long, const RemoteFeed*> feedById;
  for (const RemoteFeed& f : out.feeds) {
    feedIds.insert(f.id);
    feedById[f.id] = &f;
  }
  std::set<long long> differing;
  std::vector<long long> starredOnly;
  std::unordered_map<long long, long long> storedUnread;  // article -> feed, of stored unread articles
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
        if (!marks.read) storedUnread[id] = feedId;
        if (marks.starred != (out.starred.count(id) > 0)) starredDiffer = true;
      }
      auto f = feedById.find(feedId);
      if (check == MarkCheck::Every || f == feedById.end() || f->second->unread != unread)
        differing.insert(feedId);
      else if (starredDiffer)
        starredOnly.push_back(feedId);
    }
    for (const RemoteArticle& a : recent) {
      auto stored = storedUnread.find(a.id);
      if (stored != storedUnread.end() && !queue_.Holds(a.id)) differing.insert(stored->second);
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
    if (!(s = collect(EveryArticleView)).Ok()) return s;
  } else {
    for (long long feedId : differing)
      if (!(s = collect(feedId)).Ok()) return s;
  }
  // A feed in checked has its unread list read, or (starred only, as -id) no
  // unread mark is known for it.
  out.checked.assign(differing.begin(), differing.end());
  for (long long feedId : starredOnly)
    if (!differing.count(feedId)) out.checked.push_back(-feedId);
  out.newest = newest;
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
    // A feed with nothing new is left alone (its marks are looked at below when checked).
    if (update.items.empty()) continue;
    std::string path = storedPathFor_(feedId);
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
  auto serverStarred = [&](long long id) {
    if (id > known || queue_.Holds(id, MarkField::Starred)) return -1;
    return fetched.starred.count(id) ? 1 : 0;
  };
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
  // Only now: a sync cut short fetches the same articles again next time,
  // and compares the same marks.
  r.everyMark = fetched.everyMark;
  bool stateChanged = false;
  if (fetched.newest > lastId_) {
    lastId_ = fetched.newest;
    stateChanged = true;
  }
  if (fetched.everyMark) {
    lastFull_ = fetched.at;
    stateChanged = true;
  }
  if (fetched.recentRead) {
    recentKnown_ = true;
    recentHead_ = fetched.recentHead;
    recentAt_ = fetched.at;
    stateChanged = true;
  }
  std::string error;
  if (stateChanged && !SaveState(&error)) return SyncStatus::Fail(SyncErrorKind::Local, error);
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
  return QueueChanged(articleIds, MarkField::Read, read);
}

SyncStatus AccountSync::QueueChanged(const std::vector<long long>& articleIds, MarkField field, bool on) {
  std::vector<QueuedMark> changes;
  for (long long id : articleIds) changes.push_back({id, on, !on, field});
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
