// Commands of the channel tree.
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
#include "app/update/UpdateGlue.h"
#include "app/window/MainForm.h"
#include "app/window/PelinorApp.h"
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

// In this code the pair's caption serves as the message body and its hint as the title of the box,
// so a text added to the language data has to keep that order.
TextPair Texts(const char* key, const char* caption, const char* hint) {
  return LookupTexts("ReadMain", key, caption, hint);
}
}  // namespace

void TVuvEzedMainForm::ShowInfoBox(const QString& title, const QString& text, bool warning) {
  // Not modal: the window keeps running (and a test keeps driving it).
  auto* box =
      new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information, title, text, QMessageBox::Ok, this);
  box->setObjectName("InfoBox");
  // The box frees itself when closed. Nothing here keeps a pointer to it, and one still open goes
  // with its parent window.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

// All waiting notices go into a single box, one paragraph each, so several damaged files don't
// stack several windows. With no notices no box appears.
void TVuvEzedMainForm::ShowBrokenFileNotices() {
  if (Closing) return;
  std::vector<BrokenFileNotice> notices = TakeBrokenFileNotices();
  if (notices.empty()) return;
  TextPair kept =
      Texts("BrokenFileMsg", "文件“%1”无法使用（%2），已另存为“%3”。程序使用该文件的默认内容。", "文件已损坏");
  TextPair left = Texts("UnusableFileMsg", "文件“%1”无法使用（%2）。程序使用该文件的默认内容。", "文件已损坏");
  QStringList lines;
  for (const BrokenFileNotice& n : notices) {
    // An empty keptAs means no copy was set aside, so the text with two places is used instead of
    // the one with three. Passing the values to a single arg() call fills the places in one pass,
    // so a path that itself contains "%1" is not substituted again.
    if (n.keptAs.empty())
      lines << Q(left.caption).arg(Q(n.path), Q(n.reason));
    else
      lines << Q(kept.caption).arg(Q(n.path), Q(n.reason), Q(n.keptAs));
  }
  auto* box = new QMessageBox(QMessageBox::Warning, Q(kept.hint), lines.join("\n\n"), QMessageBox::Ok, this);
  box->setObjectName("BrokenFileBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

// This question is modal and runs its own event loop, so the tree can change before it returns.
// Callers should look up node pointers afterwards. Escape counts as No, because that is the box's
// only button with a rejecting role.
bool TVuvEzedMainForm::AskYesNo(const QString& title, const QString& text) {
  return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No) != QMessageBox::No;
}

void TVuvEzedMainForm::NotAvailable(const char* command) {
  TextPair t = Texts("NotAvailable", "此功能暂不可用。", "Pelinor");
  ShowInfoBox(Q(t.hint), Q(t.caption) + "\n(" + QLatin1String(command) + ")");
}

// Call this once the view has its model: setting a model gives the view a new selection model, and
// connections to the former one would no longer report anything.
void TVuvEzedMainForm::ConnectTree() {
  connect(TreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { TreeView1Change(current); });
  connect(TreeView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (Closing) return;
    std::vector<NodeId> ids;
    for (auto id : TreeView1->SelectedIds()) ids.push_back(id);
    // The tree gets its own copy of the current node and the selected ids. MoveSelectedInto in
    // DropNodes takes no ids and depends on this selection.
    treeModel_->Tree()->SetSelection(TChannelTreeModel::IdOf(TreeView1->currentIndex()), ids);
  });
  connect(TreeView1, &QTreeView::expanded, this, &TVuvEzedMainForm::TreeView1Expanded);
  connect(treeModel_.get(), &TChannelTreeModel::RenameRequested, this,
          [this](NodeId id, const QString& text) { RenameNode(treeModel_->IndexOf(id), text); });
  connect(TreeView1, &TChannelTreeView::PopupRequested, this, [this](const QPoint& pos) {
    if (!Closing) TreePopupMenu->popup(pos);
  });
  connect(TreeView1, &TChannelTreeView::NodesDropped, this, &TVuvEzedMainForm::DropNodes);
}

// This follows the current index, not the set of selected rows. Callers compare the result with
// NoNode to learn that nothing is current.
quint64 TVuvEzedMainForm::SelectedNodeId() const { return TChannelTreeModel::IdOf(TreeView1->currentIndex()); }

void TVuvEzedMainForm::LoadChannelTree() {
  if (Closing) return;
  ChannelTree* tree = treeModel_->Tree();
  std::string error;
  // A list that is not XML (empty, cut short) is set aside for an empty one.
  if (!tree->LoadChannelTree(&error) &&
      !(RecoverBrokenXmlFile(ChannelFile, EmptyChannelList) && tree->LoadChannelTree(&error))) {
    TextPair t = Texts("ChannelFileError", "无法读取频道列表文件：", "频道列表");
    ShowInfoBox(Q(t.hint), Q(t.caption) + "\n" + Q(ChannelFile) + "\n\n" + Q(error), true);
  }
  QModelIndex root = treeModel_->IndexOf(tree->Root());
  if (root.isValid()) TreeView1->expand(root);
}

// Reacts to a new current node: a folder opens, a known failure goes to the status bar, and a
// channel gets its list tab. Setting the current index from code, as DropNodes and
// NewChannelDirMenuClick do, comes through here too.
void TVuvEzedMainForm::TreeView1Change(const QModelIndex& index) {
  if (Closing || !index.isValid()) return;
  ChannelTree* tree = treeModel_->Tree();
  NodeId id = TChannelTreeModel::IdOf(index);
  if (tree->ChildCount(id) > 0) TreeView1->expand(index);
  // The mark holds for one change only. It is cleared here so that a right click merely selects
  // the node for the menu, while the next ordinary selection opens the list again.
  if (TreeView1->RightClickSelecting) {
    TreeView1->RightClickSelecting = false;
    return;
  }
  ShowChannelFailure(id);
  const ChannelNode* node = tree->Node(id);
  // Folders have no xmlUrl and stop here, so a newly made folder can become current without
  // opening a list tab.
  if (!node || !node->hasRecord || node->info.xmlUrl.empty()) return;
  std::string feed = FeedsFolder() + node->info.lid + ".xml";
  // An account channel's lid names the server's feed: its stored feed comes with the account's sync.
  const bool accountChannel = node->info.type == AccountChannelType && !node->info.lid.empty();
  // A lid whose feed file is gone is replaced just like an empty one: with lid "A" and no A.xml,
  // the node gets a new GUID and feed is built again from it below.
  if (!accountChannel && (node->info.lid.empty() || !QFileInfo::exists(Q(feed)))) {
    // A channel without a stored feed gets a fresh file name.
    std::string lid = NewGuidString();
    Result<bool> set = tree->SetAttrs(id, {{"lid", lid}});
    if (!set.ok()) TErrorReporter::Instance().Report(set.reason());
    if (!set.ok() || !set.value()) {
      // The file does not keep it: the node has it for this run.
      TREE_INFO_OPMLSTRUCT record = node->info;
      record.lid = lid;
      tree->SetRecord(id, record);
    }
    feed = FeedsFolder() + lid + ".xml";
  }
  // OpenListTab takes the channel from SelectedNodeId, not from an argument. It can also run an
  // event loop while a channel downloads, so it stays the last step and node must not be used
  // after it.
  OpenListTab(TREE_KIND_CHANNEL, Q(feed));
}

// failureStatus_ remembers the line this method wrote. A node without a failure clears the status
// bar only while that same line is still showing, so a message set since then, such as a hovered
// link, stays.
void TVuvEzedMainForm::ShowChannelFailure(quint64 nodeId) {
  const ChannelNode* node = treeModel_->Tree()->Node(nodeId);
  QString line = node ? Q(ChannelFailureLine(node->failure)) : QString();
  if (!line.isEmpty()) {
    failureStatus_ = line;
    SetStatusMessage(line);
  } else if (!failureStatus_.isEmpty() && StatusMessage() == failureStatus_) {
    failureStatus_.clear();
    SetStatusMessage({});
  }
}

// Children of a folder are read when it is first opened. The placeholder marks a folder not read
// yet; without one there is nothing to load and the method returns at once. It also runs when code
// expands a node.
void TVuvEzedMainForm::TreeView1Expanded(const QModelIndex& index) {
  if (Closing) return;
  NodeId id = TChannelTreeModel::IdOf(index);
  ChannelTree* tree = treeModel_->Tree();
  const ChannelNode* node = tree->Node(id);
  if (!node || !node->hasRecord || !tree->HasPlaceholder(id)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string error;
  if (!tree->LoadSubtree(id, &error)) TErrorReporter::Instance().Report(error);
  QApplication::restoreOverrideCursor();
}

void TVuvEzedMainForm::RenameNode(const QModelIndex& index, const QString& newText) {
  if (Closing) return;
  ChannelTree* tree = treeModel_->Tree();
  NodeId id = TChannelTreeModel::IdOf(index);
  const ChannelNode* node = tree->Node(id);
  if (!node || !node->hasRecord) return;
  // An emptied editor doesn't erase the name: the node's present text is written again, to both
  // title and text.
  std::string name = newText.isEmpty() ? node->info.text : newText.toStdString();
  if (Result<bool> set = tree->SetAttrs(id, {{"title", name}, {"text", name}}); !set.ok())
    TErrorReporter::Instance().Report(set.reason());
}

void TVuvEzedMainForm::ReNameChannelMenuClick() {
  if (Closing) return;
  QModelIndex current = TreeView1->currentIndex();
  const ChannelNode* node = treeModel_->Tree()->Node(TChannelTreeModel::IdOf(current));
  if (!node || !node->hasRecord) return;
  TreeView1->setFocus();
  // Only the editor is opened here. The typed name comes back through the model's RenameRequested
  // signal and is stored by RenameNode.
  TreeView1->edit(current);
}

void TVuvEzedMainForm::NewChannelMenuClick() {
  if (Closing) return;
  if (!Handled(&TVuvEzedMainForm::NewChannelRequested)) {
    NotAvailable("NewChannelMenu");
    return;
  }
  NodeId parent = SelectedNodeId();
  // With nothing current, the new channel goes under the root.
  if (parent == NoNode) parent = treeModel_->Tree()->Root();
  emit NewChannelRequested(parent);
}

void TVuvEzedMainForm::NewChannelDirMenuClick() {
  if (Closing) return;
  ChannelTree* tree = treeModel_->Tree();
  NodeId parent = SelectedNodeId();
  if (parent == NoNode) parent = tree->Root();
  if (parent == NoNode) return;
  TREE_INFO_OPMLSTRUCT record;
  record.text = "New Channels";
  record.title = record.text;
  Result<NodeId> added = tree->AddOutlineChild(parent, record);
  if (!added) {
    TErrorReporter::Instance().Report(added.reason());
    return;
  }
  NodeId child = added.value();
  // A successful result can still carry NoNode. Then there is no row to select or edit.
  if (child == NoNode) return;
  QModelIndex index = treeModel_->IndexOf(child);
  // The parent is opened first so that the new row is visible when its name editor starts.
  TreeView1->expand(treeModel_->IndexOf(parent));
  TreeView1->setCurrentIndex(index);
  TreeView1->setFocus();
  TreeView1->edit(index);
}

// The order matters: the user confirms, the root and refused account nodes are turned away, the
// server unsubscribes where an account is involved, and only then do the local files and the node
// go.
void TVuvEzedMainForm::DelChannelMenuClick() {
  if (Closing) return;
  ChannelTree* tree = treeModel_->Tree();
  NodeId id = SelectedNodeId();
  if (id == NoNode) return;
  TextPair t =
      Texts("ConfirmDelete", "您确认要删除所选的频道吗？\n本操作将会删除已下载的该频道所对应的频道文件。", "警告");
  if (!AskYesNo(Q(t.hint), Q(t.caption))) return;
  // The node is looked up only after the question has been answered, since events ran while it was
  // open.
  const ChannelNode* node = tree->Node(id);
  if (!node || tree->Parent(id) == NoNode) return;  // the root stays
  if (QString refused = AccountDeleteRefusal(*tree, id); !refused.isEmpty()) {
    ShowInfoBox(Q(t.hint), refused, true);
    return;
  }
  AccountPlace place = AccountPlaceOf(*tree, id);
  if (place.feedId > 0) {
    // The server unsubscribes first; the channel stays here when it cannot.
    std::optional<AccountSettings> account = FindAccountSettings(place.accountKey);
    if (!account) {
      ShowInfoBox(Q(t.hint), Q(Tr("ReadMain", "AccountMissingMsg", "找不到这个在线账户的设置。")), true);
      return;
    }
    // The answer arrives after this method has returned, so the callback keeps a copy of the lid
    // rather than the node pointer or id, and finds the channel again by it.
    std::string lid = node->info.lid;
    UnsubscribeInBackground(this, *account, place.feedId, [this, lid, title = Q(t.hint)](const SyncStatus& status) {
      if (Closing) return;
      ChannelTree* tree = treeModel_->Tree();
      if (!status.Ok()) {
        ShowInfoBox(title,
                    Q(Tr("ReadMain", "UnsubscribeFailedMsg", "服务器没有退订这个频道，频道保留：")) + Q(status.Text()),
                    true);
        return;
      }
      NodeId gone = NoNode;
      // The search stops at the first node with this lid. If the channel has left the tree
      // meanwhile, gone stays NoNode and DeleteChannelNode has nothing to delete.
      for (NodeId n = tree->Root(); n != NoNode && gone == NoNode; n = tree->NextInTreeOrder(n)) {
        const ChannelNode* at = tree->Node(n);
        if (at && at->hasRecord && at->info.lid == lid) gone = n;
      }
      DeleteChannelNode(gone);
    });
    return;
  }
  DeleteChannelNode(id);
}

void TVuvEzedMainForm::DeleteChannelNode(quint64 id) {
  ChannelTree* tree = treeModel_->Tree();
  const ChannelNode* node = tree->Node(id);
  if (!node || tree->Parent(id) == NoNode) return;
  // The file names are built from the lid, so the files go before RemoveNode takes the node away.
  // With an empty lid the path would be just ".xml" in the feeds folder, hence the check.
  if (!node->info.lid.empty()) {
    QFile::remove(Q(FeedsFolder() + node->info.lid + ".xml"));
    const std::string icon = IconFolderPath + node->info.lid + ".ico";
    QFile::remove(Q(icon));
    ForgetNoIcon(icon);
  }
  if (Result<bool> removed = tree->RemoveNode(id); !removed.ok()) TErrorReporter::Instance().Report(removed.reason());
}

void TVuvEzedMainForm::FullExpandChannelMenuClick() {
  if (Closing) return;
  ChannelTree* tree = treeModel_->Tree();
  TreeView1->setUpdatesEnabled(false);
  std::string error;
  // Folders are read before expandAll, which can open only children that are already in the model.
  if (!tree->LoadAllFolders(&error)) TErrorReporter::Instance().Report(error);
  TreeView1->expandAll();
  tree->SetFullyLoaded(true);
  TreeView1->setUpdatesEnabled(true);
}

void TVuvEzedMainForm::FullCollapseChannelMenuClick() {
  if (!Closing) TreeView1->collapseAll();
}

void TVuvEzedMainForm::ChannelPropertyMenuClick() {
  if (Closing) return;
  NodeId id = SelectedNodeId();
  const ChannelNode* node = treeModel_->Tree()->Node(id);
  if (!node || !node->hasRecord || node->info.xmlUrl.empty()) return;
  if (!Handled(&TVuvEzedMainForm::PropertiesRequested)) {
    NotAvailable("ChannelPropertyMenu");
    return;
  }
  emit PropertiesRequested(id);
}

void TVuvEzedMainForm::ChannelSourcrMenuClick() {
  if (Closing) return;
  const ChannelNode* node = treeModel_->Tree()->Node(SelectedNodeId());
  if (!node || !node->hasRecord) return;
  // This shows the stored feed file, not the channel's address, and uses the reader tab in front.
  // With no reader tab nothing happens.
  if (TExploreFrame* reader = ActiveReader()) reader->Navigate(Q(FeedsFolder() + node->info.lid + ".xml"));
}

void TVuvEzedMainForm::ImportOPMLMenuClick() {
  if (Closing) return;
  updates_->SaveChannelList();  // the dialog reads and writes the file
  // A result of 1 has the tree read again from the file. The list was saved before the dialog, so
  // changes held only in memory are not lost by this reload.
  if (NubraLibrary::ShowImportOpmlForm() == 1) LoadChannelTree();
}

void TVuvEzedMainForm::ExportSelectedMenuClick(int scope) {
  if (Closing) return;
  NubraLibrary::ExportChannelToOPML(treeModel_->Tree(), scope);
}

void TVuvEzedMainForm::DropNodes(const QModelIndex& target) {
  if (Closing || !target.isValid()) return;
  ChannelTree* tree = treeModel_->Tree();
  NodeId to = TChannelTreeModel::IdOf(target);
  std::vector<std::uint64_t> selected = TreeView1->SelectedIds();
  // An online account's folders are the server's: nothing moves into, out of or within them.
  std::vector<std::uint64_t> moving = selected;
  // The current node is checked too, because a drop with at most one selected id moves the current
  // node. One refusal stops the whole drop before anything has moved. A node listed twice is
  // merely checked twice.
  moving.push_back(SelectedNodeId());
  for (NodeId node : moving) {
    if (QString refused = AccountMoveRefusal(*tree, node, to); !refused.isEmpty()) {
      ShowInfoBox(Q(Tr("ReadMain", "AccountNoticeTitle", "在线账户")), refused, true);
      return;
    }
  }
  if (selected.size() <= 1) {
    NodeId node = SelectedNodeId();
    const ChannelNode* n = tree->Node(node);
    // A node can't go into its own subtree, as that would cut the branch off from the rest of the
    // tree.
    if (!n || !n->hasRecord || tree->IsInSubtree(to, node)) return;
    // A target not read yet gets its stored children first, so the moved node joins them instead
    // of standing beside a placeholder.
    if (tree->HasPlaceholder(to)) tree->LoadSubtree(to);
    Result<bool> moved = tree->MoveNodeInto(node, to);
    if (!moved.ok()) {
      TErrorReporter::Instance().Report(moved.reason());
      return;
    }
    TreeView1->expand(treeModel_->IndexOf(to));
    return;
  }
  Result<bool> moved = tree->MoveSelectedInto(to);
  if (!moved.ok()) {
    TErrorReporter::Instance().Report(moved.reason());
  } else if (moved.value()) {
    TreeView1->expand(treeModel_->IndexOf(to));
    TreeView1->setCurrentIndex(treeModel_->IndexOf(to));
  }
}

void TVuvEzedMainForm::AdjustUnreadCount(const ITEM_NOTICE_STRUCT& record) {
  ChannelTree* tree = treeModel_->Tree();
  const ChannelNode* node = tree->Node(record.treeItemId);
  if (!node || !node->hasRecord) return;
  TREE_INFO_OPMLSTRUCT info = node->info;
  bool ok = false;
  int unread = Q(info.unreadinfo).toInt(&ok);
  if (!ok) unread = 0;
  // A title of "-" counts one item down, anything else one up. With "3" stored, "-" gives 2. Text
  // that is not a number counts as 0, so "-" gives -1, which is raised to 0 below.
  unread += record.title == "-" ? -1 : 1;
  if (unread < 0) unread = 0;
  info.unreadinfo = std::to_string(unread);
  if (info.allinfo.empty()) info.allinfo = "0";
  // The node's record takes the whole changed copy, but only unreadinfo goes on to SetAttrs. The
  // "0" filled in for an empty allinfo stays in the record alone.
  tree->SetRecord(record.treeItemId, info);
  if (Result<bool> set = tree->SetAttrs(record.treeItemId, {{"unreadinfo", info.unreadinfo}}); !set.ok())
    TErrorReporter::Instance().Report(set.reason());
}
