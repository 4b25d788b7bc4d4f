#include "app/window/ProgramWiring.h"

#include <QPointer>
#include <QTreeView>

#include "app/dialogs/AboutFram.h"
#include "app/dialogs/DialogTexts.h"
#include "app/dialogs/NewChannelFrm.h"
#include "app/dialogs/PropertyFram.h"
#include "app/lists/ItemNotice.h"
#include "app/lists/ListViewFram.h"
#include "app/reader/ExploreFram.h"
#include "app/reader/ReaderMenuEntries.h"
#include "app/tree/AccountCommands.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/tree/ExtendedTree.h"
#include "app/tree/TreePane.h"
#include "app/update/UpdateGlue.h"
#include "app/window/AppImages.h"
#include "app/window/MainForm.h"
#include "app/window/PageControl.h"
#include "app/window/StatusPanel.h"
#include "app/window/TabArea.h"
#include "core/base/Paths.h"
#include "core/desktop/HandoffFile.h"
#include "core/update/UpdateScheduler.h"

namespace {
// Opens the properties of a channel node; OK writes the file and the node.
bool ShowChannelProperties(TVuvEzedMainForm* form, quint64 nodeId) {
  ChannelTree* tree = form->TreeModel()->Tree();
  const ChannelNode* node = tree->Node(nodeId);
  if (!node || !node->hasRecord) return false;
  TPropertyForm dialog(form);
  dialog.ShowChannel(node->info);
  // OK changes the node as it is then, through its own outline: whatever a
  // download stored meanwhile (counts, validators, times, lid) is kept.
  dialog.WriteChannel = [tree, nodeId](const OutlineAttrList& attrs) {
    if (!tree->Exists(nodeId)) return false;
    Result<bool> set = tree->SetAttrs(nodeId, attrs);
    return set.ok() && set.value();
  };
  dialog.ShowLastFailure(node->failure);
  dialog.exec();
  return dialog.Tag == 1;
}

// The wizard in an online account's folder: the account's server subscribes,
// and the channel goes into the folder of its category.
bool ShowAccountWizard(TVuvEzedMainForm* form, const AccountPlace& place, const std::string& link) {
  ChannelTree* tree = form->TreeModel()->Tree();
  std::optional<AccountSettings> account = FindAccountSettings(place.accountKey);
  if (!account) {
    ShowDialogMessage(form, MessageKind::Error, "ReadMain", "AccountMissingMsg", "找不到这个在线账户的设置。",
                      "Pelinor");
    return false;
  }
  NodeId folder = place.folder;
  return ShowAccountChannelWizard(form, QString::fromStdString(link), *account, place.categoryId,
                                  tree->NodePath(folder),
                                  [form, tree, folder](const std::vector<std::pair<std::string, std::string>>& attrs) {
                                    TREE_INFO_OPMLSTRUCT record;
                                    for (const auto& [name, value] : attrs) SetRecordAttr(record, name, value);
                                    if (!tree->Exists(folder)) return false;
                                    if (tree->HasPlaceholder(folder)) tree->LoadSubtree(folder);
                                    // A feed the account already has keeps its one outline.
                                    NodeId added = NoNode;
                                    for (NodeId n = tree->NextInTreeOrder(folder);
                                         n != NoNode && tree->IsInSubtree(n, folder); n = tree->NextInTreeOrder(n)) {
                                      const ChannelNode* node = tree->Node(n);
                                      if (node && node->hasRecord && node->info.lid == record.lid) added = n;
                                    }
                                    if (added == NoNode) added = tree->AddOutlineChild(folder, record).value_or(NoNode);
                                    if (added == NoNode) return false;
                                    form->TreeView()->expand(form->TreeModel()->IndexOf(folder));
                                    form->TreeView()->setCurrentIndex(form->TreeModel()->IndexOf(added));
                                    return true;
                                  });
}

// The new-channel wizard adding below parent (the root when it is gone).
bool ShowChannelWizard(TVuvEzedMainForm* form, quint64 parent, const std::string& link,
                       const QString& title = QString()) {
  ChannelTree* tree = form->TreeModel()->Tree();
  if (AccountPlace place = AccountPlaceOf(*tree, parent); place.Inside()) return ShowAccountWizard(form, place, link);
  return ShowNewChannelWizard(
      form, QString::fromStdString(link), tree->NodePath(parent),
      [form, tree, parent](const std::vector<std::pair<std::string, std::string>>& attrs) {
        TREE_INFO_OPMLSTRUCT record;
        for (const auto& [name, value] : attrs) SetRecordAttr(record, name, value);
        NodeId at = tree->Exists(parent) ? parent : tree->Root();
        NodeId added = tree->AddOutlineChild(at, record).value_or(NoNode);
        if (added == NoNode) return false;
        QModelIndex index = form->TreeModel()->IndexOf(added);
        form->TreeView()->expand(form->TreeModel()->IndexOf(at));
        form->TreeView()->setCurrentIndex(index);
        return true;
      },
      title);
}

// A page or link handed over (by a web browser through the hand-off file, or
// from a reader's context menu) opens the wizard with its address.
void TakeHandedOver(TVuvEzedMainForm* form, const HandoffRecord& record, bool useTitle) {
  if (form->IsClosing()) return;
  form->ActivateFromOutside();
  // Only web addresses become channels (a file: or javascript: address is refused).
  if (!HandoffAddressAllowed(record.url)) {
    ShowDialogMessage(form, MessageKind::Error, "ReadMain", "HandoffRefused",
                      "只能订阅 http 或 https 开头的网址，已拒绝交来的地址。", "Pelinor");
    return;
  }
  const QString address = QString::fromStdString(FeedLinkToHttp(record.url));
  // One wizard at a time: an open one takes the new address and comes to the front.
  if (TNewChannelForm* open = TNewChannelForm::OpenWizard()) {
    open->TakeAddress(address);
    return;
  }
  // The channel goes below the folder selected in the channel tree.
  NodeId parent = TChannelTreeModel::IdOf(form->TreeView()->currentIndex());
  QString title = useTitle ? QString::fromStdString(record.title).trimmed() : QString();
  if (title == address) title.clear();
  ShowChannelWizard(form, parent, address.toStdString(), title);
}

// The reader's context-menu entries the options switch on; the menu reads the
// options' entry file each time it opens, so a change shows at the next menu.
void WireReaderMenuEntries(TVuvEzedMainForm* form) {
  QPointer<TVuvEzedMainForm> window(form);
  ReaderMenuEntries::Install({[window](const HandoffRecord& record) {
                                // Queued: the wizard is modal and must not run inside the menu's signal.
                                QMetaObject::invokeMethod(
                                    window,
                                    [window, record] {
                                      if (window) TakeHandedOver(window, record, true);
                                    },
                                    Qt::QueuedConnection);
                              },
                              [window](const QUrl& url) -> TExploreFrame* {
                                if (!window || window->IsClosing()) return nullptr;
                                TExploreFrame* tab = window->Tabs().OpenReaderTab(url.isLocalFile() ? url.toLocalFile()
                                                                                                    : url.toString());
                                if (tab) window->Tabs().ReaderPages()->setCurrentWidget(tab);
                                return tab;
                              },
                              [window](TExploreFrame* frame) {
                                if (!window || !frame) return;
                                int index = window->Tabs().ReaderPages()->indexOf(frame);
                                if (index < 0) return;
                                window->Tabs().ReaderPages()->removeTab(index);
                                // Called from the frame's own signal: it goes when that has returned.
                                frame->deleteLater();
                              }});
}

// Picture of the extended tree by its image index (8 news bin, 9 watch, else the program's).
QIcon ExtendedImage(int index) {
  return AppImages::ChannelImage(index == 8   ? AppImages::PicNewsBin
                                 : index == 9 ? AppImages::PicWatch
                                              : AppImages::PicApp);
}

void WireExtendedTree(TVuvEzedMainForm* form) {
  ExtendedTreeHost host;
  host.OpenListTab = [form](const QString& file, quint64 nodeId) {
    form->Tabs().OpenListTab(TREE_KIND_EXTENDED, file, nodeId);
  };
  host.ReloadListTabOfNode = [form](quint64 nodeId) {
    for (TListViewFrame* f : form->Tabs().ListFrames())
      if (f->TreeKind == TREE_KIND_EXTENDED && f->TreeItemId == nodeId && !f->FeedFile.isEmpty()) f->Reload();
  };
  host.CloseListTabOfNode = [form](quint64 nodeId) {
    for (TListViewFrame* f : form->Tabs().ListFrames())
      if (f->TreeKind == TREE_KIND_EXTENDED && f->TreeItemId == nodeId) {
        form->Tabs().ListPages()->removeTab(form->Tabs().ListPages()->indexOf(f));
        delete f;
      }
    form->Tabs().EnsureListTab();
  };
  host.ShowBusyNotice = [form](const QString& text) { form->ShowBusyNotice(text, false); };
  host.HideBusyNotice = [form] { form->HideBusyNotice(); };
  host.SetStatusText = [form](const QString& text) { form->Status().SetMessage(text); };
  host.Image = ExtendedImage;
  auto* tree = new TExtendedTree(form->Tree().ExtendedView(), std::move(host), form, form->Tree().ExtendedMenu());
  tree->setObjectName("ExtendedTreeOwner");
  tree->LoadExtendedTree();

  QObject::connect(form, &TVuvEzedMainForm::AddItemToBinRequested, tree,
                   [tree](const ITEM_NOTICE_STRUCT& r) { tree->AddItemToBin(r.feedPath, r.title, r.extra); });
  QObject::connect(form, &TVuvEzedMainForm::ExtendedUnreadChanged, tree,
                   [tree](const ITEM_NOTICE_STRUCT& r) { tree->AdjustExtendedUnread(r.treeItemId, r.title); });
  QObject::connect(form, &TVuvEzedMainForm::LanguageSwitched, tree, [tree] {
    tree->ApplyLanguage();
    tree->LoadExtendedTree();
  });
  // A download that replaced a channel's feed is searched by every watch.
  // The update's watch stage (in the scheduler) searches every changed feed;
  // the tree shows the counts. A search of one watch over every feed writes
  // the same files, so the stage waits while it runs.
  TUpdateGlue* updates = form->Updates();
  QObject::connect(updates, &TUpdateGlue::WatchesChanged, tree, &TExtendedTree::ShowWatchCounts);
  QObject::connect(tree, &TExtendedTree::SearchStarted, updates,
                   [updates] { updates->Scheduler().HoldWatchStage(true); });
  QObject::connect(tree, &TExtendedTree::SearchFinished, updates,
                   [updates] { updates->Scheduler().HoldWatchStage(false); });
}
}  // namespace

void WireProgramDialogs(TVuvEzedMainForm* form) {
  QObject::connect(form, &TVuvEzedMainForm::NewChannelRequested, form,
                   [form](quint64 parent) { ShowChannelWizard(form, parent, std::string()); });
  QObject::connect(form, &TVuvEzedMainForm::AboutRequested, form, [form] { ShowAboutBox(form); });
  QObject::connect(form, &TVuvEzedMainForm::PropertiesRequested, form,
                   [form](quint64 nodeId) { ShowChannelProperties(form, nodeId); });
  WireExtendedTree(form);
  WireReaderMenuEntries(form);
  // A page or link handed over from a web browser opens the wizard with its address;
  // both are treated alike and the page title is not used.
  QObject::connect(form, &TVuvEzedMainForm::HandoffFileReady, form, [form] {
    if (form->IsClosing()) return;
    HandoffRecord record;
    if (!ReadHandoffFile(record)) return;
    TakeHandedOver(form, record, false);
  });
}
