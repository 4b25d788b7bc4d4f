/*
 * Runs the syncs and mark sendings of the accounts, at most one job at a time for an account in
 * use, each on a worker thread. The owner's thread starts jobs through StartSync and QueueChange;
 * Launch runs them, and the worker puts its result in Shared and calls the wakeup. The owner then
 * calls Drain, which applies a fetched sync, calls its callback and lets AfterJob start what
 * waited. Entries and their flags belong to the owner's thread, and the mutex guards just the
 * result list and the wakeup.
 */
#include "core/update/AccountSyncStage.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "core/base/Paths.h"
#include "core/base/Utils.h"
#include "core/store/AccountFeedFile.h"
#include "core/sync/AccountTree.h"
#include "core/sync/TtrssAccount.h"

// An account with its client and its jobs. It is held by shared_ptr because the worker keeps it
// alive after the account is removed, and it must stay in place since the client holds the address
// of cancel. sync is built on *client, so client is declared before it and destroyed after it.
struct AccountSyncStage::Entry {
  AccountSettings settings;
  std::unique_ptr<SyncAccount> client;
  std::unique_ptr<AccountSync> sync;
  std::thread worker;
  std::atomic<bool> cancel{false};  // set once: the client's calls end
  // The owner's view of the jobs (only the owner's thread reads or writes these).
  bool busy = false;
  Job running = Job::Sync;
  std::function<void(AccountSyncDone&)> done;  // of the running sync
  // Requests that came while a job ran; AfterJob takes them up.
  bool sendWanted = false;
  bool syncWanted = false;
  AccountSync::MarkCheck wantedCheck = AccountSync::MarkCheck::Every;
  std::function<void(AccountSyncDone&)> wantedDone;
};

// A worker's result on its way to the owner's thread. fetch is filled by a sync and stays empty
// for a send.
struct AccountSyncStage::Finished {
  std::shared_ptr<Entry> entry;
  Job job = Job::Sync;
  SyncStatus status;
  AccountFetch fetch;
};

// Held by the stage and by each worker, so a detached worker can still deliver its result after
// the stage is gone.
struct AccountSyncStage::Shared {
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<Finished> done;
  std::function<void()> wakeup;
};

namespace {

// Size and write time as one text to compare. A file that is missing or cannot be read gives an
// empty stamp, so a file that stays missing does not count as changed.
std::string FileStamp(const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (ec) return {};
  auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return {};
  return std::to_string(size) + "@" + std::to_string(time.time_since_epoch().count());
}

// Compares what the client is built from. The title and the sync interval are left out:
// SetAccounts copies them into the running entry without disturbing its job.
bool SameSettings(const AccountSettings& a, const AccountSettings& b) {
  return a.key == b.key && a.type == b.type && a.url == b.url && a.user == b.user && a.password == b.password;
}

}  // namespace

// The null result for an account type it does not know makes SetAccounts pass over that account.
AccountSyncStage::ClientFactory AccountSyncStage::DefaultFactory() {
  return [](const AccountSettings& settings) -> std::unique_ptr<SyncAccount> {
    if (settings.type != TtrssAccountType) return nullptr;
    return std::make_unique<TtrssAccount>(AccountConfigOf(settings));
  };
}

AccountSyncStage::AccountSyncStage(ClientFactory factory)
    : factory_(std::move(factory)), shared_(std::make_shared<Shared>()) {}

AccountSyncStage::~AccountSyncStage() {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    // Cleared before the wait in Close: a worker copies the wakeup under this mutex, so one that
    // finishes later finds it empty.
    shared_->wakeup = nullptr;
  }
  Close(std::chrono::milliseconds(0));
}

// Returns true when the jobs ended within the wait, false when they had to be cancelled. Even then
// it waits for the workers to end, so it can take longer than the given time.
bool AccountSyncStage::Close(std::chrono::milliseconds wait) {
  // Set first, so that StartSync refuses and AfterJob launches nothing more while the wait below
  // runs.
  closed_ = true;
  if (WaitIdle(wait)) return true;
  // All are told to stop before the first join, so that they wind down side by side and not one
  // after the other.
  for (auto& [key, entry] : entries_) entry->cancel = true;
  for (auto& [key, entry] : entries_)
    if (entry->worker.joinable()) entry->worker.join();
  // A sync that finished before it saw the cancel is kept all the same.
  Drain();
  return false;
}

void AccountSyncStage::ReloadAccounts() {
  // Taken before the file is read: a change written in between then differs from the stamp and is
  // loaded by the next ReloadIfChanged.
  loadedStamp_ = FileStamp(AccountsFilePath());
  SetAccounts(LoadAccounts());
}

void AccountSyncStage::ReloadIfChanged() {
  if (FileStamp(AccountsFilePath()) != loadedStamp_) ReloadAccounts();
}

// An account with the same connection settings keeps its entry, and with it the running job and
// the waiting requests. A new or changed one gets a fresh entry and client.
void AccountSyncStage::SetAccounts(const std::vector<AccountSettings>& accounts) {
  std::map<std::string, std::shared_ptr<Entry>> next;
  for (const AccountSettings& a : accounts) {
    auto old = entries_.find(a.key);
    if (old != entries_.end() && SameSettings(old->second->settings, a)) {
      old->second->settings.title = a.title;
      old->second->settings.syncMinutes = a.syncMinutes;
      next[a.key] = old->second;
      continue;
    }
    std::unique_ptr<SyncAccount> client = factory_ ? factory_(a) : nullptr;
    if (!client) continue;
    auto entry = std::make_shared<Entry>();
    entry->settings = a;
    entry->client = std::move(client);
    entry->client->SetCancel(&entry->cancel);
    const std::string key = a.key;
    // The lambda holds its own copy of the key, since it outlives the list passed in.
    entry->sync = std::make_unique<AccountSync>(*entry->client, AccountDataFolder(key),
                                                [key](long long feedId) { return AccountFeedPath(key, feedId); });
    next[a.key] = std::move(entry);
  }
  // An account that went (or changed) while a job of it runs: the job is
  // cancelled, ends on its own (keeping what it uses alive) and is not applied.
  for (auto& [key, entry] : entries_) {
    auto kept = next.find(key);
    // Comparing the entry and not just the key also catches an account whose settings changed
    // under the same key.
    if ((kept == next.end() || kept->second != entry) && entry->worker.joinable()) {
      entry->cancel = true;
      entry->worker.detach();
    }
  }
  entries_ = std::move(next);
}

// The pointer leads into the entry, so it must not be kept across SetAccounts.
const AccountSettings* AccountSyncStage::Account(const std::string& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second->settings;
}

std::vector<std::string> AccountSyncStage::Keys() const {
  std::vector<std::string> keys;
  for (const auto& [key, entry] : entries_) keys.push_back(key);
  return keys;
}

void AccountSyncStage::SetWakeup(std::function<void()> wakeup) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->wakeup = std::move(wakeup);
}

// True for a send as well as a sync, and for a sync still waiting behind a send.
bool AccountSyncStage::Busy(const std::string& key) const {
  auto it = entries_.find(key);
  return it != entries_.end() && (it->second->busy || it->second->syncWanted);
}

// Waiting requests are not counted: after Close they are no longer started, and WaitIdle would
// wait for them in vain.
bool AccountSyncStage::AnyBusy() const {
  return std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return e.second->busy; });
}

// True means the sync was started or waits for a running send to end. On false, for an unknown
// account, a closed stage or a sync already running or waiting, done is not kept and will not be
// called.
bool AccountSyncStage::StartSync(const std::string& key, AccountSync::MarkCheck check,
                                 std::function<void(AccountSyncDone&)> done) {
  auto it = entries_.find(key);
  if (closed_ || it == entries_.end()) return false;
  Entry& e = *it->second;
  if (e.syncWanted || (e.busy && e.running == Job::Sync)) return false;
  if (e.busy) {
    e.syncWanted = true;
    e.wantedCheck = check;
    e.wantedDone = std::move(done);
    return true;
  }
  e.done = std::move(done);
  Launch(it->second, Job::Sync, check);
  return true;
}

void AccountSyncStage::Launch(const std::shared_ptr<Entry>& entry, Job job, AccountSync::MarkCheck check) {
  entry->busy = true;
  entry->running = job;
  // Assigning to a thread that is still joinable would end the program. Callers launch on an entry
  // that is not busy, so the old job is over by now.
  if (entry->worker.joinable()) entry->worker.join();
  std::shared_ptr<Shared> shared = shared_;
  // Captures the entry and the shared state but not this, because the thread may outlive the
  // stage.
  entry->worker = std::thread([entry, shared, job, check] {
    Finished f;
    f.entry = entry;
    f.job = job;
    f.status = job == Job::Sync ? entry->sync->Fetch(f.fetch, check) : entry->sync->SendQueued();
    std::function<void()> wakeup;
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      shared->done.push_back(std::move(f));
      wakeup = shared->wakeup;
    }
    shared->finished.notify_all();
    // Called after the lock is released, so the wakeup may itself use functions that take the
    // mutex.
    if (wakeup) wakeup();
  });
}

void AccountSyncStage::MarksChanged(const std::string& path, const std::vector<std::string>& guids, bool read) {
  QueueChange(path, guids, MarkField::Read, read);
}

void AccountSyncStage::StarsChanged(const std::string& path, const std::vector<std::string>& guids, bool starred) {
  QueueChange(path, guids, MarkField::Starred, starred);
}

void AccountSyncStage::QueueChange(const std::string& path, const std::vector<std::string>& guids, MarkField field,
                                   bool on) {
  const std::string folder = FeedsFolder();
  if (path.size() <= folder.size() + 4 || path.compare(0, folder.size(), folder) != 0 ||
      path.compare(path.size() - 4, 4, ".xml") != 0)
    return;
  // The file name without folder and ending: with a folder of 10 characters, a path of 17 leaves
  // 17 - 10 - 4 = 3. The length test above rules out an empty name and keeps the subtraction from
  // wrapping.
  const std::string lid = path.substr(folder.size(), path.size() - folder.size() - 4);
  for (auto& [key, entry] : entries_) {
    // The first account that recognises the name takes the change; feeds of no account fall
    // through the loop and nothing is queued.
    if (AccountFeedIdOfLid(key, lid) == 0) continue;
    std::vector<long long> ids;
    for (const std::string& guid : guids)
      if (long long id = AccountItemId(TrimSpace(guid))) ids.push_back(id);
    if (ids.empty()) return;
    // The queue is on disk before this returns; a failure to write it leaves
    // the change in memory, sent with the rest.
    entry->sync->QueueChanged(ids, field, on);
    if (closed_) return;  // sent by the next program
    // A second worker on the same entry is not allowed, so the sending waits for AfterJob.
    if (entry->busy)
      entry->sendWanted = true;
    else
      Launch(entry, Job::Send, AccountSync::MarkCheck::Every);
    return;
  }
}

size_t AccountSyncStage::QueuedMarks(const std::string& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? 0 : it->second->sync->QueuedChanges();
}

// Starts the next job of an entry, with a waiting sync ahead of a waiting send. The entry is
// checked again because the callback in Drain may have replaced the accounts or started a sync.
void AccountSyncStage::AfterJob(const std::shared_ptr<Entry>& entry) {
  auto it = entries_.find(entry->settings.key);
  if (closed_ || it == entries_.end() || it->second != entry || entry->busy) return;
  if (entry->syncWanted) {
    entry->syncWanted = false;
    entry->done = std::move(entry->wantedDone);
    entry->wantedDone = nullptr;
    entry->sendWanted = false;  // the sync sends the queue first
    Launch(entry, Job::Sync, entry->wantedCheck);
  } else if (entry->sendWanted) {
    entry->sendWanted = false;
    // The queue can be empty by now, when the last job sent the change or the user took it back.
    if (entry->sync->QueuedChanges() > 0) Launch(entry, Job::Send, AccountSync::MarkCheck::Every);
  }
}

// Must run on the owner's thread. Returns the number of finished jobs taken, including those of
// accounts that are gone.
size_t AccountSyncStage::Drain() {
  std::vector<Finished> batch;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    // The results are swapped out so that applying them and calling back happen without the mutex,
    // and workers can deliver meanwhile.
    batch.swap(shared_->done);
  }
  for (Finished& f : batch) {
    std::shared_ptr<Entry> entry = f.entry;
    if (entry->worker.joinable()) entry->worker.join();
    auto it = entries_.find(entry->settings.key);
    if (it == entries_.end() || it->second != entry) continue;  // the account went meanwhile
    // Cleared before the callback, which may then start a new sync.
    entry->busy = false;
    if (f.job == Job::Sync) {
      AccountSyncDone done;
      done.key = entry->settings.key;
      done.status = f.status;
      if (f.status.Ok()) done.status = entry->sync->Apply(f.fetch, done.report);
      // Moved out before the call, because a StartSync inside the callback stores a new function
      // in entry->done.
      std::function<void(AccountSyncDone&)> callback = std::move(entry->done);
      entry->done = nullptr;
      if (callback) callback(done);
    }
    AfterJob(entry);
  }
  return batch.size();
}

// Drain can start follow-up jobs, so the loop goes on until nothing is busy or the one deadline
// for all rounds has passed. False leaves the jobs running.
bool AccountSyncStage::WaitIdle(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    Drain();
    if (!AnyBusy()) return true;
    std::unique_lock<std::mutex> lock(shared_->mutex);
    // The condition is tested under the mutex before waiting, so a result delivered just after
    // Drain is not missed.
    if (!shared_->finished.wait_until(lock, deadline, [&] { return !shared_->done.empty(); })) return false;
  }
}
