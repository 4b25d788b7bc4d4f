// The scheduler's side of online accounts: an account's folder, sub-folders
// and channels start the account's sync (AccountSyncStage) in place of
// downloads, and a finished sync is applied like a finished download: the
// account's folder mirrors the server, counts, list tabs, watches, the batch's
// tally and the account folder's failure.
#include <cstdlib>
#include <map>

#include "core/base/FileIo.h"
#include "core/base/Log.h"
#include "core/base/Paths.h"
#include "core/base/Utils.h"
#include "core/sync/AccountTree.h"
#include "core/update/AccountSyncStage.h"
#include "core/update/UpdateScheduler.h"

namespace {

UpdateFailure FailureOf(const SyncStatus& status) {
  UpdateFailure f;
  switch (status.kind) {
    case SyncErrorKind::None:
      return f;
    case SyncErrorKind::Local:
      f.kind = FailureKind::Local;
      break;
    default:
      f.kind = FailureKind::Other;
      break;
  }
  f.detail = status.Text();
  return f;
}

}  // namespace

std::string UpdateScheduler::AccountKeyOf(NodeId id) const {
  const ChannelNode* n = tree_.Node(id);
  if (!n || !n->hasRecord) return {};
  const std::string& type = n->info.type;
  if (type != AccountFolderType && type != AccountCategoryType && type != AccountChannelType) return {};
  NodeId top = id;
  while (tree_.Parent(top) != NoNode && tree_.Parent(top) != tree_.Root()) top = tree_.Parent(top);
  const ChannelNode* t = tree_.Node(top);
  if (!t || !t->hasRecord || t->info.type != AccountFolderType) return {};
  return t->info.lid;
}

// An account set up since the last sync gets its (empty) folder, so that the
// walks reach it.
void UpdateScheduler::EnsureAccountFolders() {
  if (!accounts_) return;
  accounts_->ReloadIfChanged();
  for (const std::string& key : accounts_->Keys()) {
    if (FindAccountFolder(tree_, key) != NoNode) continue;
    Result<AccountTreeChanges> made = MirrorAccountTree(tree_, key, accounts_->Account(key)->title, {}, {});
    if (!made) ReportError(made.reason());
  }
}

bool UpdateScheduler::AccountSyncDue(NodeId id) const {
  const ChannelNode* n = tree_.Node(id);
  if (!n || !n->hasRecord || n->info.type != AccountFolderType || n->info.autoupdate == "N") return false;
  // The account's own interval; an account without one goes by its folder's.
  int minutes = 0;
  if (accounts_) {
    accounts_->ReloadIfChanged();
    if (const AccountSettings* account = accounts_->Account(n->info.lid)) minutes = account->syncMinutes;
  }
  if (minutes <= 0) minutes = std::atoi(n->info.updateinterval.c_str());
  if (minutes <= 0) minutes = DefaultAccountSyncMinutes;
  std::time_t last = 0;
  if (!ParseLocalTime(n->info.LastFreshTime, last)) return true;
  return Now() >= last + static_cast<std::time_t>(minutes) * 60;
}

bool UpdateScheduler::StartAccountSync(NodeId id, const std::string& key) {
  if (batchRunning_) batch_.accounts.insert(key);
  if (!accounts_) return false;
  accounts_->ReloadIfChanged();
  if (!accounts_->Account(key)) return false;
  NodeId folder = FindAccountFolder(tree_, key);
  if (folder == NoNode) return false;
  // Commands and the automatic update alike look at what changed since the
  // last sync; the sync compares every mark now and then by itself.
  const auto check = AccountSync::MarkCheck::Changed;
  std::weak_ptr<UpdateScheduler*> self = self_;
  bool started = accounts_->StartSync(key, check, [self, id](AccountSyncDone& done) {
    if (auto s = self.lock(); s && *s) (*s)->AccountSyncFinished(id, done);
  });
  if (!started) return false;
  ++runningUpdates_;
  if (batchRunning_) batch_.running.insert(id);
  batch_.lastPath = ReplaceAllText(ReplaceAllText(tree_.NodePath(folder), ",", "->"), "\"", "");
  ShowProgress();
  tree_.SetState(folder, NodeState::Updating);
  return true;
}

void UpdateScheduler::AccountSyncFinished(NodeId id, AccountSyncDone& done) {
  if (closing_) {
    // The program ends and waited for this sync (AccountSyncStage::Close):
    // what it stored gets its channels and counts in the list, and nothing
    // starts.
    const AccountSettings* account = accounts_ ? accounts_->Account(done.key) : nullptr;
    if (done.status.Ok() && account) {
      Result<AccountTreeChanges> mirrored =
          MirrorAccountTree(tree_, done.key, account->title, done.report.categories, done.report.feeds);
      if (!mirrored) LogWarning("update", "account \"" + done.key + "\": " + mirrored.reason());
    }
    SaveChannelList();
    return;
  }
  --runningUpdates_;
  const bool ofBatch = batch_.running.erase(id) > 0;
  if (batchRunning_) FillSlots();
  const AccountSettings* account = accounts_ ? accounts_->Account(done.key) : nullptr;
  NodeId folder = FindAccountFolder(tree_, done.key);
  SyncStatus status = done.status;
  if (status.Ok() && account) {
    Result<AccountTreeChanges> mirrored =
        MirrorAccountTree(tree_, done.key, account->title, done.report.categories, done.report.feeds);
    if (!mirrored) status = SyncStatus::Fail(SyncErrorKind::Local, mirrored.reason());
    folder = FindAccountFolder(tree_, done.key);
  }
  if (status.Ok()) {
    // The channels whose stored feed changed: their list tabs reload and the
    // watches search them.
    std::map<std::string, NodeId> byLid;
    if (folder != NoNode) {
      for (NodeId n = tree_.NextInTreeOrder(folder); n != NoNode && tree_.IsInSubtree(n, folder);
           n = tree_.NextInTreeOrder(n)) {
        const ChannelNode* node = tree_.Node(n);
        if (node && node->hasRecord && node->info.type == AccountChannelType) byLid[node->info.lid] = n;
      }
    }
    for (const auto& [feedId, newItems] : done.report.changed) {
      auto node = byLid.find(AccountChannelLid(done.key, feedId));
      if (node == byLid.end()) continue;
      ChannelUpdateNotice notice;
      notice.node = node->second;
      notice.succeeded = true;
      notice.changed = true;
      notice.feedFile = AccountFeedPath(done.key, feedId);
      notice.feedExists = FileExists(notice.feedFile);
      notice.newItems = newItems;
      if (newItems > 0) {
        RunWatchStage(notice.feedFile);
        for (const FeedChangedHook& hook : feedChangedHooks_)
          hook(node->second, tree_.Node(node->second)->info, notice.feedFile);
      }
      if (hooks_.channelUpdated) hooks_.channelUpdated(notice);
    }
  }
  const UpdateFailure failure = FailureOf(status);
  if (folder != NoNode) {
    tree_.SetState(folder, status.Ok() ? tree_.RestingState(folder) : NodeState::Failed);
    tree_.SetFailure(folder, failure);
    // Stamped for failures too, so the automatic update waits a full interval.
    TREE_INFO_OPMLSTRUCT record = tree_.Node(folder)->info;
    record.LastFreshTime = FormatLocalTime(Now());
    tree_.SetRecord(folder, record);
    ChannelListChanged(folder, {{"LastFreshTime", record.LastFreshTime}});
    if (!status.Ok()) {
      ChannelUpdateNotice notice;
      notice.node = folder;
      notice.error = status.Text();
      notice.failure = failure;
      if (hooks_.channelUpdated) hooks_.channelUpdated(notice);
    }
  }
  if (status.Ok())
    LogInfo("update", "account \"" + done.key + "\": synced, " + std::to_string(done.report.newItems) + " new items");
  else
    LogWarning("update", "account \"" + done.key + "\": failed: " + status.Text());
  if (ofBatch) {
    ++batch_.done;
    if (status.Ok()) {
      ++batch_.updated;
      batch_.newItems += done.report.newItems;
    } else {
      ++batch_.failed;
    }
  }
  ShowProgress();
  if (runningUpdates_ == 0)
    SaveChannelList();
  else
    SaveChannelListIfDue();
  if (AutoWalkNode() == NoNode) autoWalkNode_ = tree_.Root();
  AdvanceAutoWalk();
}
