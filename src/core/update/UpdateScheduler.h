// Which channels are downloaded when, and what a finished download does to its
// channel. A state machine on the main thread: the GUI owns the three timers
// (it switches them as timerChanged says and calls the *Timer() methods on
// each tick), mirrors BatchRunning() in its seven update controls, and hands
// every finished download back through DownloadQueue::Drain().
//
// Stages of one update: StartChannelUpdate -> download, normalise, compare
// and store (worker thread) -> ChannelDownloadFinished: counts ->
// watches (watchesChanged) -> feed-changed hooks -> channelUpdated (the open
// list reloads).
#pragma once

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/channels/ChannelTree.h"
#include "core/extended/ExtendedFile.h"
#include "core/extended/Watch.h"
#include "core/net/InetGetFileThread.h"
#include "core/store/LocalFeedFile.h"

class DownloadQueue;
class AccountSyncStage;
struct AccountSyncDone;

// A channel's site icon is fetched again once its file is older than this.
inline constexpr int IconMaxAgeDays = 7;

// While downloads keep finishing, what they change in the channel list is
// saved together, at the latest this long after the first change.
inline constexpr std::chrono::milliseconds ChannelListSaveDelay{1000};

enum class SchedulerTimer { ThreadCheck, AutoUpdate, UpdateAtStart };

// How the batch cursor moves on.
enum UpdateModes : int {
  UpdateModeNone = 0,
  UpdateModeFolder = 1,  // to the next sibling: one folder's own channels
  UpdateModeAll = 2,     // to the next node in tree order: every channel
  UpdateModeSingle = 3,  // nowhere: one channel
};

// What the compare-and-store stage did with a normalised download.
using StoredFeedOutcome = FeedReplaceResult;

// The feed-file stages a finished download goes through. DefaultFeedStages()
// gives the program's own; tests may replace single stages.
struct FeedStages {
  // Rewrites the download in place before anything reads it.
  std::function<void(const std::string& download)> normalize;
  // Compares the download with the stored file and replaces the stored file
  // when the feed changed (keeping the read marks of the items it still has,
  // and the items that left it as history allows at now).
  std::function<StoredFeedOutcome(const std::string& stored, const std::string& download, std::time_t now)> store;
  // Runs every watch over a stored feed that changed (writing what they
  // collect and their counts); returns the watches with their new counts.
  std::function<std::vector<EXTENDED_TREE_INFO_STRUCT>(const std::string& feedFile)> watches;
  // The same in two halves, when both are set: findWatches runs on the
  // download's worker right after the store and only reads files;
  // storeWatchFinds takes its result on the scheduler's thread and writes.
  std::function<WatchFinds(const std::string& feedFile)> findWatches;
  std::function<std::vector<EXTENDED_TREE_INFO_STRUCT>(const WatchFinds& finds)> storeWatchFinds;
};
FeedStages DefaultFeedStages();

// What a finished download meant for its channel: the list tab of the node
// reloads from feedFile, or closes when the download failed and there is no
// feed file.
struct ChannelUpdateNotice {
  NodeId node = NoNode;
  bool succeeded = false;  // the download's ResultCode was 0
  bool changed = false;    // the stored feed was replaced
  bool rejected = false;   // the download was not a feed
  std::string feedFile;    // FeedsFolder + lid + ".xml"
  bool feedExists = false;
  std::string error;      // why the download failed or was rejected
  UpdateFailure failure;  // the same, classified; kind None when the update succeeded
  int newItems = 0;       // items of the stored feed that are new (changed)
};

// Everything the scheduler tells its surroundings. Every member may be empty.
struct UpdateSchedulerHooks {
  // A timer is to be switched on (with its interval) or off.
  std::function<void(SchedulerTimer, bool on, int intervalMs)> timerChanged;
  // The seven update controls: false while a batch runs.
  std::function<void(bool enabled)> controlsEnabledChanged;
  // The status bar's update panel: the channel being updated, with the
  // progress of a batch; "" once the batch has ended or no download runs.
  std::function<void(const std::string& text)> statusText;
  // A desktop notice for the user: the end-of-update notification ("更新完成。",
  // or what happened when a channel failed), or why a download was not
  // stored. The program shows it and writes the hand-over file.
  std::function<void(const std::string& text)> desktopNotice;
  // The busy notice while every folder is read (shown, text).
  std::function<void(bool shown, const std::string& text)> busyNotice;
  // A download of the node started: its list tab shows the downloading state.
  std::function<void(NodeId node)> downloadStarted;
  // A download of the node was applied (see ChannelUpdateNotice).
  std::function<void(const ChannelUpdateNotice&)> channelUpdated;
  // The watch stage searched a changed feed: the watches with their new counts.
  std::function<void(const std::vector<EXTENDED_TREE_INFO_STRUCT>& watches)> watchesChanged;
  // A step failed unexpectedly (e.g. the channel list cannot be written).
  std::function<void(const std::string& message)> error;
};

// Runs after a download replaced a channel's stored feed (the watches search
// the new file here). record is the channel's record with the new counts.
using FeedChangedHook =
    std::function<void(NodeId node, const TREE_INFO_OPMLSTRUCT& record, const std::string& feedFile)>;

// Starts a prepared download; the real one is QueueStarter(queue).
using DownloadStarter = std::function<void(std::unique_ptr<TInetGetFileThread>)>;
DownloadStarter QueueStarter(DownloadQueue& queue);

// "yyyy-mm-dd hh:nn:ss" in local time, and back (false when text is not one).
std::string FormatLocalTime(std::time_t t);
bool ParseLocalTime(const std::string& text, std::time_t& t);

class UpdateScheduler : private ChannelTreeObserver {
 public:
  // Reads UpdateLimit from the settings. The tree must outlive the scheduler.
  UpdateScheduler(ChannelTree& tree, DownloadStarter starter, FeedStages stages = DefaultFeedStages());
  ~UpdateScheduler() override;
  UpdateScheduler(const UpdateScheduler&) = delete;
  UpdateScheduler& operator=(const UpdateScheduler&) = delete;

  void SetHooks(UpdateSchedulerHooks hooks) { hooks_ = std::move(hooks); }
  // The current time (time(nullptr) by default); tests set a fake clock.
  void SetClock(std::function<std::time_t()> now) { now_ = std::move(now); }
  // The clock that times the batched save of the channel list (the steady
  // clock by default); tests set a fake one.
  void SetSteadyClock(std::function<std::chrono::steady_clock::time_point()> now) { steadyNow_ = std::move(now); }
  // Registers a hook run after every download that replaced a stored feed.
  void AddFeedChangedHook(FeedChangedHook hook) { feedChangedHooks_.push_back(std::move(hook)); }
  // While held (a search of one watch over every feed runs elsewhere and
  // writes the same files), changed feeds wait for the watch stage; on
  // release they are searched in the order they came.
  void HoldWatchStage(bool hold);
  // The online accounts: their folders, sub-folders and channels are synced
  // with their server through the stage instead of being downloaded (a sync
  // counts as one update of the batch). Without a stage they are skipped.
  // The stage must outlive the scheduler.
  void SetAccountStage(AccountSyncStage* stage) { accounts_ = stage; }
  bool WatchStageHeld() const { return watchesHeld_; }

  // ---- state ----------------------------------------------------------------
  int RunningUpdates() const { return runningUpdates_; }
  int UpdateLimit() const { return updateLimit_; }
  NodeId NextToUpdate() const { return tree_.Exists(nextToUpdate_) ? nextToUpdate_ : NoNode; }
  int UpdateMode() const { return updateMode_; }
  NodeId AutoWalkNode() const { return tree_.Exists(autoWalkNode_) ? autoWalkNode_ : NoNode; }
  bool StopRequested() const { return stopRequested_; }
  bool ChannelTreeLoaded() const { return tree_.FullyLoaded(); }
  // A batch runs: the seven update controls are disabled.
  bool BatchRunning() const { return batchRunning_; }
  // Progress of the running (or last) batch: channels finished, and channels
  // finished + running + still to start.
  int BatchDone() const { return batch_.done; }
  int BatchTotal() const;
  bool TimerOn(SchedulerTimer t) const { return timers_[static_cast<int>(t)].on; }
  int TimerInterval(SchedulerTimer t) const { return timers_[static_cast<int>(t)].intervalMs; }

  // ThreadCount: 2 when empty or not a number, at least 1. Called at
  // construction and by OptionsAccepted.
  void ReadUpdateLimit();

  // ---- start-up, options, shutdown ------------------------------------------
  // AutoUpdateChannel "Y": the walk starts at the root, AutoUpdateTimer on at
  // 1000 ms. AutoUpdateAtStart "Y": UpdateAtStartTimer on (1000 ms).
  void ArmAtStartup();
  // After the options dialog closed with OK: UpdateLimit again; the automatic
  // update off when AutoUpdateChannel is "N", otherwise on (keeping its
  // interval) with the walk restarted.
  void OptionsAccepted();
  // The window closes: stop requested, and every handler returns at once from now on.
  void Shutdown();

  // ---- commands -------------------------------------------------------------
  // Each disables the controls, clears the stop request, sets the cursor and
  // the mode, switches ThreadCheckTimer on and fills the free download slots.
  void UpdateSelChannelMenuClick();         // the selected node
  void UpdateSelTypeAllChannelMenuClick();  // the selected folder's own channels (or the selected node's siblings)
  void UpdateAllChannelMenuClick();         // every channel, after reading every folder
  // No new download starts; running ones finish and are applied.
  void StopFreshThreadMenuClick();

  // ---- timer ticks ----------------------------------------------------------
  // Ends the batch (controls back, "UpdateFinish" notice) when stop was
  // requested or nothing is left to start or running; otherwise starts
  // channels at the cursor until UpdateLimit downloads run.
  void ThreadCheckTimerTimer();
  // Looks at one node of the automatic walk and starts it when its own
  // interval has passed since LastFreshTime.
  void AutoUpdateTimerTimer();
  // Once: switches itself off and updates every channel.
  void UpdateAtStartTimerTimer();

  // ---- single channels ------------------------------------------------------
  // Starts a download of a channel: not for nodes without record or xmlUrl,
  // nor for a node of an online account (its account's sync starts instead,
  // once per batch), nor while a download of the node (or of its lid) runs.
  // Gives the channel a lid when it has none (in a batch, every channel ahead
  // of the cursor gets one too); the channel list file holds the lid before
  // the download starts. True when a download started.
  bool StartChannelUpdate(NodeId node);
  // Applies a finished download to its channel, normalising and storing it
  // here (the handler of the downloads this scheduler starts takes the feed
  // its worker stored already). A download whose node no longer exists is dropped and no
  // file is touched. RunningUpdates goes down in every case.
  void ChannelDownloadFinished(TInetGetFileThread& download);
  // Reads every folder of the tree once (busy notice meanwhile).
  void EnsureTreeLoaded();

  // ---- the channel list file ------------------------------------------------
  // A finished download changes its channel's record at once and the channel
  // list file (times, counts, validators, a moved address) in one save with
  // the other downloads of the moment: when no download runs any more, when a
  // batch ends, or ChannelListSaveDelay after the first unsaved change, and
  // before the tree is read anew, loses nodes, shuts down or is left. Writes
  // what is unsaved now (the window calls it before others read the file).
  void SaveChannelList();

 private:
  struct TimerState {
    bool on = false;
    int intervalMs = 1000;
  };

  // ChannelTreeObserver: unsaved changes are saved before the file is read
  // anew; cursors leave nodes that go away.
  void AboutToLoad() override { SaveChannelList(); }
  void BeginReset() override;
  void BeginRemove(NodeId parent, int first, int last) override;

  void StartBatch(NodeId cursor, int mode);
  void FillSlots();
  void MoveCursor();
  // The node the cursor goes to after id, by the batch's mode.
  NodeId CursorAfter(NodeId id) const;
  void EndBatch();
  void SwitchTimer(SchedulerTimer t, bool on);
  void SetControlsEnabled(bool enabled);
  // What the download's worker did with the feed once it was fetched.
  struct WorkerStore;
  void FinishDownload(TInetGetFileThread& download, const WorkerStore* stored);
  ChannelUpdateNotice ApplyDownload(TInetGetFileThread& download, NodeId id, const WorkerStore* stored);
  // finds: what the download's worker found for feedFile, when it searched.
  void RunWatchStage(const std::string& feedFile, const WatchFinds* finds = nullptr);
  void LogOutcome(const TREE_INFO_OPMLSTRUCT& record, const TInetGetFileThread& download,
                  const ChannelUpdateNotice& notice);
  void RememberAcceptedFeed(const TInetGetFileThread& download, TREE_INFO_OPMLSTRUCT& record,
                            std::vector<std::pair<std::string, std::string>>& attrs);
  bool AssignLid(NodeId id);
  void GiveLid(NodeId id);
  void ChannelListChanged(NodeId id, const std::vector<std::pair<std::string, std::string>>& attrs);
  void SaveChannelListIfDue();
  void ReportError(const std::string& message);
  // Online accounts (UpdateSchedulerAccounts.cpp).
  std::string AccountKeyOf(NodeId id) const;
  bool StartAccountSync(NodeId id, const std::string& key);
  void AccountSyncFinished(NodeId id, AccountSyncDone& done);
  bool AccountSyncDue(NodeId folder) const;
  void EnsureAccountFolders();
  void ShowProgress();
  int ChannelsAhead() const;
  void AdvanceAutoWalk();
  std::time_t Now() const { return now_ ? now_() : std::time(nullptr); }
  std::chrono::steady_clock::time_point SteadyNow() const {
    return steadyNow_ ? steadyNow_() : std::chrono::steady_clock::now();
  }

  ChannelTree& tree_;
  DownloadStarter starter_;
  FeedStages stages_;
  UpdateSchedulerHooks hooks_;
  std::vector<FeedChangedHook> feedChangedHooks_;
  std::function<std::time_t()> now_;
  std::function<std::chrono::steady_clock::time_point()> steadyNow_;

  int runningUpdates_ = 0;
  int updateLimit_ = 2;
  NodeId nextToUpdate_ = NoNode;
  int updateMode_ = UpdateModeNone;
  NodeId autoWalkNode_ = NoNode;
  bool stopRequested_ = false;
  bool batchRunning_ = false;
  bool closing_ = false;
  TimerState timers_[3];
  // What the running batch has done so far (reset when a batch starts).
  struct BatchTally {
    std::set<NodeId> running;  // channels the batch started that have not finished
    int done = 0;
    int updated = 0;
    int failed = 0;
    int newItems = 0;
    int ahead = 0;                   // channels the cursor has not reached yet
    std::string lastPath;            // the channel last started, as the status shows it
    std::set<std::string> accounts;  // online accounts the batch reached
  } batch_;
  AccountSyncStage* accounts_ = nullptr;
  std::multiset<std::string> targetsInFlight_;  // download files of running downloads
  bool watchesHeld_ = false;
  std::vector<std::string> heldFeeds_;  // changed feeds waiting for the watch stage
  // Channel-list attributes of these nodes not saved yet (values: the tree's).
  std::map<NodeId, std::vector<std::string>> unsaved_;
  std::chrono::steady_clock::time_point unsavedSince_;
  // Nodes given a lid that the channel list file does not hold yet.
  std::set<NodeId> lidsUnsaved_;
  std::shared_ptr<UpdateScheduler*> self_;  // lets late handlers find out the scheduler is gone
  // Read by the download workers: set at shutdown, from then on nothing is stored.
  std::shared_ptr<std::atomic<bool>> closingFlag_ = std::make_shared<std::atomic<bool>>(false);
};
