// A reader tab: an embedded web browser that shows item pages and web pages.
#pragma once

#include <QString>
#include <QWidget>

class QWebEngineView;

class TExploreFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TExploreFrame(QWidget* parent = nullptr);
  ~TExploreFrame() override;

  // Opens an address (pages opened by address run normally).
  void Navigate(const QString& url);
  // Shows a page written from a feed item (no script runs in it).
  void ShowItemHtml(const QString& html, const QString& baseUrl = QString());

  QWebEngineView* view() const { return view_; }
  // The tree node this reader belongs to (0: none).
  quint64 TreeItemId = 0;

 signals:
  // The reader's title, status or loading state changed (READER_STATE_CHANGED).
  void ReaderStateChanged(TExploreFrame* reader, int what);

 private:
  QWebEngineView* view_ = nullptr;
};
