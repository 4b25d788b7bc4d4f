// The channel tree's commands: open, rename, add, delete, move, expand, import and export.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

#include "app/lists/ListViewFram.h"
#include "app/platform/NubraLibrary.h"
#include "app/reader/ExploreFram.h"
#include "app/tree/AccountCommands.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/tree/TreePane.h"
#include "app/update/UpdateGlue.h"
#include "app/window/MainForm.h"
#include "app/window/PelinorApp.h"
#include "app/window/StatusPanel.h"
#include "app/window/TabArea.h"
#include "core/base/Paths.h"
#include "core/base/Utils.h"
#include "core/channels/OpmlFile.h"
#include "core/desktop/StartupFiles.h"
#include "core/net/ConditionalGet.h"
#include "core/settings/Language.h"
#include "core/xml/BrokenFile.h"
#include "core/xml/XmlFile.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The boxes in these commands use the pair in one way: caption is the message and hint is the
// window title.
TextPair Texts(const char* key, const char* caption, const char* hint) {
  return LookupTexts("ReadMain", key, caption, hint);
}
}  // namespace

// Closing the box or pressing Esc counts as No, because No is the button Qt falls back on for Esc
// when the choice is Yes or No.
bool TTreePane::AskYesNo(const QString& title, const QString& text) {
  return QMessageBox::question(&form_, title, text, QMessageBox::Yes | QMessageBox::No) != QMessageBox::No;
}

void TTreePane::NotAvailable(const char* command) {
  TextPair t = Texts("NotAvailable", "此功能暂不可用。", "Pelinor");
  form_.ShowInfoBox(Q(t.hint), Q(t.caption) + "\n(" + QLatin1String(command) + ")");
}

// A failed load is tried once more, but only if RecoverBrokenXmlFile succeeds. The box appears
// when the recovery fails or the second load does, and error then holds the text of the last load
// that ran. The root is expanded in either case, if there is one.
void TTreePane::LoadChannelTree() {
  if (form_.IsClosing()) return;
  ChannelTree* tree = model_->Tree();
  std::string error;
  // A list that is not XML (empty, cut short) is set aside for an empty one.
  if (!tree->LoadChannelTree(&error) &&
      !(RecoverBrokenXmlFile(channelFile_, EmptyChannelList) && tree->LoadChannelTree(&error))) {
    TextPair t = Texts("ChannelFileError", "无法读取频道列表文件：", "频道列表");
    form_.ShowInfoBox(Q(t.hint), Q(t.caption) + "\n" + Q(channelFile_) + "\n\n" + Q(error), true);
  }
  QModelIndex root = model_->IndexOf(tree->Root());
  if (root.isValid()) view_->expand(root);
}

void TTreePane::TreeView1Change(const QModelIndex& index) {
  if (form_.IsClosing() || !index.isValid()) return;
  ChannelTree* tree = model_->Tree();
  NodeId id = TChannelTreeModel::IdOf(index);
  // Expanding can run TreeView1Expanded, which may load the folder's children into the tree. The
  // node pointer is fetched only after that.
  if (tree->ChildCount(id) > 0) view_->expand(index);
  // The flag is used up by the first change it covers: a right click moves the current node
  // without opening a list, and the next change acts normally again.
  if (view_->RightClickSelecting) {
    view_->RightClickSelecting = false;
    return;
  }
  ShowChannelFailure(id);
  const ChannelNode* node = tree->Node(id);
  // Folders stop here, since they have no feed address; only a channel goes on to open a list.
  if (!node || !node->hasRecord || node->info.xmlUrl.empty()) return;
  std::string feed = FeedsFolder() + node->info.lid + ".xml";
  // An account channel's lid names the server's feed: its stored feed comes with the account's sync.
  const bool accountChannel = node->info.type == AccountChannelType && !node->info.lid.empty();
  // An empty lid always enters this branch, because accountChannel requires a filled one, so the
  // bare ".xml" path built above is replaced before use. A lid "abc" whose abc.xml is absent is
  // replaced too, unless the channel belongs to an account.
  if (!accountChannel && (node->info.lid.empty() || !QFileInfo::exists(Q(feed)))) {
    // A channel without a stored feed gets a fresh file name.
    std::string lid = NewGuidString();
    Result<bool> set = tree->SetAttrs(id, {{"lid", lid}});
    if (!set.ok()) TErrorReporter::Instance().Report(set.reason());
    // Two results lead here: an error, reported above, and a plain false, which passes without a
    // report.
    if (!set.ok() || !set.value()) {
      // The file does not keep it: the node has it for this run.
      TREE_INFO_OPMLSTRUCT record = node->info;
      // Without this the node would keep its old lid, and selecting it again could produce yet
      // another file name.
      record.lid = lid;
      tree->SetRecord(id, record);
    }
    feed = FeedsFolder() + lid + ".xml";
  }
  // The file need not exist yet: a fresh lid has no feed stored under it, and an account channel
  // may still be waiting for its sync.
  form_.Tabs().OpenListTab(TREE_KIND_CHANNEL, Q(feed));
}

// An unknown id gives an empty line, the same as a node with nothing to show.
void TTreePane::ShowChannelFailure(quint64 nodeId) {
  const ChannelNode* node = model_->Tree()->Node(nodeId);
  QString line = node ? Q(ChannelFailureLine(node->failure)) : QString();
  form_.Status().ShowFailureLine(line);
}

void TTreePane::TreeView1Expanded(const QModelIndex& index) {
  if (form_.IsClosing()) return;
  NodeId id = TChannelTreeModel::IdOf(index);
  ChannelTree* tree = model_->Tree();
  const ChannelNode* node = tree->Node(id);
  // Children are read on first expansion. Once the placeholder is gone, later expansions return
  // here without touching the file.
  if (!node || !node->hasRecord || !tree->HasPlaceholder(id)) return;
  // Override cursors stack, so the restore below must be reached on each path; a return added in
  // between would leave the wait cursor on.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string error;
  if (!tree->LoadSubtree(id, &error)) TErrorReporter::Instance().Report(error);
  QApplication::restoreOverrideCursor();
}

void TTreePane::RenameNode(const QModelIndex& index, const QString& newText) {
  if (form_.IsClosing()) return;
  ChannelTree* tree = model_->Tree();
  NodeId id = TChannelTreeModel::IdOf(index);
  const ChannelNode* node = tree->Node(id);
  if (!node || !node->hasRecord) return;
  // An empty entry falls back to the present text, which is then written to both attributes. With
  // text "News" and title "Old", clearing the editor leaves both as "News".
  std::string name = newText.isEmpty() ? node->info.text : newText.toStdString();
  if (Result<bool> set = tree->SetAttrs(id, {{"title", name}, {"text", name}}); !set.ok())
    TErrorReporter::Instance().Report(set.reason());
}

void TTreePane::ReNameChannelMenuClick() {
  if (form_.IsClosing()) return;
  QModelIndex current = view_->currentIndex();
  const ChannelNode* node = model_->Tree()->Node(TChannelTreeModel::IdOf(current));
  if (!node || !node->hasRecord) return;
  view_->setFocus();
  // This only starts the in-place editor. The new name is stored by RenameNode, which the model's
  // RenameRequested signal calls.
  view_->edit(current);
}

void TTreePane::NewChannelMenuClick() {
  if (form_.IsClosing()) return;
  if (!form_.Handled(&TVuvEzedMainForm::NewChannelRequested)) {
    NotAvailable("NewChannelMenu");
    return;
  }
  // With no current node the channel goes under the root.
  NodeId parent = SelectedNodeId();
  if (parent == NoNode) parent = model_->Tree()->Root();
  emit form_.NewChannelRequested(parent);
}

void TTreePane::NewChannelDirMenuClick() {
  if (form_.IsClosing()) return;
  ChannelTree* tree = model_->Tree();
  NodeId parent = SelectedNodeId();
  if (parent == NoNode) parent = tree->Root();
  if (parent == NoNode) return;
  // The record has no xmlUrl, and that is what makes the new node a folder to the other commands.
  TREE_INFO_OPMLSTRUCT record;
  record.text = "New Channels";
  record.title = record.text;
  Result<NodeId> added = tree->AddOutlineChild(parent, record);
  if (!added) {
    TErrorReporter::Instance().Report(added.reason());
    return;
  }
  NodeId child = added.value();
  if (child == NoNode) return;
  QModelIndex index = model_->IndexOf(child);
  // The parent is opened first so that the new row is visible when its editor starts. Making the
  // row current runs TreeView1Change, which opens no list for a node without a feed address.
  view_->expand(model_->IndexOf(parent));
  view_->setCurrentIndex(index);
  view_->setFocus();
  view_->edit(index);
}

void TTreePane::DelChannelMenuClick() {
  if (form_.IsClosing()) return;
  ChannelTree* tree = model_->Tree();
  NodeId id = SelectedNodeId();
  if (id == NoNode) return;
  TextPair t =
      Texts("ConfirmDelete", "您确认要删除所选的频道吗？\n本操作将会删除已下载的该频道所对应的频道文件。", "警告");
  if (!AskYesNo(Q(t.hint), Q(t.caption))) return;
  // The node is looked up only after the question is answered, since the modal box runs an event
  // loop in which the tree can change.
  const ChannelNode* node = tree->Node(id);
  if (!node || tree->Parent(id) == NoNode) return;  // the root stays
  if (QString refused = AccountDeleteRefusal(*tree, id); !refused.isEmpty()) {
    form_.ShowInfoBox(Q(t.hint), refused, true);
    return;
  }
  AccountPlace place = AccountPlaceOf(*tree, id);
  if (place.feedId > 0) {
    // The server unsubscribes first; the channel stays here when it cannot.
    std::optional<AccountSettings> account = FindAccountSettings(place.accountKey);
    if (!account) {
      form_.ShowInfoBox(Q(t.hint), Q(Tr("ReadMain", "AccountMissingMsg", "找不到这个在线账户的设置。")), true);
      return;
    }
    // The lid is kept for the callback instead of the id or the node pointer, because the tree may
    // have been reloaded by the time the server answers.
    std::string lid = node->info.lid;
    UnsubscribeInBackground(&form_, *account, place.feedId, [this, lid, title = Q(t.hint)](const SyncStatus& status) {
      // The answer can arrive while the window is shutting down, so this check comes before the
      // tree is touched.
      if (form_.IsClosing()) return;
      ChannelTree* tree = model_->Tree();
      if (!status.Ok()) {
        form_.ShowInfoBox(
            title, Q(Tr("ReadMain", "UnsubscribeFailedMsg", "服务器没有退订这个频道，频道保留：")) + Q(status.Text()),
            true);
        return;
      }
      // Walks the tree in order and stops at the first node with this lid. If the channel has
      // vanished meanwhile, gone stays NoNode and DeleteChannelNode relies on its own node check.
      NodeId gone = NoNode;
      for (NodeId n = tree->Root(); n != NoNode && gone == NoNode; n = tree->NextInTreeOrder(n)) {
        const ChannelNode* at = tree->Node(n);
        if (at && at->hasRecord && at->info.lid == lid) gone = n;
      }
      DeleteChannelNode(gone);
    });
    // Nothing has been removed at this point; the local deletion waits for the callback.
    return;
  }
  DeleteChannelNode(id);
}

void TTreePane::DeleteChannelNode(quint64 id) {
  ChannelTree* tree = model_->Tree();
  const ChannelNode* node = tree->Node(id);
  if (!node || tree->Parent(id) == NoNode) return;
  // A node without a lid, such as a new folder, has no files of its own. The lid is read before
  // RemoveNode, after which the node pointer must not be used.
  if (!node->info.lid.empty()) {
    QFile::remove(Q(FeedsFolder() + node->info.lid + ".xml"));
    const std::string icon = iconFolder_ + node->info.lid + ".ico";
    QFile::remove(Q(icon));
    ForgetNoIcon(icon);
  }
  if (Result<bool> removed = tree->RemoveNode(id); !removed.ok()) TErrorReporter::Instance().Report(removed.reason());
}

void TTreePane::FullExpandChannelMenuClick() {
  if (form_.IsClosing()) return;
  ChannelTree* tree = model_->Tree();
  view_->setUpdatesEnabled(false);
  std::string error;
  // The folders are loaded before expandAll so that it opens real children instead of
  // placeholders. Painting stays off until both are done, which avoids redrawing the tree for each
  // step.
  if (!tree->LoadAllFolders(&error)) TErrorReporter::Instance().Report(error);
  view_->expandAll();
  tree->SetFullyLoaded(true);
  view_->setUpdatesEnabled(true);
}

void TTreePane::FullCollapseChannelMenuClick() {
  if (!form_.IsClosing()) view_->collapseAll();
}

void TTreePane::ChannelPropertyMenuClick() {
  if (form_.IsClosing()) return;
  NodeId id = SelectedNodeId();
  const ChannelNode* node = model_->Tree()->Node(id);
  if (!node || !node->hasRecord || node->info.xmlUrl.empty()) return;
  if (!form_.Handled(&TVuvEzedMainForm::PropertiesRequested)) {
    NotAvailable("ChannelPropertyMenu");
    return;
  }
  emit form_.PropertiesRequested(id);
}

void TTreePane::ChannelSourcrMenuClick() {
  if (form_.IsClosing()) return;
  const ChannelNode* node = model_->Tree()->Node(SelectedNodeId());
  if (!node || !node->hasRecord) return;
  // When the active tab has no reader the command does nothing.
  if (TExploreFrame* reader = form_.Tabs().ActiveReader()) reader->Navigate(Q(FeedsFolder() + node->info.lid + ".xml"));
}

void TTreePane::ImportOPMLMenuClick() {
  if (form_.IsClosing()) return;
  form_.Updates()->SaveChannelList();  // the dialog reads and writes the file
  // Only a result of 1 reloads the tree from the file. Saving beforehand matters here, as changes
  // still held in memory would otherwise be lost in that reload.
  if (NubraLibrary::ShowImportOpmlForm() == 1) LoadChannelTree();
}

void TTreePane::ExportSelectedMenuClick(int scope) {
  if (form_.IsClosing()) return;
  NubraLibrary::ExportChannelToOPML(model_->Tree(), scope);
}

void TTreePane::DropNodes(const QModelIndex& target) {
  if (form_.IsClosing() || !target.isValid()) return;
  ChannelTree* tree = model_->Tree();
  NodeId to = TChannelTreeModel::IdOf(target);
  std::vector<std::uint64_t> selected = view_->SelectedIds();
  // An online account's folders are the server's: nothing moves into, out of or within them.
  std::vector<std::uint64_t> moving = selected;
  // The current node is checked as well because the single move below uses it, whether or not it
  // is in the selection. A node listed twice is merely checked twice.
  moving.push_back(SelectedNodeId());
  for (NodeId node : moving) {
    if (QString refused = AccountMoveRefusal(*tree, node, to); !refused.isEmpty()) {
      form_.ShowInfoBox(Q(Tr("ReadMain", "AccountNoticeTitle", "在线账户")), refused, true);
      return;
    }
  }
  // With no node or one node selected, the current node is what moves.
  if (selected.size() <= 1) {
    NodeId node = SelectedNodeId();
    const ChannelNode* n = tree->Node(node);
    // A folder must not land inside its own subtree, which would cut the branch off from the root.
    if (!n || !n->hasRecord || tree->IsInSubtree(to, node)) return;
    // The target's stored children are loaded first, so the node joins them and not a placeholder.
    if (tree->HasPlaceholder(to)) tree->LoadSubtree(to);
    Result<bool> moved = tree->MoveNodeInto(node, to);
    if (!moved.ok()) {
      TErrorReporter::Instance().Report(moved.reason());
      return;
    }
    // The index is taken after the move, since rows may have shifted.
    view_->expand(model_->IndexOf(to));
    return;
  }
  // Only the target is passed; the nodes to move are the selection that ConnectView hands to the
  // tree through SetSelection. A false result without an error leaves the view as it is.
  Result<bool> moved = tree->MoveSelectedInto(to);
  if (!moved.ok()) {
    TErrorReporter::Instance().Report(moved.reason());
  } else if (moved.value()) {
    view_->expand(model_->IndexOf(to));
    view_->setCurrentIndex(model_->IndexOf(to));
  }
}

void TTreePane::AdjustUnreadCount(const ITEM_NOTICE_STRUCT& record) {
  ChannelTree* tree = model_->Tree();
  const ChannelNode* node = tree->Node(record.treeItemId);
  if (!node || !node->hasRecord) return;
  TREE_INFO_OPMLSTRUCT info = node->info;
  bool ok = false;
  // Text that is not a number counts as 0. From "5" a "-" gives 4; from an empty text a "-" gives
  // -1, which is raised to 0, and other titles give 1.
  int unread = Q(info.unreadinfo).toInt(&ok);
  if (!ok) unread = 0;
  unread += record.title == "-" ? -1 : 1;
  if (unread < 0) unread = 0;
  info.unreadinfo = std::to_string(unread);
  if (info.allinfo.empty()) info.allinfo = "0";
  // The record in memory is updated first, so the new count holds for this run even if writing the
  // attribute fails. The "0" filled in for allinfo stays in the record and is not passed to
  // SetAttrs.
  tree->SetRecord(record.treeItemId, info);
  if (Result<bool> set = tree->SetAttrs(record.treeItemId, {{"unreadinfo", info.unreadinfo}}); !set.ok())
    TErrorReporter::Instance().Report(set.reason());
}
