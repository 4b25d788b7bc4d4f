// A tab control of the main window (list tabs, reader tabs): tabs reordered by
// dragging inside the strip only, a double click on the strip, the tab's hint
// shown through the window's message panel while the pointer is over a tab.
#pragma once

#include <QTabBar>
#include <QTabWidget>
#include <functional>

class TPageTabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit TPageTabBar(QWidget* parent = nullptr);

 signals:
  void StripDoubleClicked();
  void HoverHint(const QString& hint);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
};

class TPageControl : public QTabWidget {
  Q_OBJECT
 public:
  explicit TPageControl(QWidget* parent = nullptr);
  TPageTabBar* Bar() const { return bar_; }
  // The tab's full text (the caption may be cut).
  void SetTabHint(int index, const QString& hint);
  QString TabHint(int index) const;
  // Tells a page that only stands in for an empty pane; while such a page is
  // the only one, the strip is hidden. Call UpdateStrip when a page stops
  // standing in.
  std::function<bool(QWidget* page)> IsPlaceholder;
  void UpdateStrip();

 signals:
  void StripDoubleClicked();
  void HoverHint(const QString& hint);

 protected:
  void tabInserted(int index) override;
  void tabRemoved(int index) override;

 private:
  TPageTabBar* bar_;
};
