/*
 * Shows the outlines of the extended file as a tree of news bins and watches, and keeps names,
 * counts and positions of the nodes in step with that file. Loading rebuilds the whole model, so
 * item and record pointers die with it, while ids are remembered by key and stay valid for open
 * list tabs. A watch search runs on a single worker thread with its own copy of the record;
 * progress and result return as queued calls on this object's thread. While searching_ is set,
 * another search, and changing or deleting a watch, is refused.
 */
#include "app/tree/ExtendedTree.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTreeView>

#include "app/dialogs/DialogTexts.h"
#include "app/dialogs/ExtendedFrm.h"
#include "app/platform/DesktopNotifier.h"
#include "app/window/AppLog.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/OpmlFile.h"
#include "core/extended/NewsBin.h"
#include "core/extended/Watch.h"

namespace {
constexpr const char* MainSection = "ReadMain";
// The data stored under this role is the item's id; the record itself is reached through RecordOf.
constexpr int RecordRole = Qt::UserRole + 1;

// A node of the extended tree owns its record.
class ExtendedTreeItem : public QStandardItem {
 public:
  ExtendedTreeItem(const EXTENDED_TREE_INFO_STRUCT& r, quint64 i) : record(r), id(i) { setEditable(false); }
  EXTENDED_TREE_INFO_STRUCT record;
  quint64 id;
};

// Gives nullptr for a plain QStandardItem, so callers can test for a record without knowing the
// item's class.
ExtendedTreeItem* AsItem(QStandardItem* item) { return dynamic_cast<ExtendedTreeItem*>(item); }

// Counts are kept as text. " 12 " gives 12, while "" and "3x" give 0.
int ToInt(const std::string& text) {
  bool ok = false;
  int n = QString::fromStdString(text).trimmed().toInt(&ok);
  return ok ? n : 0;
}

}  // namespace

// Works with a menu passed in or builds its own. Only for its own menu does it set the context
// menu policy and connect ShowPopup; a menu passed in has to be opened by its owner.
TExtendedTree::TExtendedTree(QTreeView* view, ExtendedTreeHost host, QWidget* dialogParent, QMenu* popupMenu)
    : QObject(view), ExtendedTreeView(view), host_(std::move(host)), dialogParent_(dialogParent) {
  Model = new QStandardItemModel(this);
  ExtendedTreeView->setModel(Model);
  ExtendedTreeView->setHeaderHidden(true);
  ExtendedTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ExtendedTreePopupMenu = popupMenu;
  if (!ExtendedTreePopupMenu) {
    ExtendedTreePopupMenu = new QMenu(ExtendedTreeView);
    ExtendedTreePopupMenu->setObjectName("ExtendedTreePopupMenu");
    for (auto [name, text] :
         std::initializer_list<std::pair<const char*, const char*>>{{"NewStuffMenu", "新增剪报室"},
                                                                    {"DeleteNewsBinMenu", "删除剪报室"},
                                                                    {"", ""},
                                                                    {"AddWatchMenu", "新增监视室"},
                                                                    {"ReSearchWatchMenu", "重新检索监视室"},
                                                                    {"DelWatchMenu", "删除监视室"},
                                                                    {"WatchProtMenu", "监视属性"}}) {
      // An empty name in the table stands for a separator.
      if (!*name) {
        ExtendedTreePopupMenu->addSeparator();
        continue;
      }
      QAction* a = ExtendedTreePopupMenu->addAction(QString::fromUtf8(text));
      a->setObjectName(name);
    }
    ExtendedTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ExtendedTreeView, &QWidget::customContextMenuRequested, this, &TExtendedTree::ShowPopup);
  }
  // Makes sure each action pointer is set. findChild sees only actions that are children of the
  // menu, so the menu's action list is searched next for actions owned elsewhere. If both fail, an
  // action is created with its name as a temporary text, which ApplyLanguage replaces at the end
  // of the constructor.
  auto find = [this](QAction*& action, const char* name) {
    action = ExtendedTreePopupMenu->findChild<QAction*>(name);
    if (!action) {
      for (QAction* a : ExtendedTreePopupMenu->actions())
        if (a->objectName() == name) action = a;
    }
    if (!action) {
      action = ExtendedTreePopupMenu->addAction(QString::fromUtf8(name));
      action->setObjectName(name);
    }
  };
  find(NewStuffMenu, "NewStuffMenu");
  find(DeleteNewsBinMenu, "DeleteNewsBinMenu");
  find(AddWatchMenu, "AddWatchMenu");
  find(ReSearchWatchMenu, "ReSearchWatchMenu");
  find(DelWatchMenu, "DelWatchMenu");
  find(WatchProtMenu, "WatchProtMenu");
  NewStuffMenu->setData(0);
  AddWatchMenu->setData(1);
  connect(NewStuffMenu, &QAction::triggered, this, [this] { ExtendedMenuClick(0); });
  connect(AddWatchMenu, &QAction::triggered, this, [this] { ExtendedMenuClick(1); });
  connect(DeleteNewsBinMenu, &QAction::triggered, this, &TExtendedTree::DeleteNewsBinMenuClick);
  connect(ReSearchWatchMenu, &QAction::triggered, this, &TExtendedTree::ReSearchWatchMenuClick);
  connect(DelWatchMenu, &QAction::triggered, this, &TExtendedTree::DelWatchMenuClick);
  connect(WatchProtMenu, &QAction::triggered, this, &TExtendedTree::WatchProtMenuClick);
  // Runs on each opening, so the enabled entries fit the node that is current at that moment,
  // whichever way the menu was opened.
  connect(ExtendedTreePopupMenu, &QMenu::aboutToShow, this, [this] { UpdatePopupFor(CurrentItem()); });
  connect(ExtendedTreeView, &QAbstractItemView::clicked, this, [this] { ExtendedTreeViewClick(); });
  // A right-button press selects the node under the pointer.
  viewport_ = ExtendedTreeView->viewport();
  // Mouse presses on an item view arrive at its viewport, so the filter sits there and not on the
  // view.
  viewport_->installEventFilter(this);
  ApplyLanguage();
}

bool TExtendedTree::eventFilter(QObject* watched, QEvent* event) {
  // The type first: while the view is being destroyed its viewport still sends events.
  if (event->type() == QEvent::MouseButtonPress && watched == viewport_) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Only the current index is changed here. The event is passed on afterwards, so the view still
    // handles the press itself.
    if (mouse->button() == Qt::RightButton) {
      QModelIndex index = ExtendedTreeView->indexAt(mouse->position().toPoint());
      if (index.isValid()) ExtendedTreeView->setCurrentIndex(index);
    }
  }
  return QObject::eventFilter(watched, event);
}

QStandardItem* TExtendedTree::CurrentItem() const {
  QModelIndex index = ExtendedTreeView->currentIndex();
  return index.isValid() ? Model->itemFromIndex(index) : nullptr;
}

// Visits the items depth first, a parent before its children, until f returns true. That result is
// handed up through all levels and ends the whole walk, which is how the Find methods stop at the
// first match.
template <typename F>
void TExtendedTree::ForEachItem(F f) const {
  std::function<bool(QStandardItem*)> walk = [&](QStandardItem* parent) {
    for (int i = 0; i < parent->rowCount(); ++i) {
      QStandardItem* c = parent->child(i);
      if (!c) continue;
      if (f(c)) return true;
      if (walk(c)) return true;
    }
    return false;
  };
  walk(Model->invisibleRootItem());
}

// The worker uses this object, so it must have ended before the members go; destroying a thread
// that is still joinable would also terminate the program. stop_ makes the next progress call
// answer false, and join then waits for the search to return.
TExtendedTree::~TExtendedTree() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

void TExtendedTree::ApplyLanguage() {
  for (auto [action, text] :
       std::initializer_list<std::pair<QAction*, const char*>>{{NewStuffMenu, "新增剪报室"},
                                                               {DeleteNewsBinMenu, "删除剪报室"},
                                                               {AddWatchMenu, "新增监视室"},
                                                               {ReSearchWatchMenu, "重新检索监视室"},
                                                               {DelWatchMenu, "删除监视室"},
                                                               {WatchProtMenu, "监视属性"}}) {
    // The object name of an action is also the key of its text, so the two must be changed
    // together.
    DialogText t = LookupDialogText(MainSection, action->objectName().toStdString(), text);
    action->setText(t.caption);
    action->setToolTip(t.hint);
  }
}

// The pointer leads into the item itself and is valid only until that item is removed or the tree
// is loaded again. Null and items without a record give nullptr.
EXTENDED_TREE_INFO_STRUCT* TExtendedTree::RecordOf(QStandardItem* item) {
  ExtendedTreeItem* e = item ? AsItem(item) : nullptr;
  return e ? &e->record : nullptr;
}

quint64 TExtendedTree::IdOf(QStandardItem* item) {
  ExtendedTreeItem* e = item ? AsItem(item) : nullptr;
  return e ? e->id : 0;
}

// Reads all nodes before touching the model, so a file that cannot be read leaves the present tree
// as it is and gives false.
bool TExtendedTree::LoadExtendedTree() {
  EnsureExtendedFile(ExtendedFile);
  std::vector<ExtendedNode> nodes;
  std::string error;
  if (!LoadExtendedNodes(ExtendedFile, nodes, error)) {
    // The same error is shown once, however often loading is tried. A successful load clears
    // lastError_, so a later failure is announced again.
    if (error != lastError_) {
      lastError_ = error;
      TDesktopNotifier::Show(
          LookupDialogText(MainSection, "Extended_FileErrorMsg", "扩展功能文件格式不正确，无法读取：").caption + "\n" +
          QString::fromStdString(error));
    }
    return false;
  }
  lastError_.clear();
  ExtendedTreeView->setUpdatesEnabled(false);
  // Deletes all items. Callers that held an item or record must look it up again by name or id.
  Model->clear();
  for (const ExtendedNode& top : nodes) {
    QStandardItem* item = AddExtendedNode(nullptr, top);
    for (const ExtendedNode& child : top.children) AddExtendedNode(item, child);
  }
  ExtendedTreeView->expandAll();
  ExtendedTreeView->setUpdatesEnabled(true);
  if (Model->rowCount() > 0) ExtendedTreeView->setCurrentIndex(Model->index(0, 0));
  return true;
}

// Appends one item and gives it an id that survives reloading. The key joins type and text of the
// parent and of the node; the control characters between them keep pairs such as "ab" + "c" and
// "a" + "bc" apart. A renamed node has a new key and therefore a new id.
QStandardItem* TExtendedTree::AddExtendedNode(QStandardItem* parent, const ExtendedNode& node) {
  const EXTENDED_TREE_INFO_STRUCT* above = RecordOf(parent);
  std::string key = (above ? above->extendedtype + '\x1f' + above->text : std::string()) + '\x1e' +
                    node.record.extendedtype + '\x1f' + node.record.text;
  // try_emplace leaves a known key alone and yields its old id; nextId_ moves on only when the key
  // was new.
  auto [at, added] = idsByKey_.try_emplace(key, nextId_);
  if (added) ++nextId_;
  auto* item = new ExtendedTreeItem(node.record, at->second);
  item->setText(QString::fromStdString(node.caption));
  item->setData(QVariant::fromValue<quint64>(item->id), RecordRole);
  if (host_.Image) item->setIcon(host_.Image(node.image));
  (parent ? parent : Model->invisibleRootItem())->appendRow(item);
  return item;
}

// Compares with the stored text, not with the caption, which also carries the counts. An empty
// type matches nodes of every type.
QStandardItem* TExtendedTree::FindNodeByName(const QString& name, const std::string& type) const {
  QStandardItem* found = nullptr;
  const std::string wanted = name.toStdString();
  ForEachItem([&](QStandardItem* item) {
    const EXTENDED_TREE_INFO_STRUCT* r = RecordOf(item);
    if (!r || r->text != wanted || (!type.empty() && r->extendedtype != type)) return false;
    found = item;
    return true;
  });
  return found;
}

QStandardItem* TExtendedTree::FindNodeById(quint64 id) const {
  QStandardItem* found = nullptr;
  // The comma expression stores the item and yields true, which ends the walk.
  ForEachItem([&](QStandardItem* item) { return IdOf(item) == id ? (found = item, true) : false; });
  return found;
}

// The item must have a record, as r is used without a test.
void TExtendedTree::SetCaption(QStandardItem* item) {
  const EXTENDED_TREE_INFO_STRUCT* r = RecordOf(item);
  item->setText(QString::fromStdString(CountCaption(r->text, r->unreadinfo, r->allinfo)));
}

void TExtendedTree::ExtendedTreeViewClick() {
  QStandardItem* item = CurrentItem();
  const EXTENDED_TREE_INFO_STRUCT* r = RecordOf(item);
  // A node without a path has no list to open.
  if (!r || r->path.empty()) return;
  std::string file = ItemFileOf(*r);
  // A file broken while the program runs is set aside now, as at start.
  RecoverBrokenItemFile(*r);
  // Tested after the recovery, which may just have set the file aside.
  if (file.empty() || !FileExists(file)) return;
  if (host_.OpenListTab) host_.OpenListTab(QString::fromStdString(file), IdOf(item));
}

// Switches the four node commands off first and then enables those that fit, so a root node or a
// missing record leaves them disabled. The two entries for new nodes are not touched.
void TExtendedTree::UpdatePopupFor(QStandardItem* item) {
  for (QAction* a : {WatchProtMenu, DelWatchMenu, DeleteNewsBinMenu, ReSearchWatchMenu}) a->setEnabled(false);
  const EXTENDED_TREE_INFO_STRUCT* r = RecordOf(item);
  if (!r) return;
  if (r->extendedtype == WatchType && r->nodetype != RootNodeType) {
    for (QAction* a : {WatchProtMenu, DelWatchMenu, ReSearchWatchMenu}) a->setEnabled(true);
  } else if (r->extendedtype == StuffType && r->nodetype != RootNodeType) {
    DeleteNewsBinMenu->setEnabled(true);
  }
}

// A click beside the nodes keeps the current one, and the menu then applies to that. Without a
// current record no menu appears.
void TExtendedTree::ShowPopup(const QPoint& at) {
  QModelIndex index = ExtendedTreeView->indexAt(at);
  if (index.isValid()) ExtendedTreeView->setCurrentIndex(index);
  if (!RecordOf(CurrentItem())) return;
  ExtendedTreePopupMenu->popup(ExtendedTreeView->viewport()->mapToGlobal(at));
}

bool TExtendedTree::Ask(const char* key, const char* text) {
  return ShowDialogMessage(dialogParent_, MessageKind::Question, MainSection, key, text, "确认");
}

// The reason goes to the log only; the user sees a general message.
void TExtendedTree::FileError(const std::string& reason) {
  qCWarning(lcFiles).noquote() << QString::fromStdString(reason);
  ShowDialogMessage(dialogParent_, MessageKind::Error, "ExtendedFunForm", "ExtendedFileMsg",
                    "无法读写扩展功能文件 Extended.ext，请检查该文件。", "错误");
}

// Changes the unread count by one: "-" lowers it and any other delta raises it. "3" with "-"
// becomes "2", "0" with "-" stays "0", and an empty count raised becomes "1". The tree is updated
// first and keeps the new count even if writing the file fails.
void TExtendedTree::AdjustExtendedUnread(quint64 treeItemId, const std::string& delta) {
  QStandardItem* item = FindNodeById(treeItemId);
  EXTENDED_TREE_INFO_STRUCT* r = RecordOf(item);
  if (!r) return;
  std::string path = OutlinePathOf(*r);
  int unread = ToInt(r->unreadinfo) + (delta == "-" ? -1 : 1);
  if (unread < 0) unread = 0;
  r->unreadinfo = std::to_string(unread);
  // Filled in for the caption only; the write below stores just the unread count.
  if (r->allinfo.empty()) r->allinfo = "0";
  SetCaption(item);
  Result<bool> stored = SetOutlineAttrsAt(ExtendedFile, r->place, r->text, path, {{"unreadinfo", r->unreadinfo}});
  // The count lives on in the tree; the user hears of the file when it is loaded.
  if (!stored.ok()) qCWarning(lcFiles).noquote() << QString::fromStdString(stored.reason());
}

void TExtendedTree::AddItemToBin(const std::string& feedFile, const std::string& title, const std::string& binName) {
  QStandardItem* item = FindNodeByName(QString::fromStdString(binName), StuffType);
  EXTENDED_TREE_INFO_STRUCT* r = RecordOf(item);
  // The text becomes part of a file name below, so a name that fails the check ends the method
  // before a path is built from it.
  if (!r || CheckExtendedName(r->text) != ExtendedNameFault::None) return;
  std::string binFile = ExtendedFolder() + r->text + NewsBinExt;
  std::string error;
  BinCopyResult copied = CopyItemToBin(feedFile, title, binFile, binName, &error);
  if (copied == BinCopyResult::WriteFailed) {
    TDesktopNotifier::Show(LookupDialogText(MainSection, "Extended_BinWriteMsg", "无法把新闻加入剪报室：").caption +
                           "\n" + QString::fromStdString(error));
    return;
  }
  // Only a real copy changes the counts; with other results the bin and its caption stay as they
  // are.
  if (copied != BinCopyResult::Copied) return;
  // Works on a copy, so that the changed path does not reach the record in the tree. Only the two
  // counts are taken back.
  EXTENDED_TREE_INFO_STRUCT counted = *r;
  counted.path = r->text;  // the copy names the file by the name
  counted.extendedtype = StuffType;
  // A failure to store is reported, but the caption and an open list are still brought up to date.
  if (Result<> stored = StoreExtendedCounts(counted, ExtendedFile); !stored) FileError(stored.reason());
  r->unreadinfo = counted.unreadinfo;
  r->allinfo = counted.allinfo;
  SetCaption(item);
  if (host_.ReloadListTabOfNode) host_.ReloadListTabOfNode(IdOf(item));
}

// The tag is passed on as the form's mode: 0 from NewStuffMenu, 1 from AddWatchMenu. Unless the
// form ends with Tag 1, nothing is reloaded.
void TExtendedTree::ExtendedMenuClick(int tag) {
  TExtendedFunForm form(dialogParent_);
  form.ExtendedFile = ExtendedFile;
  form.mode = tag;
  form.exec();
  if (form.Tag != 1) return;
  LoadExtendedTree();
  if (tag != TExtendedFunForm::NewWatch) return;
  if (!Ask("Extended_SearchNowMsg", "现在就检索现有的新闻内容吗？")) return;
  // Looked up by name because the reload has just created all items anew.
  QStandardItem* node = FindNodeByName(form.ResultName, WatchType);
  if (RecordOf(node)) SearchWatch(node);
}

// Removes the item file, then the outline, then the list tab and the node. If the outline cannot
// be deleted, the method stops and the node stays in the tree.
void TExtendedTree::DeleteNewsBinMenuClick() {
  QStandardItem* item = CurrentItem();
  EXTENDED_TREE_INFO_STRUCT* r = RecordOf(item);
  if (!r) return;
  if (!Ask("Extended_DelNewsBinMsg", "要删除指定的剪报室吗？\n注意，这将删除相应的剪报数据。")) return;
  std::string file = ItemFileOf(*r);
  if (!file.empty()) RemoveFile(file);
  if (Result<bool> deleted = DeleteOutlineAt(ExtendedFile, r->place, r->text, BinOutlinePath(r->text)); !deleted.ok()) {
    FileError(deleted.reason());
    return;
  }
  // The tab is closed while the item still exists, since RemoveNode deletes it and its id can no
  // longer be read.
  if (host_.CloseListTabOfNode) host_.CloseListTabOfNode(IdOf(item));
  RemoveNode(item);
}

// Call this after the outline has left the file, because it adjusts the positions of the later
// siblings to match. If their places end in 3 and 4 and the one ending in 2 is removed, they
// become 2 and 3. Without this, later writes would look for those outlines one position too far
// down.
void TExtendedTree::RemoveNode(QStandardItem* item) {
  QStandardItem* parent = item->parent() ? item->parent() : Model->invisibleRootItem();
  const int row = item->row();
  // The outlines after the removed one moved up by one in the file.
  for (int i = row + 1; i < parent->rowCount(); ++i) {
    EXTENDED_TREE_INFO_STRUCT* r = RecordOf(parent->child(i));
    if (r && !r->place.empty()) --r->place.back();
  }
  parent->removeRow(row);
}

void TExtendedTree::DelWatchMenuClick() {
  QStandardItem* item = CurrentItem();
  EXTENDED_TREE_INFO_STRUCT* r = RecordOf(item);
  // A running search works with the same extended file, so no watch is deleted until it is done.
  if (!r || searching_) return;
  if (!Ask("Extended_DelWatchMsg", "要删除指定的监视室吗？\n注意，这将删除相应的监视数据。")) return;
  std::string file = ItemFileOf(*r);
  if (!file.empty()) RemoveFile(file);
  if (Result<bool> deleted = DeleteOutlineAt(ExtendedFile, r->place, r->text, WatchOutlinePath(r->text));
      !deleted.ok()) {
    FileError(deleted.reason());
    return;
  }
  if (host_.CloseListTabOfNode) host_.CloseListTabOfNode(IdOf(item));
  RemoveNode(item);
}

void TExtendedTree::WatchProtMenuClick() {
  QStandardItem* item = CurrentItem();
  EXTENDED_TREE_INFO_STRUCT* r = RecordOf(item);
  if (!r || searching_) return;
  // Noted before the form opens: the edit may change the watch, and the reload destroys the record
  // r points to.
  std::string oldFile = ItemFileOf(*r);
  TExtendedFunForm form(dialogParent_);
  form.ExtendedFile = ExtendedFile;
  form.mode = TExtendedFunForm::ChangeWatch;
  form.LoadWatch(*r);
  form.exec();
  if (form.Tag != 1) return;
  LoadExtendedTree();
  if (!Ask("Extended_ReSearchNowMsg", "现在就检索现有的新闻吗？\n注意，这将删除旧的检索数据。")) return;
  QStandardItem* node = FindNodeByName(form.ResultName, WatchType);
  if (!RecordOf(node)) return;
  // The old results go only once the user has agreed and the watch was found again. If the user
  // declines, they are kept.
  if (!oldFile.empty()) RemoveFile(oldFile);
  SearchWatch(node);
}

void TExtendedTree::ReSearchWatchMenuClick() {
  QStandardItem* item = CurrentItem();
  EXTENDED_TREE_INFO_STRUCT* r = RecordOf(item);
  if (!r || searching_) return;
  if (!Ask("Extended_ReSearchNowMsg", "现在就检索现有的新闻吗？\n注意，这将删除旧的检索数据。")) return;
  std::string file = ItemFileOf(*r);
  if (!file.empty()) RemoveFile(file);
  // Reset before SearchWatch copies the record, so the search starts counting from zero.
  r->allinfo = "0";
  r->unreadinfo = "0";
  // SearchDone receives this flag and then reloads a list tab that still shows the deleted
  // results.
  reloadAfterSearch_ = true;
  SearchWatch(item);
}

// Starts the search of one watch and returns at once. Calls for other node types, or during a
// search, do nothing.
void TExtendedTree::SearchWatch(QStandardItem* node) {
  EXTENDED_TREE_INFO_STRUCT* r = RecordOf(node);
  if (!r || searching_ || r->extendedtype != WatchType) return;
  searching_ = true;
  emit SearchStarted();
  if (host_.ShowBusyNotice)
    host_.ShowBusyNotice(LookupDialogText(MainSection, "SearchingKeyWordsMsg", "正在检索数据......").caption);
  QString prefix = LookupDialogText(MainSection, "SearchingMsg", "正在检索文件：").caption;
  // The worker gets copies of all it needs, because the tree may be reloaded and this record
  // deleted while it runs.
  EXTENDED_TREE_INFO_STRUCT record = *r;
  std::string extendedFile = ExtendedFile;
  // Assigning to a thread that is still joinable would terminate the program.
  if (worker_.joinable()) worker_.join();
  worker_ = std::thread([this, record, extendedFile, prefix]() mutable {
    ::SearchWatch(
        record,
        [this, prefix](const std::string& name) {
          QString text = prefix + QString::fromStdString(name);
          // The callback runs on the worker thread, while the status text belongs to the window,
          // so the call is queued to this object's thread.
          QMetaObject::invokeMethod(
              this,
              [this, text] {
                if (host_.SetStatusText) host_.SetStatusText(text);
              },
              Qt::QueuedConnection);
          // False asks the search to stop; that happens once the destructor has set stop_.
          return !stop_.load();
        },
        extendedFile);
    // Posted after all progress calls to the same object, so it also runs after them. The inner
    // function reads reloadAfterSearch_ on this object's thread, not on the worker.
    QMetaObject::invokeMethod(
        this, [this, record] { SearchDone(record, reloadAfterSearch_); }, Qt::QueuedConnection);
  });
}

void TExtendedTree::SearchDone(EXTENDED_TREE_INFO_STRUCT record, bool reload) {
  // The worker posts this call as its last step, so the wait is short.
  if (worker_.joinable()) worker_.join();
  // Cleared before SearchFinished is emitted, so a slot may start the next search.
  searching_ = false;
  reloadAfterSearch_ = false;
  if (host_.SetStatusText) host_.SetStatusText(QString());
  // Searched by name, as the tree may have been reloaded meanwhile. If the watch is gone its
  // counts are dropped, but the notice is still hidden and the signal sent.
  QStandardItem* node = FindNodeByName(QString::fromStdString(record.text), WatchType);
  if (EXTENDED_TREE_INFO_STRUCT* r = RecordOf(node)) {
    r->allinfo = record.allinfo;
    r->unreadinfo = record.unreadinfo;
    SetCaption(node);
    if (reload && host_.ReloadListTabOfNode) host_.ReloadListTabOfNode(IdOf(node));
  }
  if (host_.HideBusyNotice) host_.HideBusyNotice();
  emit SearchFinished();
}

// Takes over counts found elsewhere into the tree alone; the extended file is not written here.
// Text and path must both match, so a watch that was renamed in the meantime is passed over.
void TExtendedTree::ShowWatchCounts(const std::vector<EXTENDED_TREE_INFO_STRUCT>& watches) {
  for (const EXTENDED_TREE_INFO_STRUCT& done : watches) {
    ForEachItem([&](QStandardItem* item) {
      EXTENDED_TREE_INFO_STRUCT* r = RecordOf(item);
      if (!r || r->extendedtype != WatchType || r->text != done.text || r->path != done.path) return false;
      // An open list is reloaded only when items came in (a reload loses its selection).
      bool grew = r->allinfo != done.allinfo;
      // Overwrites the old total, so the comparison above has to come first. With 10 before and 12
      // now the list is reloaded; if only the unread count differs, just the caption changes.
      r->allinfo = done.allinfo;
      r->unreadinfo = done.unreadinfo;
      SetCaption(item);
      if (grew && host_.ReloadListTabOfNode) host_.ReloadListTabOfNode(IdOf(item));
      return true;
    });
  }
}
