/*
 * Handles context menus, drags and the Enter key for the web view before Qt WebEngine sees them.
 * The engine's child widget receives input in place of the view, so the constructor and childEvent
 * make this view the event filter of its child widgets. Both event and eventFilter then try
 * ClaimEnter and HandleDragEvent first and pass on what neither takes.
 */
#include "app/reader/ReaderView.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QWebEngineContextMenuRequest>

#include "app/reader/ExploreFram.h"

TReaderView::TReaderView(TExploreFrame* frame, QWidget* parent) : QWebEngineView(parent), frame_(frame) {
  setAcceptDrops(true);
  // Children made while the base class was being constructed never reached this class's
  // childEvent, so they are set up by hand.
  for (QObject* child : children())
    if (child->isWidgetType()) {
      child->installEventFilter(this);
      static_cast<QWidget*>(child)->setAcceptDrops(true);
    }
}

void TReaderView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  if (!menu) return;
  QUrl link;
  // Cleared first so that a menu opened away from a link does not keep the previous link's text.
  // It has to be set before ContextMenuActions, since the actions copy it when they are built.
  frame_->ContextLinkText.clear();
  if (QWebEngineContextMenuRequest* request = lastContextMenuRequest()) {
    link = request->linkUrl();
    frame_->ContextLinkText = request->linkText();
  }
  QList<QAction*> extra = frame_->ContextMenuActions(link, menu);
  if (!extra.isEmpty()) {
    menu->addSeparator();
    menu->addActions(extra);
  }
  // popup returns at once, so the menu must delete itself; the actions created with it as parent
  // go too.
  menu->setAttribute(Qt::WA_DeleteOnClose, true);
  menu->popup(event->globalPos());
}

bool TReaderView::HandleDragEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Qt derives the enter and move events from QDropEvent, so one cast serves both.
      auto* e = static_cast<QDropEvent*>(event);
      if (!e->mimeData() || !(e->mimeData()->hasText() || e->mimeData()->hasUrls())) return false;
      e->setDropAction(Qt::LinkAction);
      e->accept();
      return true;
    }
    case QEvent::DragLeave:
      event->accept();
      return true;
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      frame_->DropData(e->mimeData());
      e->accept();
      return true;
    }
    default:
      return false;
  }
}

namespace {
// Enter belongs to the page (a form field, a link, a button): no shortcut of
// the window or a dialog may take it first.
bool ClaimEnter(QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  // Shift+Enter and the keypad's Enter are still claimed; Ctrl+Enter and the like stay free for
  // shortcuts. Accepting the override makes Qt deliver an ordinary key press instead.
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  event->accept();
  return true;
}
}  // namespace

bool TReaderView::event(QEvent* event) {
  if (ClaimEnter(event)) return true;
  if (HandleDragEvent(event)) return true;
  return QWebEngineView::event(event);
}

bool TReaderView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != this && (ClaimEnter(event) || HandleDragEvent(event))) return true;
  return QWebEngineView::eventFilter(watched, event);
}

void TReaderView::childEvent(QChildEvent* event) {
  // The rendering child receives the drags in place of the view.
  if (event->type() == QEvent::ChildAdded && event->child()->isWidgetType()) {
    event->child()->installEventFilter(this);
    static_cast<QWidget*>(event->child())->setAcceptDrops(true);
  }
  QWebEngineView::childEvent(event);
}
