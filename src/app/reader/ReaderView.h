// The browser view of a reader tab: its context menu takes the entries other
// parts of the program add, drops of links or text go to the frame, and Enter
// always reaches the page.
#pragma once

#include <QWebEngineView>

class TExploreFrame;

class TReaderView : public QWebEngineView {
  Q_OBJECT
 public:
  TReaderView(TExploreFrame* frame, QWidget* parent);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  // Drag and drop events of the view or of its rendering child; true when handled.
  bool HandleDragEvent(QEvent* event);
  TExploreFrame* frame_;
};
