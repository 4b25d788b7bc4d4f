// Keeps the channels of one online account in step with its server: their
// stored feeds get the server's new articles and read marks, and the read marks
// given here go to the server (queued on disk while it cannot be reached).
//
// The account's own files live in one folder: "queue" (see SyncQueue) and
// "state" (the largest article id stored so far, when the marks were last
// compared, and the head of the server's recently read list then).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/sync/SyncAccount.h"
#include "core/sync/SyncQueue.h"

struct AccountSyncReport {
  std::vector<RemoteCategory> categories;
  std::vector<RemoteFeed> feeds;
  int newItems = 0;        // articles stored for the first time
  int marksChanged = 0;    // stored read marks the server's marks changed
  int sent = 0;            // queued changes the server took
  int overruled = 0;       // queued changes dropped because the server's mark had changed too
  bool everyMark = false;  // every stored mark was compared with the server's
  // Unread items per feed after the sync (feeds whose file was looked at).
  std::map<long long, int> unread;
  // Feeds whose stored file changed, with the articles new to each.
  std::map<long long, int> changed;
};

// What one sync read from the server, before anything is stored (see
// AccountSync::Fetch and Apply).
struct AccountFetch {
  std::vector<RemoteCategory> categories;
  std::vector<RemoteFeed> feeds;
  std::vector<RemoteArticle> fresh;  // articles newer than the last sync
  // Feeds whose stored read and starred marks are set to the server's.
  std::vector<long long> checked;
  std::unordered_set<long long> unread;   // of the checked feeds: the server's unread articles
  std::unordered_set<long long> starred;  // every starred article of the account
  long long newest = 0;                   // the largest article id the lists are whole up to
  int sent = 0;
  int overruled = 0;
  bool everyMark = false;  // every feed's marks were compared
  // The head of the server's recently read list, most recent first: where the
  // next sync's look at that list can stop.
  std::vector<long long> recentHead;
  bool recentRead = false;  // recentHead was read (it is empty when nothing was read in the last day)
  long long at = 0;         // when the fetch began
};

class AccountSync {
 public:
  // storedPathFor gives the stored feed file of a server feed.
  AccountSync(SyncAccount& account, std::string folder, std::function<std::string(long long feedId)> storedPathFor);

  // How the read marks of stored articles are compared with the server's.
  enum class MarkCheck {
    // The unread list of the whole account (one call per 200 unread articles).
    Every,
    // Only the feeds whose stored unread count differs from the server's; no
    // call when none does. Misses changes elsewhere that leave a count as it
    // was (one item read and another unread) until the next Every.
    CountsDiffer,
    // What changed since the last sync: the feeds whose counts differ and
    // those with an article read elsewhere since then (the head of the
    // server's recently read list, down to where the last sync saw it). That
    // list covers a day only, so this is Every when the last sync is older
    // than FullCheckAfterGap, when the last Every is older than
    // FullCheckEvery (a safety net), and when the list's head is not known.
    Changed,
  };
  static constexpr long long FullCheckEvery = 6 * 3600;      // seconds
  static constexpr long long FullCheckAfterGap = 20 * 3600;  // seconds
  // Pages of the recently read list read before Changed gives up and compares every mark.
  static constexpr int RecentPagesMost = 5;

  // The time (seconds since 1970) the sync goes by; the system's clock by default.
  void SetClock(std::function<long long()> clock) { clock_ = std::move(clock); }

  // Sends the queued changes, then reads the server's folders, feeds, new
  // articles and read marks into the stored feeds. The server's mark wins for
  // an article changed on both sides.
  SyncStatus Sync(AccountSyncReport* report = nullptr, MarkCheck check = MarkCheck::Every);

  // Sync in two steps, so that the calls to the server can run on a thread of
  // their own while the stored feeds are written where the rest of the
  // program writes them. Fetch sends the queue and reads what the server has
  // (stored feeds are only read); Apply stores it. One Fetch at a time, and
  // its Apply before the next Fetch; marks may be queued meanwhile (they are
  // not overwritten by the server's older view of them).
  SyncStatus Fetch(AccountFetch& out, MarkCheck check = MarkCheck::Every);
  SyncStatus Apply(const AccountFetch& fetched, AccountSyncReport& report);

  // The user marked these items of a feed: the stored marks change and the
  // change joins the queue on disk, without a call (the window's thread can
  // do this; a later SendQueued or Sync tells the server).
  SyncStatus QueueRead(long long feedId, const std::vector<long long>& articleIds, bool read);
  // QueueRead, then SendQueued at once. A failure to reach the server is
  // returned, but the change is kept.
  SyncStatus MarkRead(long long feedId, const std::vector<long long>& articleIds, bool read);
  // Every item of the feed read (the same, for the feed's unread items).
  SyncStatus MarkFeedRead(long long feedId);
  // The stored feed has these marks already (the item list wrote them): only
  // the changes join the queue. Each article's mark before was !read.
  SyncStatus QueueMarked(const std::vector<long long>& articleIds, bool read);
  // The same for any mark that travels: each article's mark before was !on.
  SyncStatus QueueChanged(const std::vector<long long>& articleIds, MarkField field, bool on);

  // Sends the queued changes in the order they were made.
  SyncStatus SendQueued(int* sent = nullptr, int* overruled = nullptr);
  size_t QueuedChanges() const { return queue_.Marks().size(); }
  // The folder of the account's own files (with a trailing slash).
  const std::string& Folder() const { return folder_; }
  long long LastArticleId() const { return lastId_; }

 private:
  bool SaveState(std::string* error);
  long long Now() const;
  // Reads the head of the recently read list, down to the last sync's head;
  // false in whole when that was not reached within RecentPagesMost pages.
  SyncStatus ReadRecentlyRead(std::vector<RemoteArticle>& out, bool& whole);

  SyncAccount& account_;
  std::string folder_;
  std::function<std::string(long long)> storedPathFor_;
  std::function<long long()> clock_;
  SyncQueue queue_;
  long long lastId_ = 0;
  long long recentAt_ = 0;  // when recentHead_ was read
  long long lastFull_ = 0;  // when every mark was last compared
  bool recentKnown_ = false;
  std::vector<long long> recentHead_;
};
