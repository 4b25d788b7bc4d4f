/*
 * Presents the channel tree to Qt's views as a one-column model whose only top-level row is the
 * tree's root. An index carries the node's id, so calls go from index to id to tree and no node is
 * copied here. As the tree's observer the model turns each Begin and End pair into the matching Qt
 * calls. NodeChanged signals at once or, while defer_ is set, gathers ids in pending_ until
 * FlushChanges signals them in ranges. The tree must outlive the model, whose destructor still
 * calls it.
 */
#include "app/tree/ChannelTreeModel.h"

#include <algorithm>
#include <vector>

#include "app/window/AppImages.h"

TChannelTreeModel::TChannelTreeModel(ChannelTree* tree, QObject* parent) : QAbstractItemModel(parent), tree_(tree) {
  tree_->AddObserver(this);
}

TChannelTreeModel::~TChannelTreeModel() { tree_->RemoveObserver(this); }

QModelIndex TChannelTreeModel::IndexOf(NodeId id) const {
  // A removed node gives an invalid index, which Qt reads as the level above the top row.
  if (id == NoNode || !tree_->Exists(id)) return {};
  return createIndex(tree_->RowOf(id), 0, quintptr(id));
}

QModelIndex TChannelTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) {
    if (row != 0 || tree_->Root() == NoNode) return {};
    return createIndex(0, 0, quintptr(tree_->Root()));
  }
  NodeId child = tree_->ChildAt(IdOf(parent), row);
  return child == NoNode ? QModelIndex() : createIndex(row, 0, quintptr(child));
}

QModelIndex TChannelTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  return IndexOf(tree_->Parent(IdOf(child)));
}

int TChannelTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return tree_->Root() == NoNode ? 0 : 1;
  if (parent.column() != 0) return 0;
  return tree_->ChildCount(IdOf(parent));
}

int TChannelTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool TChannelTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

int TChannelTreeModel::PictureOf(NodeId id) const {
  const ChannelNode* n = tree_->Node(id);
  if (!n) return AppImages::PicBlank;
  switch (n->state) {
    case NodeState::Root:
      return AppImages::PicApp;
    case NodeState::Folder:
      return AppImages::PicFolder;
    case NodeState::Leaf:
      return AppImages::PicChannel;
    case NodeState::OwnIcon:
      // No built-in picture fits this state; IconOf deals with it before it comes to PictureOf.
      return -1;
    case NodeState::Updating:
      return AppImages::PicDownloading;
    case NodeState::Failed:
      return AppImages::PicFailed;
    case NodeState::Placeholder:
      return AppImages::PicBlank;
  }
  return AppImages::PicChannel;
}

QIcon TChannelTreeModel::IconOf(NodeId id) const {
  const ChannelNode* n = tree_->Node(id);
  if (!n) return AppImages::ChannelImage(AppImages::PicBlank);
  if (n->state == NodeState::OwnIcon) {
    QString path = QString::fromStdString(n->iconFile);
    // Icons are kept by file path, so nodes sharing a file load it once. The fallback for an
    // unusable file is kept too, and the file is not tried again until a reset clears the cache.
    auto it = iconCache_.find(path);
    if (it == iconCache_.end()) {
      QIcon icon(path);
      // An icon made from a missing file need not be null, so it is judged by what it can draw.
      // The pixmap test spares icons that list no sizes yet still render.
      if (icon.availableSizes().isEmpty() && icon.pixmap(16, 16).isNull())
        icon = AppImages::ChannelImage(AppImages::PicChannel);
      it = iconCache_.insert(path, icon);
    }
    return *it;
  }
  return AppImages::ChannelImage(PictureOf(id));
}

QVariant TChannelTreeModel::data(const QModelIndex& index, int role) const {
  NodeId id = IdOf(index);
  const ChannelNode* n = tree_->Node(id);
  if (!n) return {};
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(tree_->Caption(id));
    case Qt::EditRole:
      return QString::fromStdString(n->hasRecord ? n->info.text : tree_->Caption(id));
    case Qt::DecorationRole:
      return n->placeholder ? QVariant() : QVariant(IconOf(id));
    case Qt::ToolTipRole:
      if (n->hasRecord && !n->info.xmlUrl.empty()) {
        QString tip = QString::fromStdString(n->info.title.empty() ? n->info.text : n->info.title) + "\n" +
                      QString::fromStdString(n->info.xmlUrl);
        // Why the last update failed: the grey picture alone says nothing.
        if (n->failure.Failed()) tip += "\n" + QString::fromStdString(ChannelFailureLine(n->failure));
        return tip;
      }
      return {};
    default:
      return {};
  }
}

bool TChannelTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole) return false;
  NodeId id = IdOf(index);
  const ChannelNode* n = tree_->Node(id);
  if (!n || !n->hasRecord) return false;
  // Nothing is written here: the signal's receiver has to rename, and the new text shows once the
  // tree reports the change.
  emit RenameRequested(id, value.toString());
  return true;
}

Qt::ItemFlags TChannelTreeModel::flags(const QModelIndex& index) const {
  const ChannelNode* n = tree_->Node(IdOf(index));
  if (!n) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
  // A node without a record can take drops but can be neither dragged nor renamed.
  if (n->hasRecord) f |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
  return f;
}

void TChannelTreeModel::BeginReset() {
  // Makes the icon files be read afresh after a reset.
  iconCache_.clear();
  beginResetModel();
}
void TChannelTreeModel::EndReset() {
  // A reset shows every node afresh.
  pending_.clear();
  endResetModel();
}

void TChannelTreeModel::BeginInsert(NodeId parent, int first, int last) {
  beginInsertRows(IndexOf(parent), first, last);
}
void TChannelTreeModel::EndInsert() { endInsertRows(); }

void TChannelTreeModel::BeginRemove(NodeId parent, int first, int last) {
  // Has to run while the rows are still in the tree, as Qt requires.
  beginRemoveRows(IndexOf(parent), first, last);
}
void TChannelTreeModel::EndRemove() { endRemoveRows(); }

void TChannelTreeModel::BeginMove(NodeId srcParent, int srcRow, NodeId dstParent, int dstRow) {
  // Qt counts dstRow before the row is taken out: moving row 1 behind row 3 of the same parent
  // needs 4, while 1 or 2 would change nothing and is refused. A refused move becomes a reset, and
  // moveOk_ tells EndMove which of the two to close.
  moveOk_ = beginMoveRows(IndexOf(srcParent), srcRow, srcRow, IndexOf(dstParent), dstRow);
  if (!moveOk_) beginResetModel();
}
void TChannelTreeModel::EndMove() {
  if (moveOk_)
    endMoveRows();
  else
    endResetModel();
}

void TChannelTreeModel::NodeChanged(NodeId node) {
  if (defer_) {
    pending_.insert(node);
    return;
  }
  // The signal below also covers a change still waiting from a deferred phase.
  pending_.remove(node);
  QModelIndex i = IndexOf(node);
  if (i.isValid()) emit dataChanged(i, i);
}

int TChannelTreeModel::FlushChanges() {
  if (pending_.isEmpty()) return 0;
  QSet<NodeId> pending;
  // Emptied before any signal goes out, so a change deferred by a slot during the flush waits for
  // the next one instead of getting lost.
  pending.swap(pending_);
  // The changed rows are found by one walk over the children of each parent
  // concerned (a row number alone costs a walk over the siblings). Nodes
  // removed since they changed are gone from the tree and skipped.
  QSet<NodeId> parents;
  bool root = false;
  for (NodeId id : std::as_const(pending)) {
    if (!tree_->Exists(id)) continue;
    if (id == tree_->Root())
      root = true;
    else
      parents.insert(tree_->Parent(id));
  }
  int emitted = 0;
  // The root is no child of another node, so the walk below would miss it.
  if (root) {
    QModelIndex r = index(0, 0);
    emit dataChanged(r, r);
    ++emitted;
  }
  std::vector<NodeId> ordered(parents.begin(), parents.end());
  // A QSet has no fixed order; sorting by id makes the order of the signals repeatable.
  std::sort(ordered.begin(), ordered.end());
  for (NodeId parentId : ordered) {
    const QModelIndex parent = IndexOf(parentId);
    const int count = tree_->ChildCount(parentId);
    for (int row = 0; row < count;) {
      if (!pending.contains(tree_->ChildAt(parentId, row))) {
        ++row;
        continue;
      }
      // Neighbouring changed rows share one signal: with rows 1, 2 and 4 changed, the signals
      // cover 1 to 2 and then 4 alone, and emitted grows by 2.
      int last = row;
      while (last + 1 < count && pending.contains(tree_->ChildAt(parentId, last + 1))) ++last;
      emit dataChanged(index(row, 0, parent), index(last, 0, parent));
      ++emitted;
      row = last + 1;
    }
  }
  // Counts signals, not changed nodes.
  return emitted;
}
