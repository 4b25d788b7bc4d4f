// Reading with the keyboard: next and previous unread item across channels,
// Space to read on, and marking a channel, a folder or everything read (with
// undo of the last such mark).
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <algorithm>

#include "app/lists/ListViewFram.h"
#include "app/reader/ExploreFram.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/window/MainForm.h"
#include "app/window/PelinorApp.h"
#include "core/base/Paths.h"
#include "core/store/LocalFeedFile.h"
#include "core/xml/XmlFile.h"

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Gives an empty path for a missing node, a node without a record, and one without an address or
// lid; callers use that as the test for a readable channel. A lid of "12" gives the feeds folder
// followed by "12.xml", with no separator added.
std::string FeedOf(const ChannelNode* node) {
  if (!node || !node->hasRecord || node->info.xmlUrl.empty() || node->info.lid.empty()) return {};
  return FeedsFolder() + node->info.lid + ".xml";
}
}  // namespace

void TVuvEzedMainForm::BuildReadingActions() {
  struct Command {
    const char* name;
    const char* caption;
    QKeySequence keys;
    void (TVuvEzedMainForm::*run)();
  };
  const Command commands[] = {
      {"NextUnreadAction", "下一条未读信息", QKeySequence(Qt::Key_N), &TVuvEzedMainForm::NextUnreadClick},
      {"PrevUnreadAction", "上一条未读信息", QKeySequence(Qt::SHIFT | Qt::Key_N), &TVuvEzedMainForm::PrevUnreadClick},
      {"ReadOnAction", "继续阅读", QKeySequence(Qt::Key_Space), &TVuvEzedMainForm::ReadOn},
      {"MarkChannelReadMenu", "将所选频道标记为已读", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
       &TVuvEzedMainForm::MarkChannelReadMenuClick},
      {"MarkAllReadMenu", "将所有频道标记为已读", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R),
       &TVuvEzedMainForm::MarkAllReadMenuClick},
      {"UndoMarkReadMenu", "撤销标记为已读", QKeySequence(Qt::CTRL | Qt::Key_Z),
       &TVuvEzedMainForm::UndoMarkReadMenuClick},
  };
  for (const Command& c : commands) {
    QAction* a = MakeAction(c.name, U(c.caption), this);
    a->setShortcut(c.keys);
    // The keys belong to the channel tree and the item lists: typing in the
    // address box, the filter or a web page keeps them.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut context goes by the widgets an action is added to, so these two calls bring the
    // keys to life there.
    Panel_LeftTool->addAction(a);
    Panel_Channel->addAction(a);
    connect(a, &QAction::triggered, this, c.run);
  }
  // Stars the selected item of an online account (checked while it is starred).
  QAction* star = MakeAction("StarItemAction", U("为本条信息加星标"), this);
  star->setCheckable(true);
  star->setEnabled(false);
  // A click flips the check mark before triggered is emitted, so when the star could not be
  // changed the mark has to be read back from the list.
  connect(star, &QAction::triggered, this, [this] {
    TListViewFrame* list = Closing ? nullptr : ActiveList();
    if (!list || !list->ToggleStarred()) ShowStarState();
  });
  // Between the update entries and the "new" sub-menu, set off by separators.
  QAction* first = TreePopupMenu->actions().value(5);
  TreePopupMenu->insertActions(first, {ReadingAction("MarkChannelReadMenu"), ReadingAction("MarkAllReadMenu"),
                                       ReadingAction("UndoMarkReadMenu")});
  TreePopupMenu->insertSeparator(first);
  ReadingAction("UndoMarkReadMenu")->setEnabled(false);
}

void TVuvEzedMainForm::ShowStarState() {
  QAction* star = ReadingAction("StarItemAction");
  if (!star) return;
  bool starred = false;
  TListViewFrame* list = Closing ? nullptr : ActiveList();
  // SelectedCanStar also fills starred, so this must run before setChecked. Without a list,
  // starred stays false and the action ends up disabled and unchecked.
  star->setEnabled(list && list->SelectedCanStar(&starred));
  star->setChecked(starred);
}

QAction* TVuvEzedMainForm::ReadingAction(const char* name) const {
  return findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

void TVuvEzedMainForm::NextUnreadClick() { NextUnread(true); }
void TVuvEzedMainForm::PrevUnreadClick() { NextUnread(false); }

// Looks first in the open list, then walks the channels of the tree, selecting each candidate
// until one gives an unread item. Returns true only when an item was selected; false also covers a
// closing window and a tree without channels.
bool TVuvEzedMainForm::NextUnread(bool forward) {
  if (Closing) return false;
  TListViewFrame* list = ActiveList();
  if (list && !list->FeedFile.isEmpty() && list->SelectUnread(forward, false)) return true;
  ChannelTree* tree = treeModel_->Tree();
  if (!tree->FullyLoaded()) {
    std::string error;
    if (!tree->LoadAllFolders(&error)) TErrorReporter::Instance().Report(error);
    tree->SetFullyLoaded(true);
  }
  std::vector<NodeId> channels;
  for (NodeId id = tree->Root(); id != NoNode; id = tree->NextInTreeOrder(id))
    if (!FeedOf(tree->Node(id)).empty()) channels.push_back(id);
  if (channels.empty()) return false;
  const int n = int(channels.size());
  NodeId from = list && list->TreeKind == TREE_KIND_CHANNEL && list->TreeItemId ? list->TreeItemId : SelectedNodeId();
  auto at = std::find(channels.begin(), channels.end(), from);
  // A start that is no channel, such as a folder, lies just outside the list: -1 makes the first
  // forward step land on 0, n makes the first backward step land on n - 1.
  int start = at == channels.end() ? (forward ? -1 : n) : int(at - channels.begin());
  // Every channel once in tree order, wrapping around, ending with the one we came from.
  for (int step = 1; step <= n; ++step) {
    // The second modulo repairs a negative remainder: with n = 3, start 0 and one step back, -1 %
    // 3 is -1, plus 3 is 2, the last channel.
    int i = ((start + (forward ? step : -step)) % n + n) % n;
    NodeId id = channels[size_t(i)];
    const ChannelNode* node = tree->Node(id);
    bool ok = false;
    int unread = QString::fromStdString(node->info.unreadinfo).toInt(&ok);
    // Only a count that is a number and not above zero rules a channel out; one with missing or
    // odd text is still searched.
    if (ok && unread <= 0) continue;
    if (!QFileInfo::exists(QString::fromStdString(FeedOf(node)))) continue;
    QModelIndex index = treeModel_->IndexOf(id);
    // setCurrentIndex emits no change when the index is already current, so the handler is then
    // called directly.
    if (TreeView1->currentIndex() == index)
      TreeView1Change(index);
    else
      TreeView1->setCurrentIndex(index);
    TreeView1->scrollTo(index);
    if (Closing) return false;
    TListViewFrame* target = ListFrameOfNode(id);
    if (target && target->SelectUnread(forward, true)) return true;
  }
  return false;
}

void TVuvEzedMainForm::ReadOn() {
  if (Closing) return;
  TExploreFrame* reader = ActiveReader();
  if (!reader || !reader->ShowsItemPage()) {
    NextUnread(true);
    return;
  }
  // The scroll result may arrive after the window is gone; the guarded pointer is null then.
  // Reading moves to the next unread item only when the page did not scroll.
  QPointer<TVuvEzedMainForm> self(this);
  reader->ScrollPageDown([self](bool scrolled) {
    if (self && !self->Closing && !scrolled) self->NextUnread(true);
  });
}

// Collects the node itself and everything under it in tree order, keeping only nodes with a feed
// path. Folders not yet read are loaded on the way; a failed load is reported and the walk goes on
// with what is there.
std::vector<quint64> TVuvEzedMainForm::ChannelsBelow(quint64 nodeId) const {
  ChannelTree* tree = treeModel_->Tree();
  std::vector<quint64> out;
  if (!tree->Exists(nodeId)) return out;
  if (tree->ChildCount(nodeId) > 0 && tree->HasPlaceholder(nodeId)) {
    std::string error;
    if (!tree->LoadSubtree(nodeId, &error)) TErrorReporter::Instance().Report(error);
  }
  NodeId end = tree->NextAfterSubtree(nodeId);
  for (NodeId id = nodeId; id != NoNode && id != end; id = tree->NextInTreeOrder(id)) {
    // Loading comes before the step to the next node, so the walk enters the children just loaded.
    if (tree->ChildCount(id) > 0 && tree->HasPlaceholder(id)) {
      std::string error;
      if (!tree->LoadSubtree(id, &error)) TErrorReporter::Instance().Report(error);
    }
    if (!FeedOf(tree->Node(id)).empty()) out.push_back(id);
  }
  return out;
}

void TVuvEzedMainForm::MarkChannelReadMenuClick() {
  if (Closing) return;
  NodeId id = SelectedNodeId();
  if (id == NoNode) return;
  MarkChannelsRead(ChannelsBelow(id));
}

void TVuvEzedMainForm::MarkAllReadMenuClick() {
  if (Closing) return;
  MarkChannelsRead(ChannelsBelow(treeModel_->Tree()->Root()));
}

// Counts the items in the file again instead of adjusting the old number, so the record, the
// stored attribute and an open list tab follow what was written.
void TVuvEzedMainForm::SetUnreadFromFile(quint64 nodeId, const std::string& feed) {
  ChannelTree* tree = treeModel_->Tree();
  const ChannelNode* node = tree->Node(nodeId);
  if (!node || !node->hasRecord) return;
  TREE_INFO_OPMLSTRUCT info = node->info;
  info.unreadinfo = std::to_string(CountItems(feed, true));
  if (info.allinfo.empty()) info.allinfo = std::to_string(CountItems(feed, false));
  tree->SetRecord(nodeId, info);
  if (Result<bool> saved = tree->SetAttrs(nodeId, {{"unreadinfo", info.unreadinfo}}); !saved.ok())
    TErrorReporter::Instance().Report(saved.reason());
  ReloadListTabOfNode(nodeId);
}

void TVuvEzedMainForm::MarkChannelsRead(const std::vector<quint64>& channels) {
  ChannelTree* tree = treeModel_->Tree();
  std::vector<MarkReadEntry> done;
  for (quint64 id : channels) {
    std::string feed = FeedOf(tree->Node(id));
    if (feed.empty() || !QFileInfo::exists(QString::fromStdString(feed))) continue;
    MarkReadEntry entry{id, feed, {}};
    std::string error;
    if (!MarkAllItemsRead(feed, &entry.titles, &error)) {
      TErrorReporter::Instance().Report(error);
      continue;
    }
    // Runs even when no title changed, which brings a stale count back in line with the file.
    SetUnreadFromFile(id, feed);
    if (!entry.titles.empty()) done.push_back(std::move(entry));
  }
  // Only a mark that changed something can be taken back; a mark of
  // channels that were read already leaves the previous undo in place.
  if (done.empty()) return;
  // Replaces the earlier entries, so undo reaches back one mark only.
  lastMarkRead_ = std::move(done);
  ReadingAction("UndoMarkReadMenu")->setEnabled(true);
}

bool TVuvEzedMainForm::CanUndoMarkRead() const { return !lastMarkRead_.empty(); }

void TVuvEzedMainForm::UndoMarkReadMenuClick() {
  if (Closing || lastMarkRead_.empty()) return;
  // Taken out before the work starts: a mark can be undone once, and an entry skipped or failed
  // below is not kept for another try.
  std::vector<MarkReadEntry> entries = std::move(lastMarkRead_);
  lastMarkRead_.clear();
  ReadingAction("UndoMarkReadMenu")->setEnabled(false);
  ChannelTree* tree = treeModel_->Tree();
  for (const MarkReadEntry& e : entries) {
    // A channel deleted or given another feed file since keeps what it has.
    if (FeedOf(tree->Node(e.node)) != e.feed) continue;
    std::string error;
    if (!MarkItemsUnread(e.feed, e.titles, &error)) {
      TErrorReporter::Instance().Report(error);
      continue;
    }
    SetUnreadFromFile(e.node, e.feed);
  }
}
