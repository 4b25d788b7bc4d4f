// The channel tree control: right-click selection with its pop-up menu on
// release, sibling-only multiple selection, and dragging nodes onto nodes
// (with the Shift rule of setting DropNeedShift and scrolling near the edges).
#pragma once

#include <QTreeView>
#include <cstdint>
#include <vector>

class TChannelTreeView : public QTreeView {
  Q_OBJECT
 public:
  explicit TChannelTreeView(QWidget* parent = nullptr);
  void setModel(QAbstractItemModel* model) override;

  bool RightClickSelecting = false;
  bool DragAllowed = false;
  // The node ids of the selected rows (siblings only).
  std::vector<std::uint64_t> SelectedIds() const;
  // Drops the selected nodes on target as the view would (tests drive this).
  void DropOn(const QModelIndex& target);

 signals:
  // Right button released over the node it selected.
  void PopupRequested(const QPoint& globalPos);
  // Nodes dragged from this tree were dropped on target.
  void NodesDropped(const QModelIndex& target);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void KeepSiblingsOnly();
  bool popupArmed_ = false;
};
