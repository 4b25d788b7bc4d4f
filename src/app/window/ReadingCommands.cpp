/*
 * Turns keys and menu entries into moves between unread items and into read marks on the stored
 * feed files. A move tries the active list first, then selects channels one after another in the
 * tree view and looks for an unread item in their lists. Marking changes each channel's feed file,
 * recounts its unread items from that file and remembers the changed titles; the undo hands those
 * titles back and recounts the same way.
 */
#include "app/window/ReadingCommands.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <algorithm>
#include <functional>

#include "app/lists/ListViewFram.h"
#include "app/reader/ExploreFram.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/tree/TreePane.h"
#include "app/window/MainForm.h"
#include "app/window/NamedAction.h"
#include "app/window/PelinorApp.h"
#include "app/window/TabArea.h"
#include "core/base/Paths.h"
#include "core/store/LocalFeedFile.h"
#include "core/xml/XmlFile.h"

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Empty for a null node or one without a record, address or lid, so callers use it both to find
// the file and to ask whether a node is a channel at all.
std::string FeedOf(const ChannelNode* node) {
  if (!node || !node->hasRecord || node->info.xmlUrl.empty() || node->info.lid.empty()) return {};
  return FeedsFolder() + node->info.lid + ".xml";
}
}  // namespace

TReadingCommands::TReadingCommands(TVuvEzedMainForm& form, const std::vector<QWidget*>& keyPanels) : form_(form) {
  struct Command {
    const char* name;
    const char* caption;
    QKeySequence keys;
    std::function<void()> run;
  };
  const Command commands[] = {
      {"NextUnreadAction", "下一条未读信息", QKeySequence(Qt::Key_N), [this] { NextUnread(true); }},
      {"PrevUnreadAction", "上一条未读信息", QKeySequence(Qt::SHIFT | Qt::Key_N), [this] { NextUnread(false); }},
      {"ReadOnAction", "继续阅读", QKeySequence(Qt::Key_Space), [this] { ReadOn(); }},
      {"MarkChannelReadMenu", "将所选频道标记为已读", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
       [this] { MarkChannelReadMenuClick(); }},
      {"MarkAllReadMenu", "将所有频道标记为已读", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R),
       [this] { MarkAllReadMenuClick(); }},
      {"UndoMarkReadMenu", "撤销标记为已读", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { UndoMarkReadMenuClick(); }},
  };
  for (const Command& c : commands) {
    QAction* a = MakeNamedAction(c.name, U(c.caption), &form_);
    a->setShortcut(c.keys);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    for (QWidget* panel : keyPanels) panel->addAction(a);
    // The connection keeps its own copy of run, so the local table may go when the constructor
    // ends.
    connect(a, &QAction::triggered, this, c.run);
  }
  // Stars the selected item of an online account (checked while it is starred).
  QAction* star = MakeNamedAction("StarItemAction", U("为本条信息加星标"), &form_);
  star->setCheckable(true);
  star->setEnabled(false);
  connect(star, &QAction::triggered, this, [this] {
    // Triggering a checkable action has already flipped its check mark, so when ToggleStarred did
    // nothing ShowStarState sets it back.
    TListViewFrame* list = form_.IsClosing() ? nullptr : form_.Tabs().ActiveList();
    if (!list || !list->ToggleStarred()) ShowStarState();
  });
  // Between the update entries and the "new" sub-menu, set off by separators.
  QMenu* treeMenu = form_.Tree().PopupMenu();
  // The entries go before the sixth one; with fewer than six, value() gives null and they are
  // appended at the end.
  QAction* first = treeMenu->actions().value(5);
  treeMenu->insertActions(first,
                          {Action("MarkChannelReadMenu"), Action("MarkAllReadMenu"), Action("UndoMarkReadMenu")});
  treeMenu->insertSeparator(first);
  Action("UndoMarkReadMenu")->setEnabled(false);
}

void TReadingCommands::ShowStarState() {
  QAction* star = Action("StarItemAction");
  if (!star) return;
  bool starred = false;
  TListViewFrame* list = form_.IsClosing() ? nullptr : form_.Tabs().ActiveList();
  star->setEnabled(list && list->SelectedCanStar(&starred));
  star->setChecked(starred);
}

QAction* TReadingCommands::Action(const char* name) const {
  return form_.findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

bool TReadingCommands::NextUnread(bool forward) {
  if (form_.IsClosing()) return false;
  TListViewFrame* list = form_.Tabs().ActiveList();
  if (list && !list->FeedFile.isEmpty() && list->SelectUnread(forward, false)) return true;
  ChannelTree* tree = form_.TreeModel()->Tree();
  // Channels in folders not yet loaded would be missed. The flag is set after a failed load too,
  // so the error is reported once and not at each key press.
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
  // An active list of the extended tree has no place among the channels, so the channel tree's
  // selection is the starting point then.
  NodeId from = list && list->TreeKind == TREE_KIND_CHANNEL && list->TreeItemId ? list->TreeItemId
                                                                                : form_.Tree().SelectedNodeId();
  auto at = std::find(channels.begin(), channels.end(), from);
  // A starting node that is no channel, such as a folder, begins just outside the list: with 4
  // channels, -1 leads forward to 0 and 4 leads back to 3.
  int start = at == channels.end() ? (forward ? -1 : n) : int(at - channels.begin());
  // Every channel once in tree order, wrapping around, ending with the one we came from.
  for (int step = 1; step <= n; ++step) {
    // C++ keeps the sign in %, hence the added n: with 4 channels, going back from 0 gives -1 % 4
    // = -1, then 3; going forward from 3 gives 0.
    int i = ((start + (forward ? step : -step)) % n + n) % n;
    NodeId id = channels[size_t(i)];
    const ChannelNode* node = tree->Node(id);
    bool ok = false;
    int unread = QString::fromStdString(node->info.unreadinfo).toInt(&ok);
    // Only a readable count of zero or less rules a channel out; with an empty or unreadable count
    // it is opened and its list decides.
    if (ok && unread <= 0) continue;
    if (!QFileInfo::exists(QString::fromStdString(FeedOf(node)))) continue;
    QModelIndex index = form_.TreeModel()->IndexOf(id);
    // Setting the current index again sends no change signal, so the handler is called directly
    // for the channel already selected.
    if (form_.TreeView()->currentIndex() == index)
      form_.Tree().TreeView1Change(index);
    else
      form_.TreeView()->setCurrentIndex(index);
    form_.TreeView()->scrollTo(index);
    // Opening a list can wait for a download in an event loop of its own, and the window may have
    // begun to close meanwhile.
    if (form_.IsClosing()) return false;
    TListViewFrame* target = form_.Tabs().ListFrameOfNode(id);
    if (target && target->SelectUnread(forward, true)) return true;
  }
  return false;
}

void TReadingCommands::ReadOn() {
  if (form_.IsClosing()) return;
  TExploreFrame* reader = form_.Tabs().ActiveReader();
  if (!reader || !reader->ShowsItemPage()) {
    NextUnread(true);
    return;
  }
  // The answer may come after this object is gone; the guarded pointer is null then and the
  // callback does nothing.
  QPointer<TReadingCommands> self(this);
  reader->ScrollPageDown([self](bool scrolled) {
    if (self && !self->form_.IsClosing() && !scrolled) self->NextUnread(true);
  });
}

std::vector<quint64> TReadingCommands::ChannelsBelow(quint64 nodeId) const {
  ChannelTree* tree = form_.TreeModel()->Tree();
  std::vector<quint64> out;
  if (!tree->Exists(nodeId)) return out;
  if (tree->ChildCount(nodeId) > 0 && tree->HasPlaceholder(nodeId)) {
    std::string error;
    if (!tree->LoadSubtree(nodeId, &error)) TErrorReporter::Instance().Report(error);
  }
  NodeId end = tree->NextAfterSubtree(nodeId);
  for (NodeId id = nodeId; id != NoNode && id != end; id = tree->NextInTreeOrder(id)) {
    // Nested folders are loaded when the walk reaches them, before the step to the next node, so
    // that step enters their children. A failed load is reported and the walk goes on with what is
    // there.
    if (tree->ChildCount(id) > 0 && tree->HasPlaceholder(id)) {
      std::string error;
      if (!tree->LoadSubtree(id, &error)) TErrorReporter::Instance().Report(error);
    }
    if (!FeedOf(tree->Node(id)).empty()) out.push_back(id);
  }
  return out;
}

void TReadingCommands::MarkChannelReadMenuClick() {
  if (form_.IsClosing()) return;
  NodeId id = form_.Tree().SelectedNodeId();
  if (id == NoNode) return;
  MarkChannelsRead(ChannelsBelow(id));
}

void TReadingCommands::MarkAllReadMenuClick() {
  if (form_.IsClosing()) return;
  MarkChannelsRead(ChannelsBelow(form_.TreeModel()->Tree()->Root()));
}

// Counts the file again rather than adding or subtracting, so marking and undoing both end with
// numbers that match it.
void TReadingCommands::SetUnreadFromFile(quint64 nodeId, const std::string& feed) {
  ChannelTree* tree = form_.TreeModel()->Tree();
  const ChannelNode* node = tree->Node(nodeId);
  if (!node || !node->hasRecord) return;
  TREE_INFO_OPMLSTRUCT info = node->info;
  info.unreadinfo = std::to_string(CountItems(feed, true));
  if (info.allinfo.empty()) info.allinfo = std::to_string(CountItems(feed, false));
  tree->SetRecord(nodeId, info);
  if (Result<bool> saved = tree->SetAttrs(nodeId, {{"unreadinfo", info.unreadinfo}}); !saved.ok())
    TErrorReporter::Instance().Report(saved.reason());
  form_.Tabs().ReloadListTabOfNode(nodeId);
}

void TReadingCommands::MarkChannelsRead(const std::vector<quint64>& channels) {
  ChannelTree* tree = form_.TreeModel()->Tree();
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
    SetUnreadFromFile(id, feed);
    if (!entry.titles.empty()) done.push_back(std::move(entry));
  }
  // Only a mark that changed something can be taken back; a mark of
  // channels that were read already leaves the previous undo in place.
  if (done.empty()) return;
  // Replaces the earlier mark: after marking channel A and then B, undo brings back B alone.
  lastMarkRead_ = std::move(done);
  Action("UndoMarkReadMenu")->setEnabled(true);
}

void TReadingCommands::UndoMarkReadMenuClick() {
  if (form_.IsClosing() || lastMarkRead_.empty()) return;
  std::vector<MarkReadEntry> entries = std::move(lastMarkRead_);
  // A moved-from vector has no promised content, and CanUndoMarkRead relies on an empty one.
  lastMarkRead_.clear();
  Action("UndoMarkReadMenu")->setEnabled(false);
  ChannelTree* tree = form_.TreeModel()->Tree();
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
