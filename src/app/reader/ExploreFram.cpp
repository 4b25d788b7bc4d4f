#include "app/reader/ExploreFram.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineSettings>
#include <vector>

#include "app/reader/ReaderPage.h"
#include "app/reader/ReaderView.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/reader/Favorites.h"
#include "core/reader/ItemPage.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"

namespace {

// Item pages longer than this are written to a file and opened from there
// (the browser takes at most about 2 MB of text directly).
constexpr qsizetype MaxDirectPageBytes = 1500 * 1000;

std::vector<TExploreFrame::ContextMenuProvider>& Providers() {
  static std::vector<TExploreFrame::ContextMenuProvider> providers;
  return providers;
}

QString FrameText(const QString& languagePath, const char* key, const char* defaultCaption) {
  std::string caption = defaultCaption, hint;
  try {
    LookupText(languagePath.toStdString(), "ExploreFrame", key, hint, caption);
  } catch (const std::exception&) {
    caption = defaultCaption;
  }
  return QString::fromStdString(caption);
}

// Puts <base href="link"> right after the page's <head> so that relative
// pictures and links of a description find their site.
QString WithBase(const QString& html, const QString& link) {
  QUrl url(link);
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) return html;
  qsizetype head = html.indexOf(QLatin1String("<head>"), 0, Qt::CaseInsensitive);
  if (head < 0) return html;
  QString base = QStringLiteral("<base href=\"%1\">").arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped());
  QString out = html;
  out.insert(head + 6, base);
  return out;
}

}  // namespace

TExploreFrame::TExploreFrame(QWidget* parent) : QWidget(parent) {
  setObjectName("TExploreFrame");
  view_ = new TReaderView(this, this);
  page_ = new TReaderPage(this, view_);
  view_->setPage(page_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);

  try {
    LanguagePath = QString::fromStdString(ReadSetting(MainSetting, "LanguagePath"));
  } catch (const std::exception&) {
    LanguagePath.clear();
  }

  connect(page_, &QWebEnginePage::loadStarted, this, &TExploreFrame::DownloadBegin);
  connect(page_, &QWebEnginePage::loadFinished, this, &TExploreFrame::DocumentComplete);
  connect(page_, &QWebEnginePage::titleChanged, this, &TExploreFrame::TitleChange);
  connect(page_, &QWebEnginePage::linkHovered, this, &TExploreFrame::StatusTextChange);
  connect(page_, &QWebEnginePage::windowCloseRequested, this, &TExploreFrame::WindowClosing);
  connect(page_, &QWebEnginePage::urlChanged, this, [this] {
    if (!Destroying) emit NavigationStateChanged(this);
  });
  page_->setUrl(QUrl(QStringLiteral("about:blank")));
}

TExploreFrame::~TExploreFrame() {
  Shutdown();
  if (itemPageFile_.isLocalFile()) RemoveFile(itemPageFile_.toLocalFile().toStdString());
}

QWebEngineView* TExploreFrame::view() const { return view_; }
QWebEnginePage* TExploreFrame::page() const { return page_; }

void TExploreFrame::Shutdown() {
  if (Destroying) return;
  Destroying = true;
  page_->triggerAction(QWebEnginePage::Stop);
  disconnect(page_, nullptr, this, nullptr);
}

bool TExploreFrame::IsLocalPath(const QString& url) {
  if (url.size() < 3) return false;
  return url.startsWith('/') || url.startsWith('\\') || url.at(1) == QLatin1Char(':');
}

void TExploreFrame::Navigate(const QString& url) {
  if (Destroying) return;
  QString text = url.trimmed();
  QUrl target;
  if (text.isEmpty())
    target = QUrl(QStringLiteral("about:blank"));
  else if (text.startsWith('/'))
    target = QUrl::fromLocalFile(text);
  else
    target = QUrl::fromUserInput(text);
  SetScripts(ScriptsAllowedFor(target));
  page_->setUrl(target);
}

void TExploreFrame::ShowItemHtml(const QString& html, const QString& baseUrl) {
  WritePage(baseUrl.isEmpty() ? html : WithBase(html, baseUrl));
}

void TExploreFrame::WritePage(const QString& text) {
  if (Destroying) return;
  itemPage_ = true;
  writingItemPage_ = true;
  SetScripts(false);
  QByteArray bytes = text.toUtf8();
  if (bytes.size() <= MaxDirectPageBytes) {
    page_->setHtml(text, QUrl());
    return;
  }
  if (!itemPageFile_.isLocalFile())
    itemPageFile_ = QUrl::fromLocalFile(QString::fromStdString(GetTempFolder()) +
                                        QStringLiteral("ItemPage-%1.html").arg(quintptr(this), 0, 16));
  if (!WriteFileAtomic(itemPageFile_.toLocalFile().toStdString(), bytes.toStdString())) return;
  page_->setUrl(itemPageFile_);
}

void TExploreFrame::ShowItem(const QString& styleName, const ITEM_NOTICE_STRUCT& notice) {
  if (Destroying) return;
  EventsQuiet = false;
  LastNotice = notice;
  TreeItemId = notice.treeItemId;
  if (notice.feedPath.empty()) return;
  std::string showInfoType;
  try {
    showInfoType = ReadSetting(MainSetting, "ShowInfoType");
  } catch (const std::exception&) {
    showInfoType.clear();
  }
  ItemPageFields fields = ReadItemPageFields(notice.feedPath, notice.title);
  ItemPagePlan plan = PlanItemPage(ViewStylesFolder(), styleName.toStdString(), showInfoType, fields);
  switch (plan.kind) {
    case ItemPagePlan::Nothing:
      return;
    case ItemPagePlan::OpenLink:
      Navigate(QString::fromStdString(plan.text));
      return;
    case ItemPagePlan::WritePage:
      itemLink_ = QString::fromStdString(fields.link);
      itemTitle_ = QString::fromStdString(notice.title).trimmed();
      ShowItemHtml(QString::fromStdString(plan.text), itemLink_);
      return;
  }
}

// --- browser events -------------------------------------------------------

bool TExploreFrame::ScriptsAllowedFor(const QUrl& url) const {
  if (url.scheme() == QLatin1String("data")) return false;  // pages written from items
  if (itemPageFile_.isLocalFile() && url == itemPageFile_) return false;
  if (url.isLocalFile()) {
    // Feed files, news bins and watches hold downloaded markup too.
    QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
    QString data = QFileInfo(QString::fromStdString(DataFolder())).absoluteFilePath();
    if (!data.endsWith('/')) data += '/';
    if (path.startsWith(data)) return false;
  }
  return true;
}

void TExploreFrame::SetScripts(bool on) {
  QWebEngineSettings* s = page_->settings();
  if (s->testAttribute(QWebEngineSettings::JavascriptEnabled) != on)
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, on);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
}

bool TExploreFrame::ScriptsEnabled() const {
  return page_->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
}

void TExploreFrame::BeforeNavigate(const QUrl& url, bool mainFrame) {
  if (!mainFrame || Destroying) return;
  bool item = url.scheme() == QLatin1String("data") || (itemPageFile_.isLocalFile() && url == itemPageFile_);
  SetScripts(ScriptsAllowedFor(url));
  NavigateFailed = false;
  StatusText.clear();
  if (item) {
    itemPage_ = true;
    return;  // writing an item page does not change the address
  }
  itemPage_ = false;
  writingItemPage_ = false;
  CurrentUrl = url.isLocalFile() ? url.toLocalFile() : url.toString();
}

void TExploreFrame::DownloadBegin() {
  loading_ = true;
  if (Destroying) return;
  emit NavigationStateChanged(this);
  if (EventsQuiet) return;
  StatusText = FrameText(LanguagePath, "StatusDownloadBegin", "开始下载......");
  Report(StateStatusText);
}

void TExploreFrame::DocumentComplete(bool ok) {
  loading_ = false;
  if (Destroying) return;
  if (!ok) NavigateFailed = true;
  writingItemPage_ = false;
  loadedAt_ = QDateTime::currentDateTime();
  emit NavigationStateChanged(this);
  if (EventsQuiet) return;
  StatusText = FrameText(LanguagePath, "StatusDownloadComplete", "下载完成。");
  Report(StateDownloadComplete);
  StatusText = NavigateFailed ? FrameText(LanguagePath, "StatusError", "发生错误。")
                              : FrameText(LanguagePath, "StatusDone", "完成。");
  if (itemPage_) {
    Report(StateStatusText);
    return;
  }
  QUrl location = page_->url();
  if (!location.isEmpty() && !IsLocalPath(CurrentUrl))
    CurrentUrl = location.isLocalFile() ? location.toLocalFile() : location.toString();
  Report(StateDocumentComplete);
}

void TExploreFrame::StatusTextChange(const QString& text) {
  if (Destroying || EventsQuiet) return;
  StatusText = text;
  Report(StateStatusText);
}

void TExploreFrame::TitleChange(const QString& title) {
  if (Destroying || EventsQuiet) return;
  QString t = title;
  if (itemPage_ && (t.startsWith(QLatin1String("data:")) || t.isEmpty())) t = itemTitle_;
  // A page without a title gets its address (or file name) from the browser as
  // title: that counts as no title.
  if (!itemPage_ && !t.isEmpty() && page_->url().toString().endsWith(t)) t.clear();
  PageTitle = t.isEmpty() ? CurrentUrl : t;
  Report(StateTitleChanged);
}

void TExploreFrame::WindowClosing() {
  // A page script cannot close the reader: the request is refused.
}

void TExploreFrame::Report(int what) { emit ReaderStateChanged(this, what); }

// --- drops and context menu ------------------------------------------------

QString TExploreFrame::DroppedText(const QMimeData* data) {
  if (!data) return {};
  QString text;
  if (data->hasText())
    text = data->text();
  else if (data->hasUrls() && !data->urls().isEmpty())
    text = data->urls().first().toString();
  // Blanks and control characters go from both ends.
  qsizetype b = 0, e = text.size();
  while (b < e && text.at(b).unicode() <= 32) ++b;
  while (e > b && text.at(e - 1).unicode() <= 32) --e;
  text = text.mid(b, e - b);
  if (text.left(11).toLower() == QLatin1String("javascript:")) return {};
  return text;
}

void TExploreFrame::DropData(const QMimeData* data) {
  if (Destroying) return;
  QString text = DroppedText(data);
  if (!text.isEmpty()) emit ReaderDropText(text);
}

void TExploreFrame::AddContextMenuProvider(ContextMenuProvider provider) { Providers().push_back(std::move(provider)); }

void TExploreFrame::ClearContextMenuProviders() { Providers().clear(); }

QList<QAction*> TExploreFrame::ContextMenuActions(const QUrl& link, QObject* parent) {
  QList<QAction*> actions;
  for (const ContextMenuProvider& p : Providers())
    if (p) actions += p(this, link, parent);
  return actions;
}

// --- navigation bar operations -----------------------------------------------

bool TExploreFrame::CanGoBack() const { return page_->history()->canGoBack(); }
bool TExploreFrame::CanGoForward() const { return page_->history()->canGoForward(); }

void TExploreFrame::GoBack() {
  if (!Destroying) page_->triggerAction(QWebEnginePage::Back);
}
void TExploreFrame::GoForward() {
  if (!Destroying) page_->triggerAction(QWebEnginePage::Forward);
}
void TExploreFrame::Stop() {
  if (!Destroying) page_->triggerAction(QWebEnginePage::Stop);
}
void TExploreFrame::Refresh() {
  if (!Destroying) page_->triggerAction(QWebEnginePage::Reload);
}

bool TExploreFrame::SavePageTo(const QString& path) {
  if (Destroying || path.isEmpty()) return false;
  page_->save(path, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
  return true;
}

void TExploreFrame::SavePage() {
  if (Destroying) return;
  QString name = PageTitle.isEmpty() ? QStringLiteral("page") : PageTitle;
  name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
  QString path = QFileDialog::getSaveFileName(this, FrameText(LanguagePath, "SaveTitle", "保存网页"),
                                              QDir::home().filePath(name + QStringLiteral(".html")),
                                              QStringLiteral("HTML (*.html *.htm)"));
  SavePageTo(path);
}

void TExploreFrame::PrintPreview() {
  if (Destroying) return;
  QPrinter printer;
  QPrintPreviewDialog dialog(&printer, this);
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
    QEventLoop loop;
    connect(view_, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
    view_->print(p);
    loop.exec();
  });
  dialog.exec();
}

QList<QPair<QString, QString>> TExploreFrame::PageProperties() const {
  QList<QPair<QString, QString>> rows;
  QString address = itemPage_ ? itemLink_ : CurrentUrl;
  QString title = PageTitle.isEmpty() ? page_->title() : PageTitle;
  rows.append({FrameText(LanguagePath, "PropTitle", "标题："), title});
  rows.append({FrameText(LanguagePath, "PropAddress", "地址："), address});
  QString size;
  QString modified;
  QUrl url = page_->url();
  if (url.isLocalFile()) {
    QFileInfo info(url.toLocalFile());
    if (info.exists()) {
      size = QString::number(info.size());
      modified = info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
  }
  rows.append({FrameText(LanguagePath, "PropSize", "大小（字节）："), size.isEmpty() ? QStringLiteral("-") : size});
  rows.append({FrameText(LanguagePath, "PropLoaded", "打开时间："),
               loadedAt_.isValid() ? loadedAt_.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QStringLiteral("-")});
  rows.append(
      {FrameText(LanguagePath, "PropModified", "修改时间："), modified.isEmpty() ? QStringLiteral("-") : modified});
  return rows;
}

void TExploreFrame::ShowProperties() {
  if (Destroying) return;
  QDialog dialog(this);
  dialog.setObjectName("PagePropertiesDialog");
  dialog.setWindowTitle(FrameText(LanguagePath, "PropertiesTitle", "网页属性"));
  auto* form = new QFormLayout;
  for (const auto& [name, value] : PageProperties()) {
    auto* label = new QLabel(value);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    form->addRow(name, label);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);
  dialog.setMinimumWidth(420);
  dialog.exec();
}

bool TExploreFrame::AddToFavorites() {
  if (Destroying) return false;
  QString url = itemPage_ ? itemLink_ : CurrentUrl;
  if (url.isEmpty() || url == QLatin1String("about:blank")) return false;
  QString title = itemPage_ ? itemTitle_ : PageTitle;
  return AddFavorite(title.toStdString(), url.toStdString());
}
