/*
 * Shows web pages, pages written from feed items and whole feeds in one embedded browser that is
 * created on first need. Navigate, OpenFeedLink, ShowWholeFeed and ShowItem each settle
 * feedContext_ and the script setting before giving the page an address, because later decisions
 * read that state. AllowNavigation judges a requested load, and BeforeNavigate resets address,
 * status and page kind for its target. The browser's load and title signals then update
 * StatusText, PageTitle and CurrentUrl and go out through Report. Once Destroying is set, loads,
 * reports and user operations are turned away.
 */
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
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <vector>

#include "app/dialogs/DialogTexts.h"
#include "app/reader/ReaderPage.h"
#include "app/reader/ReaderView.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/base/PrivateFiles.h"
#include "core/base/SafeLink.h"
#include "core/formats/HtmlText.h"
#include "core/reader/Favorites.h"
#include "core/reader/ItemPage.h"
#include "core/reader/WholeFeedPage.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"
#include "nubra/PaletteColours.h"

namespace {

// Item pages longer than this are written to a file and opened from there
// (the browser takes at most about 2 MB of text directly).
constexpr qsizetype MaxDirectPageBytes = 1500 * 1000;

// One list serves the reader frames of the whole process. As a static inside the function it is
// created at the first call, so registering a provider does not depend on initialisation order
// between source files.
std::vector<TExploreFrame::ContextMenuProvider>& Providers() {
  static std::vector<TExploreFrame::ContextMenuProvider> providers;
  return providers;
}

// The default goes in as the caption and comes back whenever the lookup leaves it unchanged; the
// hint is thrown away.
QString FrameText(const QString& languagePath, const char* key, const char* defaultCaption) {
  std::string caption = defaultCaption, hint;
  LookupText(languagePath.toStdString(), "ExploreFrame", key, hint, caption);
  return QString::fromStdString(caption);
}

// Puts <base href="link"> right after the page's <head> so that relative
// pictures and links of a description find their site.
QString WithBase(const QString& html, const QString& link) {
  QUrl url(link);
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) return html;
  // The plain tag is matched in either case, but a head tag with attributes is not found and the
  // page then stays as it was.
  qsizetype head = html.indexOf(QLatin1String("<head>"), 0, Qt::CaseInsensitive);
  if (head < 0) return html;
  // Escaping keeps a quote in the link from ending the href attribute early; an ampersand becomes
  // an entity that the browser turns back.
  QString base = QStringLiteral("<base href=\"%1\">").arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped());
  QString out = html;
  // 6 is the length of the head tag, so in a page that has it at position 6, right after the html
  // tag, the base goes in at position 12.
  out.insert(head + 6, base);
  return out;
}

// Writes bytes to a new file of its own in the program's private temporary
// folder; the file's address, or an empty one when it cannot be written.
QUrl PrivatePageFile(const char* prefix, const char* suffix, const QByteArray& bytes) {
  std::string path;
  if (!CreateUniqueFile(GetTempFolder(), prefix, suffix, bytes.toStdString(), path)) return {};
  return QUrl::fromLocalFile(QString::fromStdString(path));
}

bool IsFeedFileName(const QString& path) {
  for (const char* ext : {".xml", ".bin", ".wah"})
    if (path.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) return true;
  return false;
}

bool InsideDataFolder(const QString& file) {
  QString path = QFileInfo(file).absoluteFilePath();
  QString data = QFileInfo(QString::fromStdString(DataFolder())).absoluteFilePath();
  // The closing slash makes the prefix test stop at a folder boundary: with data folder
  // /home/u/data, the file /home/u/data2/a.xml must not count as inside.
  if (!data.endsWith('/')) data += '/';
  return path.startsWith(data);
}

}  // namespace

// Only an empty layout is made here; EnsureView puts the browser into it later. The language path
// is read once, so a later change of the setting does not reach LanguagePath through this code.
TExploreFrame::TExploreFrame(QWidget* parent) : QWidget(parent) {
  setObjectName("TExploreFrame");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  LanguagePath = QString::fromStdString(Setting(Key::LanguagePath));
}

TExploreFrame::~TExploreFrame() {
  // Loading stops and the page's signals are cut off first, so that no slot runs on a frame that
  // is partly gone and the page files are no longer needed when they are deleted.
  Shutdown();
  for (const QUrl& file : {itemPageFile_, wholeFeedFile_})
    if (file.isLocalFile()) RemoveFile(file.toLocalFile().toStdString());
}

void TExploreFrame::EnsureView() {
  // Makes repeated calls harmless, so any method that needs page_ can call this first.
  if (view_) return;
  // The browser (and with the first one the web engine itself) starts when a
  // reader first has something to show, not when its tab is made.
  view_ = new TReaderView(this, this);
  page_ = new TReaderPage(this, view_);
  view_->setPage(page_);
  layout()->addWidget(view_);
  // The signals are connected before the first address is set, so even the blank page's load
  // passes through the slots below.
  connect(page_, &QWebEnginePage::loadStarted, this, &TExploreFrame::DownloadBegin);
  connect(page_, &QWebEnginePage::loadFinished, this, &TExploreFrame::DocumentComplete);
  connect(page_, &QWebEnginePage::titleChanged, this, &TExploreFrame::TitleChange);
  connect(page_, &QWebEnginePage::linkHovered, this, &TExploreFrame::StatusTextChange);
  connect(page_, &QWebEnginePage::windowCloseRequested, this, &TExploreFrame::WindowClosing);
  connect(page_, &QWebEnginePage::urlChanged, this, [this] {
    if (!Destroying) emit NavigationStateChanged(this);
  });
  page_->setUrl(QUrl(QStringLiteral("about:blank")));
  // Comes last, when view_ and page_ are both set: a receiver may call view() or page() without
  // starting a second creation.
  emit ViewCreated(this);
}

QWebEngineView* TExploreFrame::view() const {
  // Asking for the view or the page creates the browser, even through a const frame. Code that
  // must not start it, such as CanGoBack, tests page_ directly.
  const_cast<TExploreFrame*>(this)->EnsureView();
  return view_;
}
QWebEnginePage* TExploreFrame::page() const {
  const_cast<TExploreFrame*>(this)->EnsureView();
  return page_;
}

void TExploreFrame::Shutdown() {
  if (Destroying) return;
  // Set before the stop request, so events caused by stopping already find the frame closed. The
  // destructor's second call returns at the test above.
  Destroying = true;
  if (!page_) return;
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
  // A feed file of the program's own is shown as a formatted whole feed instead of raw XML.
  if (target.isLocalFile() && IsFeedFileName(target.toLocalFile()) && InsideDataFolder(target.toLocalFile())) {
    ShowWholeFeed(target.toLocalFile());
    return;
  }
  // An address given here starts a fresh context, even if the page before it came from a feed. It
  // must be cleared before ScriptsAllowedFor is asked, which refuses scripts while the flag is
  // set.
  feedContext_ = false;
  EnsureView();
  SetScripts(ScriptsAllowedFor(target));
  page_->setUrl(target);
}

QUrl TExploreFrame::LinkUrl(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty()) return {};
  // Text that names a scheme is kept as written, so that the later check sees that scheme and not
  // one guessed by Qt.
  if (!SchemeOf(t.toStdString()).empty()) return QUrl(t);
  // A path of this machine is not read as a host name.
  if (t.startsWith('/') || t.startsWith('\\') || t.startsWith('.') || t.startsWith('~')) return QUrl(t);
  return QUrl::fromUserInput(t);
}

// The common gate for feed links, page navigation, new tabs and drops. True means the caller may
// load the address itself. False covers both a refusal and a link already handed to the desktop,
// so callers must not report an error on false.
bool TExploreFrame::CheckFeedLink(const QUrl& url, const QString& shown) {
  std::string address = url.toString(QUrl::FullyEncoded).toStdString();
  switch (FeedLinkAction(address)) {
    case LinkAction::Open:
      return true;
    case LinkAction::Desktop:
      OpenUrlOnDesktop(url.toString(QUrl::FullyEncoded));
      return false;
    case LinkAction::Refuse:
      // The text as the user saw it is preferred for the message; the parsed address serves when
      // the caller passed none.
      RefuseLink(shown.isEmpty() ? url.toString() : shown);
      return false;
  }
  return false;
}

void TExploreFrame::RefuseLink(const QString& address) {
  if (Destroying) return;
  // Cut to 200 characters so that a very long link does not fill the status bar.
  QString shown = address.left(200);
  StatusText = FrameText(LanguagePath, "StatusLinkRefused", "已拒绝打开不安全的链接：") + shown;
  // Kept apart from StatusText, which the next load clears and overwrites; DocumentComplete puts
  // the refusal back from here.
  refusal_ = StatusText;
  emit LinkRefused(StatusText);
}

bool TExploreFrame::OpenFeedLink(const QString& address) {
  if (Destroying) return false;
  QUrl url = LinkUrl(address);
  // Checked before anything changes, so a link that is not opened leaves the present page and its
  // context as they were.
  if (!CheckFeedLink(url, address.trimmed())) return false;
  feedContext_ = true;
  // This also creates the browser when there is none, which is why page_ can be used on the next
  // line.
  SetScripts(false);
  page_->setUrl(url);
  return true;
}

void TExploreFrame::ShowWholeFeed(const QString& feedPath) {
  if (Destroying) return;
  QString xsl = QString::fromStdString(DataFolder()) + QStringLiteral("readall.xsl");
  std::string bytes, error;
  // The browser gets a copy made with the address of readall.xsl; the feed file itself is not
  // loaded.
  if (!MakeWholeFeedCopy(feedPath.toStdString(), QUrl::fromLocalFile(xsl).toString(QUrl::FullyEncoded).toStdString(),
                         bytes, error)) {
    // Not a feed this program can read: nothing of it is shown.
    feedContext_ = true;
    SetScripts(false);
    wholeFeedPath_.clear();
    CurrentUrl = feedPath;
    page_->setUrl(QUrl(QStringLiteral("about:blank")));
    return;
  }
  QUrl file = PrivatePageFile("Feed-", ".xml", QByteArray::fromStdString(bytes));
  if (file.isEmpty()) return;
  // The old copy goes only after the new one has been written. When writing fails, the page on
  // screen still has its file.
  if (wholeFeedFile_.isLocalFile()) RemoveFile(wholeFeedFile_.toLocalFile().toStdString());
  wholeFeedFile_ = file;
  wholeFeedPath_ = feedPath;
  feedContext_ = true;
  SetScripts(false);
  page_->setUrl(file);
}

bool TExploreFrame::IsOwnPageFile(const QUrl& url) const {
  // Fragment and query are dropped so that a jump to "#item3" within a written page still counts
  // as that page. The isLocalFile tests keep an unset member from matching an empty address.
  QUrl bare = url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery);
  return (itemPageFile_.isLocalFile() && bare == itemPageFile_) ||
         (wholeFeedFile_.isLocalFile() && bare == wholeFeedFile_);
}

bool TExploreFrame::AllowNavigation(const QUrl& url, int type, bool mainFrame) {
  if (Destroying) return false;
  // Sub-frames are decided here alone and never reach the rules for the main page below.
  if (!mainFrame) {
    if (!feedContext_) return true;
    // Pages written from downloaded content get no frames; a web page reached
    // from it keeps its web frames (scripts stay off in them).
    QUrl main = page_->url();
    bool webPage = main.scheme() == QLatin1String("http") || main.scheme() == QLatin1String("https");
    if (!webPage || itemPage_ || IsOwnPageFile(main)) return false;
    // The link rule is asked directly and not through CheckFeedLink, so an unwanted frame is
    // dropped quietly, with no desktop program started and no status message.
    return url.scheme() == QLatin1String("about") ||
           FeedLinkAction(url.toString(QUrl::FullyEncoded).toStdString()) == LinkAction::Open;
  }
  // Loads started by the program, history steps and reloads pass without a link check, so whoever
  // calls setUrl must have checked the address already. Clicks, forms, redirects and other kinds
  // go on to the rules below.
  switch (type) {
    case QWebEnginePage::NavigationTypeTyped:  // the program's own loads (setUrl, setHtml)
    case QWebEnginePage::NavigationTypeBackForward:
    case QWebEnginePage::NavigationTypeReload:
      return true;
    default:
      break;
  }
  // Still the page being left, since the new load has not been accepted yet.
  QUrl current = page_->url();
  // A jump inside the page shown.
  if (!current.isEmpty() && url.adjusted(QUrl::RemoveFragment) == current.adjusted(QUrl::RemoveFragment)) return true;
  // A page written by this frame runs nothing: only a click or a form leaves it.
  bool ownPage = itemPage_ || IsOwnPageFile(current) || current.scheme() == QLatin1String("data");
  // A redirect or a timed refresh inside a written page therefore stops here, while a click goes
  // on to the link check. Short item pages appear under a data address because setHtml loads them
  // that way.
  if (ownPage && type != QWebEnginePage::NavigationTypeLinkClicked &&
      type != QWebEnginePage::NavigationTypeFormSubmitted)
    return false;
  // Local pages the user opened may link to each other.
  if (!feedContext_ && !ownPage && current.isLocalFile() && url.isLocalFile()) return true;
  if (!CheckFeedLink(url, QString())) return false;
  // The site reached from a written page inherits the feed context, and with it disabled scripts,
  // as do the pages reached from there, until Navigate clears the flag.
  if (ownPage) feedContext_ = true;
  return true;
}

void TExploreFrame::RequestNewTab(const QUrl& url) {
  if (Destroying || url.isEmpty()) return;
  if (!CheckFeedLink(url, QString())) return;
  // The receiver is told where the link came from, because the new tab does not share this frame's
  // feedContext_.
  bool fromFeed = feedContext_ || itemPage_ || (page_ && IsOwnPageFile(page_->url()));
  emit NewTabRequested(url.toString(QUrl::FullyEncoded), fromFeed);
}

void TExploreFrame::ShowItemHtml(const QString& html, const QString& baseUrl) {
  WritePage(baseUrl.isEmpty() ? html : WithBase(html, baseUrl));
}

void TExploreFrame::WritePage(const QString& text) {
  // The flags below are set before the load starts, since the title and load events that follow
  // read them.
  if (Destroying) return;
  feedContext_ = true;
  itemPage_ = true;
  writingItemPage_ = true;
  SetScripts(false);
  QByteArray bytes = text.toUtf8();
  // The size is counted in UTF-8 bytes, not characters: 600,000 Chinese characters of three bytes
  // each make 1,800,000 bytes and go through a file, though the text looks short enough.
  if (bytes.size() <= MaxDirectPageBytes) {
    page_->setHtml(text, QUrl());
    return;
  }
  // Each long page gets a new file of its own; the last one goes.
  QUrl file = PrivatePageFile("ItemPage-", ".html", bytes);
  // On a failed write the earlier page and its file both stay.
  if (file.isEmpty()) return;
  if (itemPageFile_.isLocalFile()) RemoveFile(itemPageFile_.toLocalFile().toStdString());
  itemPageFile_ = file;
  page_->setUrl(itemPageFile_);
}

void TExploreFrame::ShowItem(const QString& styleName, const ITEM_NOTICE_STRUCT& notice) {
  if (Destroying) return;
  EventsQuiet = false;
  // The notice and its tree position are stored before the test for an empty feed path, so they
  // follow the selection even when there is nothing to show.
  LastNotice = notice;
  TreeItemId = notice.treeItemId;
  TreeKind = notice.treeKind;
  if (notice.feedPath.empty()) return;
  std::string showInfoType = Setting(Key::ShowInfoType);
  ItemPageFields fields = ReadItemPageFields(notice.feedPath, notice.title);
  fields.sourceLabel = FrameText(LanguagePath, "SourceLabel", "原文：").toStdString();
  // The colours are chosen when the page is made: window lightness 40 under text lightness 220
  // gives "dark". A page already shown does not change with the palette.
  fields.scheme = IsDarkPalette(palette()) ? "dark" : "light";
  ItemPagePlan plan = PlanItemPage(ViewStylesFolder(), styleName.toStdString(), showInfoType, fields);
  switch (plan.kind) {
    case ItemPagePlan::Nothing:
      return;
    case ItemPagePlan::OpenLink:
      // Only a web address opens; of anything else nothing is shown.
      if (!OpenFeedLink(QString::fromStdString(plan.text))) {
        // The blank page's load ends with the refusal, not "done", in the status bar.
        refusedItemLink_ = !plan.text.empty() && !StatusText.isEmpty();
        // OpenFeedLink left the page alone when it returned false, so the previous item would
        // still be on screen without this blank page.
        feedContext_ = true;
        SetScripts(false);
        page_->setUrl(QUrl(QStringLiteral("about:blank")));
      }
      return;
    case ItemPagePlan::WritePage:
      // Link and title are stored before the page is written: the link becomes the base for
      // relative addresses, and TitleChange falls back on the title.
      itemLink_ = QString::fromStdString(fields.link);
      itemTitle_ = QString::fromStdString(ItemTitleText(notice.title));
      ShowItemHtml(QString::fromStdString(plan.text), itemLink_);
      return;
  }
}

// --- browser events -------------------------------------------------------

bool TExploreFrame::ScriptsAllowedFor(const QUrl& url) const {
  // Each test can only say no. What passes them all, such as a typed web address or a local file
  // outside the data folder, may run scripts.
  if (feedContext_) return false;                           // reached from downloaded content
  if (url.scheme() == QLatin1String("data")) return false;  // pages written from items
  if (IsOwnPageFile(url)) return false;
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
  EnsureView();
  QWebEngineSettings* s = page_->settings();
  // Callers run this before setUrl, so the setting is in place when the new page starts. Scripts
  // may not open windows whether they are on or off.
  if (s->testAttribute(QWebEngineSettings::JavascriptEnabled) != on)
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, on);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
}

void TExploreFrame::SetRemotePictures(bool on) {
  // A local page may not load from the web by default; the pages this frame
  // writes itself (scrubbed, without scripts) need it for their pictures.
  if (!page_) return;
  QWebEngineSettings* s = page_->settings();
  if (s->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls) != on)
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, on);
}

bool TExploreFrame::ScriptsEnabled() const {
  return page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
}

void TExploreFrame::BeforeNavigate(const QUrl& url, bool mainFrame) {
  if (!mainFrame || Destroying) return;
  bool item = url.scheme() == QLatin1String("data") || (itemPageFile_.isLocalFile() && url == itemPageFile_);
  // Depends on feedContext_, which the method that started the load, or AllowNavigation, has to
  // have settled by now.
  SetScripts(ScriptsAllowedFor(url));
  // Also switches the permission off again when the reader leaves one of its own page files.
  SetRemotePictures(IsOwnPageFile(url));
  // DocumentComplete only raises this flag, so a failure of the last page has to be cleared here.
  NavigateFailed = false;
  StatusText.clear();
  if (item) {
    itemPage_ = true;
    return;  // writing an item page does not change the address
  }
  if (wholeFeedFile_.isLocalFile() && url.adjusted(QUrl::RemoveFragment) == wholeFeedFile_) {
    // The whole feed keeps the address of the feed file it shows.
    itemPage_ = false;
    writingItemPage_ = false;
    CurrentUrl = wholeFeedPath_;
    return;
  }
  itemPage_ = false;
  writingItemPage_ = false;
  // A local file is kept as a plain path, not a file address; DocumentComplete recognises it by
  // that form and leaves it alone.
  CurrentUrl = url.isLocalFile() ? url.toLocalFile() : url.toString();
}

void TExploreFrame::DownloadBegin() {
  loading_ = true;
  if (Destroying) return;
  // Sent even while EventsQuiet is set: that flag silences the reports, not the state of the
  // navigation buttons.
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
  // Two reports follow one another, with StatusText replaced in between. A failed load first
  // reports the "complete" text and then ends on the error text.
  StatusText = FrameText(LanguagePath, "StatusDownloadComplete", "下载完成。");
  // The blank page shown for a refused item link ends with the refusal.
  if (refusedItemLink_) StatusText = refusal_;
  Report(StateDownloadComplete);
  StatusText = NavigateFailed ? FrameText(LanguagePath, "StatusError", "发生错误。")
                              : FrameText(LanguagePath, "StatusDone", "完成。");
  if (refusedItemLink_) {
    // The flag counts for one load only; otherwise the next page would end with the old refusal as
    // well.
    refusedItemLink_ = false;
    StatusText = refusal_;
  }
  // An item page has no address of its own to report, so CurrentUrl stays and
  // StateDocumentComplete is not sent.
  if (itemPage_) {
    Report(StateStatusText);
    return;
  }
  QUrl location = page_->url();
  // After a redirect CurrentUrl takes the address finally reached. A local path is kept, so a
  // whole feed goes on showing its feed file and not the temporary copy.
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

// Receivers get the frame and a state code, so StatusText, PageTitle and CurrentUrl must be up to
// date before this is called.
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
  // Text made only of blanks leaves b equal to e and gives an empty result, which DropData
  // ignores.
  text = text.mid(b, e - b);
  // 11 is the length of "javascript:". The test comes after trimming, so leading blanks cannot
  // hide the prefix.
  if (text.left(11).toLower() == QLatin1String("javascript:")) return {};
  return text;
}

void TExploreFrame::DropData(const QMimeData* data) {
  if (Destroying) return;
  QString text = DroppedText(data);
  if (text.isEmpty()) return;
  QUrl url = LinkUrl(text);
  // A drop does not navigate by itself: the checked address goes out as a signal, and the receiver
  // decides what to do with it.
  if (CheckFeedLink(url, text)) emit ReaderDropText(url.toString(QUrl::FullyEncoded));
}

void TExploreFrame::AddContextMenuProvider(ContextMenuProvider provider) { Providers().push_back(std::move(provider)); }

void TExploreFrame::ClearContextMenuProviders() { Providers().clear(); }

QList<QAction*> TExploreFrame::ContextMenuActions(const QUrl& link, QObject* parent) {
  QList<QAction*> actions;
  // Actions appear in the order the providers were registered, and an empty provider is skipped.
  for (const ContextMenuProvider& p : Providers())
    if (p) actions += p(this, link, parent);
  return actions;
}

// --- navigation bar operations -----------------------------------------------

void TExploreFrame::ScrollPageDown(std::function<void(bool)> done) {
  if (Destroying) {
    done(false);
    return;
  }
  // Runs in the program's own script world, so it works on pages whose
  // scripts are off.
  if (!page_) {
    done(false);
    return;
  }
  // The step leaves an overlap for reading on: a window 800 high scrolls max(720, 760) = 760, one
  // 300 high max(270, 260) = 270. Within 2 pixels of the end it counts as the bottom and returns
  // false, which absorbs rounding.
  static const QString script = QStringLiteral(
      "(function(){var e=document.scrollingElement||document.documentElement;if(!e)return false;"
      "var h=window.innerHeight;if(e.scrollTop+h>=e.scrollHeight-2)return false;"
      "var before=e.scrollTop;window.scrollBy(0,Math.max(h*0.9,h-40));return e.scrollTop>before;})()");
  // The result arrives later, when the frame may already be gone. In that case, or after Shutdown,
  // done is not called at all.
  QPointer<TExploreFrame> self(this);
  page_->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self, done](const QVariant& result) {
    if (self && !self->Destroying) done(result.toBool());
  });
}

bool TExploreFrame::CanGoBack() const { return page_ && page_->history()->canGoBack(); }
bool TExploreFrame::CanGoForward() const { return page_ && page_->history()->canGoForward(); }

void TExploreFrame::GoBack() {
  if (!Destroying && page_) page_->triggerAction(QWebEnginePage::Back);
}
void TExploreFrame::GoForward() {
  if (!Destroying && page_) page_->triggerAction(QWebEnginePage::Forward);
}
void TExploreFrame::Stop() {
  if (!Destroying && page_) page_->triggerAction(QWebEnginePage::Stop);
}
void TExploreFrame::Refresh() {
  if (!Destroying && page_) page_->triggerAction(QWebEnginePage::Reload);
}

bool TExploreFrame::SavePageTo(const QString& path) {
  if (Destroying || path.isEmpty() || !page_) return false;
  // Saving runs on in the background, so true means that it was requested, not that the file is
  // complete.
  page_->save(path, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
  return true;
}

void TExploreFrame::SavePage() {
  if (Destroying) return;
  QString name = PageTitle.isEmpty() ? QStringLiteral("page") : PageTitle;
  // Characters that file systems reject or read as separators are replaced: "a/b: c?" becomes
  // "a_b_ c_".
  name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
  QString path = QFileDialog::getSaveFileName(this, FrameText(LanguagePath, "SaveTitle", "保存网页"),
                                              QDir::home().filePath(name + QStringLiteral(".html")),
                                              QStringLiteral("HTML (*.html *.htm)"));
  // A cancelled dialog returns an empty path, which SavePageTo turns down.
  SavePageTo(path);
}

void TExploreFrame::PrintPreview() {
  if (Destroying) return;
  EnsureView();
  QPrinter printer;
  QPrintPreviewDialog dialog(&printer, this);
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
    // The browser prints asynchronously, but the preview expects the pages to be painted when this
    // slot returns. The local loop waits for printFinished and so also keeps the printer in use
    // until then.
    QEventLoop loop;
    connect(view_, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
    view_->print(p);
    loop.exec();
  });
  dialog.exec();
}

QList<QPair<QString, QString>> TExploreFrame::PageProperties() const {
  QList<QPair<QString, QString>> rows;
  // The item's link is given for an item page, since CurrentUrl still holds the address from
  // before it.
  QString address = itemPage_ ? itemLink_ : CurrentUrl;
  QString title = PageTitle.isEmpty() && page_ ? page_->title() : PageTitle;
  rows.append({FrameText(LanguagePath, "PropTitle", "标题："), title});
  rows.append({FrameText(LanguagePath, "PropAddress", "地址："), address});
  QString size;
  QString modified;
  QUrl url = page_ ? page_->url() : QUrl();
  // Size and change time exist only for local files. For a whole feed or a long item page they
  // describe the written page file, because the browser's own address is used; the rest show "-".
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
  // Made without a parent: adding it to the dialog's layout below hands the form and its labels to
  // the dialog, which deletes them.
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

QString TExploreFrame::ShownAddress() const {
  if (itemPage_) return itemLink_;
  if (!page_) return {};
  // The browser's own address, which for a whole feed is the temporary copy, whereas CurrentUrl
  // names the feed file.
  return page_->url().toString();
}

QString TExploreFrame::ShownTitle() const {
  if (itemPage_) return itemTitle_;
  return page_ ? page_->title() : QString();
}

bool TExploreFrame::AddToFavorites() {
  if (Destroying) return false;
  // A favourite of an item page stores the item's link, as the written page has no lasting
  // address. An item without a link ends at the next test and nothing is added.
  QString url = itemPage_ ? itemLink_ : CurrentUrl;
  if (url.isEmpty() || url == QLatin1String("about:blank")) return false;
  QString title = itemPage_ ? itemTitle_ : PageTitle;
  return AddFavorite(title.toStdString(), url.toStdString());
}
