// The web page of a reader tab: reports navigations to its frame and turns
// requests for new windows into new-tab requests.
#pragma once

#include <QWebEnginePage>

class TExploreFrame;

class TReaderPage : public QWebEnginePage {
  Q_OBJECT
 public:
  TReaderPage(TExploreFrame* frame, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  TExploreFrame* frame_;
};
