#include "app/reader/ReaderPage.h"

#include "app/reader/ExploreFram.h"

namespace {

// A page that lives only until the first address a new window would open is
// known, hands it to the reader as a new-tab request and goes.
class NewWindowCatcher : public QWebEnginePage {
 public:
  NewWindowCatcher(TExploreFrame* frame, QWebEngineProfile* profile) : QWebEnginePage(profile, frame), frame_(frame) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (!isMainFrame || done_) return false;
    done_ = true;
    if (frame_ && !frame_->Destroying && !url.isEmpty() && url.scheme() != QLatin1String("javascript"))
      emit frame_->NewTabRequested(url.toString());
    deleteLater();
    return false;
  }

 private:
  TExploreFrame* frame_;
  bool done_ = false;
};

}  // namespace

TReaderPage::TReaderPage(TExploreFrame* frame, QObject* parent) : QWebEnginePage(parent), frame_(frame) {}

bool TReaderPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  frame_->BeforeNavigate(url, isMainFrame);
  return true;
}

QWebEnginePage* TReaderPage::createWindow(WebWindowType) {
  if (frame_->Destroying) return nullptr;
  return new NewWindowCatcher(frame_, profile());
}
