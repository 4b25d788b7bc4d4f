/*
 * Fills the widget with one web view, owned through Qt's parent link, that loads either an address
 * or ready HTML.
 */
#include "ExploreFram.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

TExploreFrame::TExploreFrame(QWidget* parent) : QWidget(parent), view_(new QWebEngineView(this)) {
  setObjectName("TExploreFrame");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
}

TExploreFrame::~TExploreFrame() = default;

// fromUserInput puts http before a bare host name.
void TExploreFrame::Navigate(const QString& url) { view_->setUrl(QUrl::fromUserInput(url)); }

void TExploreFrame::ShowItemHtml(const QString& html, const QString& baseUrl) { view_->setHtml(html, QUrl(baseUrl)); }
