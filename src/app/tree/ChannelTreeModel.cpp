#include "app/tree/ChannelTreeModel.h"

#include "app/window/AppImages.h"

TChannelTreeModel::TChannelTreeModel(ChannelTree* tree, QObject* parent) : QAbstractItemModel(parent), tree_(tree) {
  tree_->AddObserver(this);
}

TChannelTreeModel::~TChannelTreeModel() { tree_->RemoveObserver(this); }

QModelIndex TChannelTreeModel::IndexOf(NodeId id) const {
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
    auto it = iconCache_.find(path);
    if (it == iconCache_.end()) {
      QIcon icon(path);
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
  emit RenameRequested(id, value.toString());
  return true;
}

Qt::ItemFlags TChannelTreeModel::flags(const QModelIndex& index) const {
  const ChannelNode* n = tree_->Node(IdOf(index));
  if (!n) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
  if (n->hasRecord) f |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
  return f;
}

void TChannelTreeModel::BeginReset() {
  iconCache_.clear();
  beginResetModel();
}
void TChannelTreeModel::EndReset() { endResetModel(); }

void TChannelTreeModel::BeginInsert(NodeId parent, int first, int last) {
  beginInsertRows(IndexOf(parent), first, last);
}
void TChannelTreeModel::EndInsert() { endInsertRows(); }

void TChannelTreeModel::BeginRemove(NodeId parent, int first, int last) {
  beginRemoveRows(IndexOf(parent), first, last);
}
void TChannelTreeModel::EndRemove() { endRemoveRows(); }

void TChannelTreeModel::BeginMove(NodeId srcParent, int srcRow, NodeId dstParent, int dstRow) {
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
  QModelIndex i = IndexOf(node);
  if (i.isValid()) emit dataChanged(i, i);
}
