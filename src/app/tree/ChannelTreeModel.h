// The Qt item model over the core channel tree: one index per node (its
// internal id is the node's identity), captions with counts, node pictures, and
// label editing of the stored name only.
#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QSet>

#include "core/channels/ChannelTree.h"

class TChannelTreeModel : public QAbstractItemModel, private ChannelTreeObserver {
  Q_OBJECT
 public:
  explicit TChannelTreeModel(ChannelTree* tree, QObject* parent = nullptr);
  ~TChannelTreeModel() override;

  ChannelTree* Tree() const { return tree_; }
  QModelIndex IndexOf(NodeId id) const;
  static NodeId IdOf(const QModelIndex& index) { return index.isValid() ? NodeId(index.internalId()) : NoNode; }
  // The picture index of ChannelImageList a node shows (OwnIcon: -1).
  int PictureOf(NodeId id) const;
  QIcon IconOf(NodeId id) const;

  // While deferred, a node that changes is only noted; FlushChanges then
  // announces every noted node once (one dataChanged per run of adjacent
  // rows), however often each changed in between. Structure changes
  // (inserts, removals, moves, resets) are announced at once as ever.
  void SetDeferChanges(bool defer) { defer_ = defer; }
  bool DeferChanges() const { return defer_; }
  // Emits the noted changes; returns how many dataChanged signals it emitted.
  int FlushChanges();
  bool HasPendingChanges() const { return !pending_.isEmpty(); }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // The user finished editing a label (empty text: the edit was emptied).
  void RenameRequested(NodeId id, const QString& text);

 private:
  void BeginReset() override;
  void EndReset() override;
  void BeginInsert(NodeId parent, int first, int last) override;
  void EndInsert() override;
  void BeginRemove(NodeId parent, int first, int last) override;
  void EndRemove() override;
  void BeginMove(NodeId srcParent, int srcRow, NodeId dstParent, int dstRow) override;
  void EndMove() override;
  void NodeChanged(NodeId node) override;

  ChannelTree* tree_;
  bool moveOk_ = false;
  bool defer_ = false;
  QSet<NodeId> pending_;
  mutable QHash<QString, QIcon> iconCache_;
};
