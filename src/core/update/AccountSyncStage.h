// The online accounts as the update scheduler runs them: each account's calls
// to its server go on a worker thread of its own (one job per account at a
// time), and what came back is stored and handed over on the owner's thread
// (the GUI's), the way finished downloads are: the worker calls the wake-up,
// the owner calls Drain().
//
// Two kinds of job: a sync (the queue sent, then folders, feeds, articles and
// marks read; AccountSync::Fetch on the worker, Apply on the owner's thread)
// and a send (read and starred marks the window queued,
// AccountSync::SendQueued), started by MarksChanged or StarsChanged soon after
// the marks were given.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/sync/AccountSettings.h"
#include "core/sync/AccountSync.h"
#include "core/sync/SyncAccount.h"

// What a finished sync came to (given on the owner's thread).
struct AccountSyncDone {
  std::string key;
  SyncStatus status;         // the calls' or the stored files' failure; Ok when the sync was whole
  AccountSyncReport report;  // what was stored (empty when it failed)
};

class AccountSyncStage {
 public:
  // Makes the client of an account (TtrssAccount for "ttrss"; tests may give
  // their own). nullptr for a protocol not known.
  using ClientFactory = std::function<std::unique_ptr<SyncAccount>(const AccountSettings&)>;
  static ClientFactory DefaultFactory();

  explicit AccountSyncStage(ClientFactory factory = DefaultFactory());
  // Close(0): running jobs are cancelled and waited for.
  ~AccountSyncStage();
  AccountSyncStage(const AccountSyncStage&) = delete;
  AccountSyncStage& operator=(const AccountSyncStage&) = delete;

  // The accounts: LoadAccounts() (the user's), or the list given. An account
  // whose settings are unchanged keeps its client and session.
  void ReloadAccounts();
  // ReloadAccounts when the accounts file changed since it was last read
  // (the options dialog wrote it).
  void ReloadIfChanged();
  void SetAccounts(const std::vector<AccountSettings>& accounts);
  const AccountSettings* Account(const std::string& key) const;
  std::vector<std::string> Keys() const;

  // Called from a worker when a job finished (the owner then calls Drain).
  void SetWakeup(std::function<void()> wakeup);

  // A job of the account runs (or a sync waits for the running send).
  bool Busy(const std::string& key) const;
  bool AnyBusy() const;
  // Starts the account's sync: false when the account is unknown or a sync
  // of it runs already. Behind a running send it starts when that ends. done
  // runs in Drain after the result was stored.
  bool StartSync(const std::string& key, AccountSync::MarkCheck check, std::function<void(AccountSyncDone&)> done);

  // The window wrote read marks into a stored feed (see SetReadMarksObserver):
  // when the file is an account channel's, the changes are queued on disk and
  // a send starts (or follows the running job).
  void MarksChanged(const std::string& path, const std::vector<std::string>& guids, bool read);
  // The same for starred marks (see SetStarredMarksObserver).
  void StarsChanged(const std::string& path, const std::vector<std::string>& guids, bool starred);
  // Queued marks of the account not sent yet.
  size_t QueuedMarks(const std::string& key) const;

  // Applies finished jobs (owner's thread); returns how many.
  size_t Drain();
  // Waits until no job runs, draining as they finish (tests, tools). False
  // when timeout passed first.
  bool WaitIdle(std::chrono::milliseconds timeout);
  // The program ends: no job starts from now on (marks are still queued on
  // disk). The running jobs get up to wait to finish, and are applied as they
  // do (done runs); what still runs then is cancelled, which ends its call to
  // the server within about a second, and waited for. A cancelled job loses
  // nothing: what a sync fetched is fetched again by the next one, and marks
  // the server did not take stay queued. False when a job was cancelled.
  bool Close(std::chrono::milliseconds wait);

 private:
  struct Entry;
  struct Finished;
  struct Shared;
  enum class Job { Sync, Send };
  void Launch(const std::shared_ptr<Entry>& entry, Job job, AccountSync::MarkCheck check);
  void AfterJob(const std::shared_ptr<Entry>& entry);
  void QueueChange(const std::string& path, const std::vector<std::string>& guids, MarkField field, bool on);

  ClientFactory factory_;
  std::string loadedStamp_;  // size and time of the accounts file last read
  std::map<std::string, std::shared_ptr<Entry>> entries_;
  std::shared_ptr<Shared> shared_;
  bool closed_ = false;
};
