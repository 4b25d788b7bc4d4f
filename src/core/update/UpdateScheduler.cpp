#include "core/update/UpdateScheduler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/base/FileIo.h"
#include "core/base/Log.h"
#include "core/base/Paths.h"
#include "core/base/Utils.h"
#include "core/channels/OpmlFile.h"
#include "core/extended/Watch.h"
#include "core/formats/FeedDate.h"
#include "core/formats/FeedNormalizer.h"
#include "core/net/ConditionalGet.h"
#include "core/net/DownloadQueue.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"
#include "core/store/LocalFeedFile.h"

struct UpdateScheduler::WorkerStore {
  std::string feedFile;  // where the worker stored the feed
  bool done = false;     // the stages ran (a written download)
  StoredFeedOutcome outcome;
  std::optional<WatchFinds> watchFinds;  // what the watches found in a replaced feed
};

namespace {

std::string Text(const char* key, const char* fallback) { return Tr("ReadMain", key, fallback); }

}  // namespace

FeedStages DefaultFeedStages() {
  FeedStages s;
  // The download is scratch: the store stage flushes what it keeps of it.
  s.normalize = [](const std::string& download) { NormalizeFeedFile(download, nullptr, false); };
  s.store = [](const std::string& stored, const std::string& download, std::time_t now) {
    return ReplaceStoredFeed(stored, download, FeedHistoryFromSettings(now));
  };
  s.watches = [](const std::string& feedFile) { return SearchWatchesInFile(feedFile); };
  s.findWatches = [](const std::string& feedFile) { return FindWatchMatches(feedFile); };
  s.storeWatchFinds = [](const WatchFinds& finds) { return StoreWatchFinds(finds); };
  return s;
}

DownloadStarter QueueStarter(DownloadQueue& queue) {
  return [&queue](std::unique_ptr<TInetGetFileThread> download) { queue.Start(std::move(download)); };
}

std::string FormatLocalTime(std::time_t t) { return FormatFeedDate(LocalFeedDate(t)); }

bool ParseLocalTime(const std::string& text, std::time_t& t) {
  std::tm tm{};
  int consumed = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec, &consumed) != 6 ||
      static_cast<size_t>(consumed) != text.size())
    return false;
  if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
      tm.tm_sec > 59)
    return false;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  tm.tm_isdst = -1;
  t = std::mktime(&tm);
  return t != static_cast<std::time_t>(-1);
}

UpdateScheduler::UpdateScheduler(ChannelTree& tree, DownloadStarter starter, FeedStages stages)
    : tree_(tree),
      starter_(std::move(starter)),
      stages_(std::move(stages)),
      self_(std::make_shared<UpdateScheduler*>(this)) {
  timers_[static_cast<int>(SchedulerTimer::AutoUpdate)].intervalMs = 3000;
  tree_.AddObserver(this);
  ReadUpdateLimit();
}

UpdateScheduler::~UpdateScheduler() {
  *closingFlag_ = true;
  *self_ = nullptr;
  hooks_ = {};  // what they report to may be gone already
  SaveChannelList();
  tree_.RemoveObserver(this);
}

void UpdateScheduler::ReadUpdateLimit() {
  int limit = SettingNumber(Key::ThreadCount);
  updateLimit_ = limit < 1 ? 1 : limit;
}

void UpdateScheduler::ReportError(const std::string& message) {
  if (hooks_.error) hooks_.error(message);
}

void UpdateScheduler::SwitchTimer(SchedulerTimer t, bool on) {
  TimerState& s = timers_[static_cast<int>(t)];
  if (s.on == on) return;
  s.on = on;
  if (hooks_.timerChanged) hooks_.timerChanged(t, on, s.intervalMs);
}

void UpdateScheduler::SetControlsEnabled(bool enabled) {
  if (batchRunning_ == !enabled) return;
  batchRunning_ = !enabled;
  if (hooks_.controlsEnabledChanged) hooks_.controlsEnabledChanged(enabled);
}

// ---- start-up, options, shutdown ---------------------------------------------

void UpdateScheduler::ArmAtStartup() {
  if (SettingIsYes(Key::AutoUpdateChannel)) {
    autoWalkNode_ = tree_.Root();
    timers_[static_cast<int>(SchedulerTimer::AutoUpdate)].intervalMs = 1000;
    SwitchTimer(SchedulerTimer::AutoUpdate, true);
  }
  if (SettingIsYes(Key::AutoUpdateAtStart)) SwitchTimer(SchedulerTimer::UpdateAtStart, true);
}

void UpdateScheduler::OptionsAccepted() {
  ReadUpdateLimit();
  if (Setting(Key::AutoUpdateChannel) == "N") {
    SwitchTimer(SchedulerTimer::AutoUpdate, false);
  } else {
    SwitchTimer(SchedulerTimer::AutoUpdate, true);
    autoWalkNode_ = NoNode;
  }
}

void UpdateScheduler::Shutdown() {
  SaveChannelList();
  stopRequested_ = true;
  closing_ = true;
  *closingFlag_ = true;
  for (SchedulerTimer t : {SchedulerTimer::ThreadCheck, SchedulerTimer::AutoUpdate, SchedulerTimer::UpdateAtStart})
    SwitchTimer(t, false);
}

// ---- batches -------------------------------------------------------------------

void UpdateScheduler::StartBatch(NodeId cursor, int mode) {
  if (closing_) return;
  batch_ = BatchTally{};
  SetControlsEnabled(false);
  stopRequested_ = false;
  nextToUpdate_ = cursor;
  updateMode_ = mode;
  batch_.ahead = ChannelsAhead();
  SwitchTimer(SchedulerTimer::ThreadCheck, true);
  FillSlots();
  ShowProgress();
}

void UpdateScheduler::UpdateSelChannelMenuClick() { StartBatch(tree_.Selected(), UpdateModeSingle); }

void UpdateScheduler::UpdateSelTypeAllChannelMenuClick() {
  NodeId selected = tree_.Selected();
  NodeId cursor = NoNode;
  if (selected != NoNode) {
    // A folder not read yet would offer only its placeholder.
    tree_.LoadSubtree(selected);
    cursor = tree_.ChildCount(selected) > 0 ? tree_.FirstChild(selected) : tree_.FirstChild(tree_.Parent(selected));
  }
  StartBatch(cursor, UpdateModeFolder);
}

void UpdateScheduler::UpdateAllChannelMenuClick() {
  if (closing_) return;
  EnsureTreeLoaded();
  EnsureAccountFolders();
  StartBatch(tree_.FirstChild(tree_.Root()), UpdateModeAll);
}

void UpdateScheduler::StopFreshThreadMenuClick() { stopRequested_ = true; }

NodeId UpdateScheduler::CursorAfter(NodeId id) const {
  switch (updateMode_) {
    case UpdateModeFolder:
      return tree_.NextSibling(id);
    case UpdateModeAll:
      return tree_.NextInTreeOrder(id);
    default:
      return NoNode;
  }
}

void UpdateScheduler::MoveCursor() { nextToUpdate_ = CursorAfter(nextToUpdate_); }

// Starts channels at the cursor while slots are free: at each tick and again
// whenever a download finishes, so a batch keeps UpdateLimit downloads busy.
void UpdateScheduler::FillSlots() {
  while (!closing_ && !stopRequested_ && runningUpdates_ < updateLimit_ && NextToUpdate() != NoNode) {
    const ChannelNode* n = tree_.Node(nextToUpdate_);
    const std::string account = AccountKeyOf(nextToUpdate_);
    if (!account.empty() ? !batch_.accounts.count(account) : n->hasRecord && !n->info.xmlUrl.empty()) {
      // Reached: counted as running from now on, or not at all when it cannot start.
      if (batch_.ahead > 0) --batch_.ahead;
      StartChannelUpdate(nextToUpdate_);
    }
    MoveCursor();
  }
}

// Channels the batch cursor has still to reach (one walk, when the batch starts).
int UpdateScheduler::ChannelsAhead() const {
  int ahead = 0;
  std::set<std::string> accounts;  // an account is one update, however many channels it has
  for (NodeId id = NextToUpdate(); id != NoNode;) {
    const ChannelNode* n = tree_.Node(id);
    const std::string account = AccountKeyOf(id);
    if (!account.empty() ? accounts.insert(account).second : n->hasRecord && !n->info.xmlUrl.empty()) ++ahead;
    id = CursorAfter(id);
  }
  return ahead;
}

int UpdateScheduler::BatchTotal() const {
  return batch_.done + static_cast<int>(batch_.running.size()) + (batchRunning_ ? batch_.ahead : 0);
}

// The update panel: the channel last started and, in a batch, done/total.
void UpdateScheduler::ShowProgress() {
  if (!hooks_.statusText) return;
  // Nothing running: the batch (or the single download) is over.
  if (runningUpdates_ == 0 || batch_.lastPath.empty()) {
    hooks_.statusText({});
    return;
  }
  if (!batchRunning_) {
    hooks_.statusText(Text("UpdateingMsg", "正在更新：") + batch_.lastPath);
    return;
  }
  hooks_.statusText(Text("UpdateingMsg", "正在更新：") + batch_.lastPath + " (" + std::to_string(batch_.done) + "/" +
                    std::to_string(BatchTotal()) + ")");
}

void UpdateScheduler::EndBatch() {
  SaveChannelList();
  SwitchTimer(SchedulerTimer::ThreadCheck, false);
  stopRequested_ = false;
  nextToUpdate_ = NoNode;
  SetControlsEnabled(true);
  ShowProgress();  // nothing runs any more: the panel is cleared
  if (hooks_.desktopNotice) hooks_.desktopNotice(BatchSummaryText(batch_.updated, batch_.newItems, batch_.failed));
}

void UpdateScheduler::ThreadCheckTimerTimer() {
  if (closing_) return;
  SaveChannelListIfDue();
  if (stopRequested_ || (NextToUpdate() == NoNode && runningUpdates_ == 0)) {
    EndBatch();
    return;
  }
  FillSlots();
}

void UpdateScheduler::UpdateAtStartTimerTimer() {
  if (closing_) return;
  SwitchTimer(SchedulerTimer::UpdateAtStart, false);
  UpdateAllChannelMenuClick();
}

// ---- automatic update ----------------------------------------------------------

void UpdateScheduler::AdvanceAutoWalk() { autoWalkNode_ = tree_.NextInTreeOrder(AutoWalkNode()); }

void UpdateScheduler::AutoUpdateTimerTimer() {
  if (closing_) return;
  SaveChannelListIfDue();
  if (batchRunning_) return;
  EnsureTreeLoaded();
  if (AutoWalkNode() == NoNode) autoWalkNode_ = tree_.Root();
  if (autoWalkNode_ == tree_.Root()) EnsureAccountFolders();
  const ChannelNode* n = tree_.Node(autoWalkNode_);
  if (!n || n->state == NodeState::Updating) return;
  if (!n->hasRecord) {
    AdvanceAutoWalk();
    return;
  }
  if (!AccountKeyOf(autoWalkNode_).empty()) {
    // An account is synced at its folder; its sub-folders and channels are passed.
    if (AccountSyncDue(autoWalkNode_) && StartChannelUpdate(autoWalkNode_)) return;
    AdvanceAutoWalk();
    return;
  }
  if (!n->info.xmlUrl.empty() && n->info.autoupdate == "Y") {
    std::time_t now = Now();
    std::time_t last = 0;
    // A channel never updated (or with an unreadable time) is due at once;
    // counting its interval from now would put it off for ever.
    std::time_t due = now - 1;
    if (ParseLocalTime(n->info.LastFreshTime, last))
      due = last + static_cast<std::time_t>(std::atoi(n->info.updateinterval.c_str())) * 60;
    // The finished handler moves the walk on; a channel that cannot start does not hold it up.
    if (now > due && StartChannelUpdate(autoWalkNode_)) return;
  }
  AdvanceAutoWalk();
}

void UpdateScheduler::EnsureTreeLoaded() {
  if (closing_ || tree_.FullyLoaded()) return;
  std::string text = Text("ProcessMsg", "正在处理频道信息......");
  if (hooks_.busyNotice) hooks_.busyNotice(true, text);
  std::string error;
  if (!tree_.LoadAllFolders(&error)) ReportError(error);
  if (hooks_.busyNotice) hooks_.busyNotice(false, text);
}

// ---- one channel -----------------------------------------------------------------

void UpdateScheduler::GiveLid(NodeId id) {
  TREE_INFO_OPMLSTRUCT record = tree_.Node(id)->info;
  record.lid = NewGuidString();
  tree_.SetRecord(id, record);
  ChannelListChanged(id, {{"lid", record.lid}});
  lidsUnsaved_.insert(id);
}

// A channel's lid names its files, so it is in the channel list file before
// any file of it is written: a crash then never leaves a stored feed that no
// channel names, nor a channel that gets a second lid for the same feed. A
// batch gives lids to every channel its cursor will reach at once, so a list
// imported without lids is saved once, not once per channel.
bool UpdateScheduler::AssignLid(NodeId id) {
  const ChannelNode* n = tree_.Node(id);
  if (!n->outline) return false;  // nowhere in the file to keep it
  if (n->info.lid.empty()) {
    GiveLid(id);
    if (batchRunning_ && id == nextToUpdate_) {
      for (NodeId a = CursorAfter(id); a != NoNode; a = CursorAfter(a)) {
        const ChannelNode* ahead = tree_.Node(a);
        if (ahead->hasRecord && ahead->outline && !ahead->info.xmlUrl.empty() && ahead->info.lid.empty()) GiveLid(a);
      }
    }
  }
  if (lidsUnsaved_.count(id)) SaveChannelList();
  return !lidsUnsaved_.count(id);
}

bool UpdateScheduler::StartChannelUpdate(NodeId id) {
  if (closing_) return false;
  const ChannelNode* n = tree_.Node(id);
  if (!n) return false;
  // An account's channels are filled by its sync, never from their sites.
  if (const std::string account = AccountKeyOf(id); !account.empty()) return StartAccountSync(id, account);
  if (!n->hasRecord || n->info.xmlUrl.empty() || n->state == NodeState::Updating) return false;
  if (!AssignLid(id)) return false;
  const TREE_INFO_OPMLSTRUCT& r = n->info;
  std::string target = FeedsFolder() + r.lid + ".xml_";
  // Another node may carry the same lid (a copy, or a node of a reloaded tree).
  if (targetsInFlight_.count(target)) return false;

  if (hooks_.downloadStarted) hooks_.downloadStarted(id);
  ++runningUpdates_;
  targetsInFlight_.insert(target);
  if (batchRunning_) batch_.running.insert(id);
  batch_.lastPath = ReplaceAllText(ReplaceAllText(tree_.NodePath(id), ",", "->"), "\"", "");
  ShowProgress();
  tree_.SetState(id, NodeState::Updating);

  auto download = std::make_unique<TInetGetFileThread>(target, r.xmlUrl);
  download->NodeId = id;
  download->DurableFile = false;  // scratch until the store stage keeps it
  // Without a stored feed a 304 answer would leave the channel with nothing.
  if (FileExists(FeedsFolder() + r.lid + ".xml")) download->ExtraHeaders = ConditionalHeaders(r.ETag, r.LastModified);
  // Icon files age by the file system's clock; a site remembered without an
  // icon is asked again by the scheduler's.
  const std::string iconFile = GetIconFolder() + r.lid + ".ico";
  download->FetchIcon = IconNeedsFetch(iconFile, std::time(nullptr), IconMaxAgeDays) &&
                        !NoIconRemembered(iconFile, Now(), IconMaxAgeDays);
  // Normalising, comparing and storing run on the download's worker (the
  // feed file's lock keeps the window's read marks safe meanwhile); this
  // thread only takes the outcome. The target file stays reserved until then,
  // so no other download of the lid stores at the same time.
  auto stored = std::make_shared<WorkerStore>();
  stored->feedFile = FeedsFolder() + r.lid + ".xml";
  // The watches are matched there too; their files are written on this thread.
  auto findWatches = stages_.storeWatchFinds ? stages_.findWatches : nullptr;
  download->OnWorkerDone = [normalize = stages_.normalize, store = stages_.store, findWatches, stored, now = Now(),
                            closing = closingFlag_](TInetGetFileThread& d) {
    // Once the window closes no handler takes an outcome any more: a feed
    // stored now would not match the counts of the channel list.
    if (d.ResultCode != DownloadOk || !d.Feed.written || !store || closing->load()) return;
    if (normalize) normalize(d.TargetFile);
    stored->outcome = store(stored->feedFile, d.TargetFile, now);
    if (findWatches && stored->outcome.outcome == StoredFeedOutcome::Replaced)
      stored->watchFinds = findWatches(stored->feedFile);
    stored->done = true;
  };
  std::weak_ptr<UpdateScheduler*> self = self_;
  download->OnFinished = [self, stored](TInetGetFileThread& d) {
    if (auto s = self.lock(); s && *s) (*s)->FinishDownload(d, stored.get());
  };
  starter_(std::move(download));
  return true;
}

void UpdateScheduler::ChannelDownloadFinished(TInetGetFileThread& download) { FinishDownload(download, nullptr); }

void UpdateScheduler::FinishDownload(TInetGetFileThread& download, const WorkerStore* stored) {
  if (closing_) return;
  const NodeId id = static_cast<NodeId>(download.NodeId);
  // The transfer is over, so its slot goes to the next channel of the batch
  // before this one is applied: the next server's answer is awaited while the
  // feed below is stored. Its file stays reserved until then.
  --runningUpdates_;
  const bool ofBatch = batch_.running.erase(id) > 0;
  if (batchRunning_) FillSlots();
  ChannelUpdateNotice notice;
  bool applied = false;
  if (tree_.Exists(id)) {
    notice = ApplyDownload(download, id, stored);
    applied = true;
  }
  if (ofBatch) {
    ++batch_.done;
    if (applied && notice.failure.Failed()) {
      ++batch_.failed;
    } else if (applied) {
      ++batch_.updated;
      batch_.newItems += notice.newItems;
    }
  }
  ShowProgress();
  if (auto it = targetsInFlight_.find(download.TargetFile); it != targetsInFlight_.end()) targetsInFlight_.erase(it);
  if (runningUpdates_ == 0) {
    SaveChannelList();
  } else {
    SaveChannelListIfDue();
  }
  if (AutoWalkNode() == NoNode) autoWalkNode_ = tree_.Root();
  AdvanceAutoWalk();
}

ChannelUpdateNotice UpdateScheduler::ApplyDownload(TInetGetFileThread& download, NodeId id, const WorkerStore* stored) {
  const bool ok = download.ResultCode == DownloadOk;
  tree_.SetState(id, ok ? tree_.RestingState(id) : NodeState::Failed);
  ChannelUpdateNotice notice;
  notice.node = id;
  notice.succeeded = ok;
  notice.error = download.Error;
  if (!ok) {
    notice.failure = download.Failure;
    if (!notice.failure.Failed()) {
      notice.failure.kind = FailureKind::Other;
      notice.failure.detail = download.Error;
    }
  }
  if (!AssignLid(id)) {
    tree_.SetState(id, NodeState::Failed);
    LogWarning("update", "\"" + tree_.Node(id)->info.text + "\": the channel list cannot be written");
    if (!notice.failure.Failed()) notice.failure = {FailureKind::Local, 0, {}, 0, "the channel list cannot be written"};
    tree_.SetFailure(id, notice.failure);
    if (hooks_.channelUpdated) hooks_.channelUpdated(notice);
    return notice;
  }
  TREE_INFO_OPMLSTRUCT record = tree_.Node(id)->info;
  notice.feedFile = FeedsFolder() + record.lid + ".xml";
  const std::string& fetched = download.TargetFile;

  // Stamped for failures too, so the automatic update waits a full interval.
  record.LastFreshTime = FormatLocalTime(Now());
  std::vector<std::pair<std::string, std::string>> attrs = {{"LastFreshTime", record.LastFreshTime}};
  if (ok && !download.Feed.written) {
    // The validators were sent only while the feed file existed.
    if (download.Feed.httpStatus == 304 && FileExists(notice.feedFile)) {
      // The server says the stored feed is still current: nothing to store.
    } else {
      notice.rejected = true;
      notice.error = "no feed in the answer (HTTP status " + std::to_string(download.Feed.httpStatus) + ")";
      notice.failure.kind = FailureKind::HttpStatus;
      notice.failure.httpStatus = download.Feed.httpStatus;
      notice.failure.detail = notice.error;
    }
  } else if (ok) {
    StoredFeedOutcome outcome;
    if (stored && stored->done) {
      outcome = stored->outcome;
      // The channel was given another lid meanwhile (its first download, the
      // window found no feed file): the feed goes where the lid now names it.
      if (stored->feedFile != notice.feedFile && FileExists(stored->feedFile) && !FileExists(notice.feedFile)) {
        std::string error;
        if (!RenameFileDurably(stored->feedFile, notice.feedFile, &error)) LogWarning("update", error);
      }
    } else {
      if (stages_.normalize) stages_.normalize(fetched);
      outcome = stages_.store(notice.feedFile, fetched, Now());
    }
    if (outcome.outcome == StoredFeedOutcome::Unchanged && outcome.recounted) {
      record.allinfo = std::to_string(outcome.allinfo);
      record.unreadinfo = std::to_string(outcome.unreadinfo);
      attrs.emplace_back("allinfo", record.allinfo);
      attrs.emplace_back("unreadinfo", record.unreadinfo);
    } else if (outcome.outcome == StoredFeedOutcome::Replaced) {
      notice.changed = true;
      record.allinfo = std::to_string(outcome.allinfo);
      record.unreadinfo = std::to_string(outcome.unreadinfo);
      attrs.emplace_back("allinfo", record.allinfo);
      attrs.emplace_back("unreadinfo", record.unreadinfo);
      notice.newItems = outcome.newItems;
    } else if (outcome.outcome == StoredFeedOutcome::Rejected) {
      // Not a feed (an error page served with status 200), or the stored
      // file could not be replaced: a failed update.
      notice.rejected = true;
      notice.error = outcome.error;
      notice.failure.kind = outcome.notAFeed ? FailureKind::NotAFeed : FailureKind::Local;
      notice.failure.detail = outcome.error;
      if (!outcome.notice.empty() && hooks_.desktopNotice) hooks_.desktopNotice(outcome.notice);
    }
    if (!notice.rejected) RememberAcceptedFeed(download, record, attrs);
  }
  tree_.SetRecord(id, record);
  ChannelListChanged(id, attrs);
  if (notice.rejected) {
    tree_.SetState(id, NodeState::Failed);
  } else if (ok) {
    // The site icon fetched now, or the one kept from an earlier update (an
    // icon younger than its maximum age is not fetched again).
    const std::string kept = GetIconFolder() + record.lid + ".ico";
    if (!download.IconFile.empty()) {
      ForgetNoIcon(kept);
      tree_.SetIcon(id, download.IconFile);
    } else {
      // The site answered, and not with an icon: not asked again for a while.
      if (download.FetchIcon && download.IconStatus != 0 && download.IconStatus != 200) RememberNoIcon(kept, Now());
      tree_.SetIcon(id, kept);
    }
  }
  if (notice.changed) {
    const bool found = stored && stored->watchFinds && stored->watchFinds->feedFile == notice.feedFile;
    RunWatchStage(notice.feedFile, found ? &*stored->watchFinds : nullptr);
    for (const FeedChangedHook& hook : feedChangedHooks_) hook(id, record, notice.feedFile);
  }
  tree_.SetFailure(id, notice.failure);
  notice.feedExists = FileExists(notice.feedFile);
  LogOutcome(record, download, notice);
  if (hooks_.channelUpdated) hooks_.channelUpdated(notice);
  return notice;
}

void UpdateScheduler::RunWatchStage(const std::string& feedFile, const WatchFinds* finds) {
  if (!stages_.watches) return;
  if (watchesHeld_) {
    // Searched anew on release: the watches may change meanwhile.
    heldFeeds_.push_back(feedFile);
    return;
  }
  std::vector<EXTENDED_TREE_INFO_STRUCT> watches =
      finds && stages_.storeWatchFinds ? stages_.storeWatchFinds(*finds) : stages_.watches(feedFile);
  if (!watches.empty() && hooks_.watchesChanged) hooks_.watchesChanged(watches);
}

void UpdateScheduler::HoldWatchStage(bool hold) {
  watchesHeld_ = hold;
  if (hold) return;
  std::vector<std::string> waiting;
  waiting.swap(heldFeeds_);
  for (const std::string& feedFile : waiting) {
    if (closing_) return;
    RunWatchStage(feedFile);
  }
}

// One line of the log for each applied download: which channel, and what came of it.
void UpdateScheduler::LogOutcome(const TREE_INFO_OPMLSTRUCT& record, const TInetGetFileThread& download,
                                 const ChannelUpdateNotice& notice) {
  std::string line = "\"" + record.text + "\" <" + record.xmlUrl + ">: ";
  if (!notice.succeeded || notice.rejected) {
    line += "failed: " + (notice.error.empty() ? std::string("no reason given") : notice.error);
    LogWarning("update", line);
    return;
  }
  if (notice.changed)
    line += "stored, " + record.allinfo + " items, " + record.unreadinfo + " unread";
  else if (download.Feed.httpStatus == 304)
    line += "not modified";
  else
    line += "unchanged";
  LogInfo("update", line);
}

// The answer was a feed and is stored (or equal to the stored one): its
// validators describe the stored feed from now on, and an address that moved
// for good is the channel's address.
void UpdateScheduler::RememberAcceptedFeed(const TInetGetFileThread& download, TREE_INFO_OPMLSTRUCT& record,
                                           std::vector<std::pair<std::string, std::string>>& attrs) {
  const FetchResult& feed = download.Feed;
  if (feed.httpStatus != 200) return;
  // A server that stopped sending a validator clears the stored one.
  std::string etag = feed.Header("etag"), modified = feed.Header("last-modified");
  if (etag != record.ETag || modified != record.LastModified) {
    record.ETag = etag;
    record.LastModified = modified;
    attrs.emplace_back("ETag", etag);
    attrs.emplace_back("Last-Modified", modified);
  }
  if (!feed.permanentUrl.empty() && feed.permanentUrl != record.xmlUrl) {
    record.xmlUrl = feed.permanentUrl;
    attrs.emplace_back("xmlUrl", record.xmlUrl);
  }
}

// ---- the channel list file ----------------------------------------------------------

void UpdateScheduler::ChannelListChanged(NodeId id, const std::vector<std::pair<std::string, std::string>>& attrs) {
  if (unsaved_.empty()) unsavedSince_ = SteadyNow();
  std::vector<std::string>& names = unsaved_[id];
  for (const auto& attr : attrs) {
    if (std::find(names.begin(), names.end(), attr.first) == names.end()) names.push_back(attr.first);
  }
}

void UpdateScheduler::SaveChannelListIfDue() {
  if (!unsaved_.empty() && SteadyNow() - unsavedSince_ >= ChannelListSaveDelay) SaveChannelList();
}

void UpdateScheduler::SaveChannelList() {
  if (unsaved_.empty()) return;
  // The values are the tree's at this moment: whatever changed the record since
  // (the window's read marks, the properties dialog) is not undone.
  std::vector<std::pair<NodeId, std::vector<std::string>>> edits(unsaved_.begin(), unsaved_.end());
  unsaved_.clear();
  if (Result<size_t> saved = tree_.SaveRecordAttrs(edits); !saved) {
    // Kept for the next save; a lid not in the file yet names no file meanwhile.
    for (auto& [id, names] : edits) {
      std::vector<std::string>& pending = unsaved_[id];
      for (std::string& name : names) {
        if (std::find(pending.begin(), pending.end(), name) == pending.end()) pending.push_back(std::move(name));
      }
    }
    unsavedSince_ = SteadyNow();  // tried again after the delay, not at each download
    ReportError(saved.reason());
    return;
  }
  lidsUnsaved_.clear();
}

// ---- cursors and the tree ------------------------------------------------------------

void UpdateScheduler::BeginReset() {
  // Every node goes; running downloads of the old nodes will be dropped.
  nextToUpdate_ = NoNode;
  autoWalkNode_ = NoNode;
  batch_.ahead = 0;
}

void UpdateScheduler::BeginRemove(NodeId parent, int first, int last) {
  SaveChannelList();
  NodeId firstGone = tree_.ChildAt(parent, first), lastGone = tree_.ChildAt(parent, last);
  auto gone = [&](NodeId cursor) {
    if (cursor == NoNode) return false;
    for (int row = first; row <= last; ++row) {
      if (tree_.IsInSubtree(cursor, tree_.ChildAt(parent, row))) return true;
    }
    return false;
  };
  // A removed placeholder is replaced by the folder's real children: walk on from the folder.
  const bool placeholder = firstGone != NoNode && tree_.Node(firstGone)->placeholder;
  if (gone(nextToUpdate_)) {
    if (placeholder) {
      nextToUpdate_ = updateMode_ == UpdateModeAll ? parent : NoNode;
    } else if (updateMode_ == UpdateModeAll) {
      nextToUpdate_ = tree_.NextAfterSubtree(lastGone);
    } else if (updateMode_ == UpdateModeFolder && tree_.Parent(nextToUpdate_) == parent) {
      nextToUpdate_ = tree_.ChildAt(parent, last + 1);
    } else {
      nextToUpdate_ = NoNode;
    }
  }
  if (gone(autoWalkNode_)) autoWalkNode_ = placeholder ? parent : tree_.NextAfterSubtree(lastGone);
}
