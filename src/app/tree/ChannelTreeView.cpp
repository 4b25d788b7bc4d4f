/*
 * Turns mouse and drag input on the tree into selection changes and signals, leaving the moving of
 * nodes to whoever receives NodesDropped. A button press sets the state the later events depend
 * on: popupArmed_ decides whether the release asks for a menu, and DragAllowed decides whether a
 * drag may start, hover or drop. Drags from any other source are refused.
 */
#include "app/tree/ChannelTreeView.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"
#include "core/xml/XmlFile.h"

namespace {
const char* const kNodeMime = "application/x-pelinor-tree-nodes";
}

TChannelTreeView::TChannelTreeView(QWidget* parent) : QTreeView(parent) {
  setHeaderHidden(true);
  setIndentation(19);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setAutoScroll(true);
  setAutoScrollMargin(15);
  setMouseTracking(true);
  setUniformRowHeights(true);
  setAnimated(false);
  setProperty("TreeKind", 0);
}

void TChannelTreeView::setModel(QAbstractItemModel* model) {
  QTreeView::setModel(model);
  // Connected after the base call, because QTreeView::setModel installs a new selection model and
  // a connection to the earlier one would not follow.
  if (selectionModel())
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TChannelTreeView::KeepSiblingsOnly);
}

// Deselects each index whose parent differs from the current one's. Each deselection emits
// selectionChanged and so enters this method again; the loop runs over its own copy of the list,
// so that does no harm.
void TChannelTreeView::KeepSiblingsOnly() {
  QModelIndex current = currentIndex();
  if (!current.isValid()) return;
  QModelIndexList rows = selectionModel()->selectedIndexes();
  for (const QModelIndex& i : rows)
    if (i.parent() != current.parent()) selectionModel()->select(i, QItemSelectionModel::Deselect);
}

// The model stores the node's identity as internal id. The ids come in selection order, which need
// not be the order in the tree.
std::vector<std::uint64_t> TChannelTreeView::SelectedIds() const {
  std::vector<std::uint64_t> ids;
  if (!selectionModel()) return ids;
  for (const QModelIndex& i : selectionModel()->selectedIndexes()) ids.push_back(i.internalId());
  return ids;
}

void TChannelTreeView::mousePressEvent(QMouseEvent* event) {
  RightClickSelecting = false;
  popupArmed_ = false;
  if (event->button() == Qt::RightButton) {
    RightClickSelecting = true;
    QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid()) {
      if (at == currentIndex()) RightClickSelecting = false;  // no selection change follows
      setCurrentIndex(at);
      popupArmed_ = true;
    }
    // The base class does not see a right press; the menu waits for the release.
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton) {
    // Counts the selection before the base class handles this press. With the setting on and one
    // node selected, a drag needs Shift; with two already selected it does not.
    if (SelectedIds().size() < 2 && SettingIsYes(Key::DropNeedShift))
      DragAllowed = (event->modifiers() & Qt::ShiftModifier) != 0;
    else
      DragAllowed = true;
  }
  QTreeView::mousePressEvent(event);
}

void TChannelTreeView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    if (popupArmed_) {
      // Disarmed before the signal, since a slot may run a menu with its own event loop.
      popupArmed_ = false;
      emit PopupRequested(event->globalPosition().toPoint());
    }
    event->accept();
    return;
  }
  QTreeView::mouseReleaseEvent(event);
}

void TChannelTreeView::mouseMoveEvent(QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  QModelIndex at = indexAt(p);
  if (at.isValid()) {
    QRect r = visualRect(at);
    // The label and picture, or the expand button just left of them.
    bool onNode = p.x() >= r.left() - indentation() && p.x() <= r.right();
    viewport()->setCursor(onNode ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  QTreeView::mouseMoveEvent(event);
}

// Replaces the base version, which would remove the selected rows itself after a completed move.
void TChannelTreeView::startDrag(Qt::DropActions) {
  if (!DragAllowed || SelectedIds().empty()) return;
  auto* mime = new QMimeData;
  mime->setData(kNodeMime, QByteArray::number(qulonglong(reinterpret_cast<quintptr>(this))));
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  QModelIndex current = currentIndex();
  if (current.isValid()) drag->setPixmap(model()->data(current, Qt::DecorationRole).value<QIcon>().pixmap(16, 16));
  drag->exec(Qt::MoveAction);
}

void TChannelTreeView::dragEnterEvent(QDragEnterEvent* event) {
  if (event->source() == this && DragAllowed && event->mimeData()->hasFormat(kNodeMime))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TChannelTreeView::dragMoveEvent(QDragMoveEvent* event) {
  if (event->source() != this || !DragAllowed) {
    event->ignore();
    return;
  }
  int y = event->position().toPoint().y();
  QScrollBar* bar = verticalScrollBar();
  // Scrolls one step per move event: in a viewport 300 high, at y 0 to 13 and from 286 down.
  if (y < 14)
    bar->setValue(bar->value() - 1);
  else if (y > viewport()->height() - 15)
    bar->setValue(bar->value() + 1);
  QTreeView::dragMoveEvent(event);
  // Set after the base call, which may have ignored the event; the target is checked only on the
  // drop.
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void TChannelTreeView::dropEvent(QDropEvent* event) {
  if (event->source() != this || !DragAllowed) {
    event->ignore();
    return;
  }
  QModelIndex target = indexAt(event->position().toPoint());
  event->setDropAction(Qt::IgnoreAction);  // the tree itself moves the nodes
  event->accept();
  // The base dropEvent is not called, so its clean-up of scrolling and drag state is done here.
  stopAutoScroll();
  setState(NoState);
  if (target.isValid()) emit NodesDropped(target);
}

// Skips the source and DragAllowed tests of dropEvent.
void TChannelTreeView::DropOn(const QModelIndex& target) {
  if (target.isValid()) emit NodesDropped(target);
}
