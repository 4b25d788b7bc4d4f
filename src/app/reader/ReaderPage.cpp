#include "app/reader/ReaderPage.h"

#include <QPointer>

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
    if (frame_ && !frame_->Destroying) frame_->RequestNewTab(url);
    deleteLater();
    return false;
  }

 private:
  QPointer<TExploreFrame> frame_;
  bool done_ = false;
};

}  // namespace

TReaderPage::TReaderPage(TExploreFrame* frame, QObject* parent) : QWebEnginePage(parent), frame_(frame) {}

bool TReaderPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (!frame_->AllowNavigation(url, type, isMainFrame)) return false;
  frame_->BeforeNavigate(url, isMainFrame);
  return true;
}

QWebEnginePage* TReaderPage::createWindow(WebWindowType) {
  if (frame_->Destroying) return nullptr;
  return new NewWindowCatcher(frame_, profile());
}
