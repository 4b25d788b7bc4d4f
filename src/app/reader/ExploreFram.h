// A reader tab: an embedded web browser that shows item pages and web pages.
// It reports its title, address and status to the main window, refuses page
// requests to close it, turns dropped links into new-tab requests and carries
// the operations of the navigation bar.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "app/lists/ItemNotice.h"

class QAction;
class QMimeData;
class QWebEnginePage;
class QWebEngineView;
class TReaderPage;
class TReaderView;

class TExploreFrame : public QWidget {
  Q_OBJECT
 public:
  // What changed, as carried by ReaderStateChanged.
  enum StateKind : int {
    StateTitleChanged = 1,
    StateDocumentComplete = 2,
    StateStatusText = 3,
    StateDownloadComplete = 5,
  };

  explicit TExploreFrame(QWidget* parent = nullptr);
  ~TExploreFrame() override;

  // Opens an address the user gave (pages opened by address run normally). A
  // local path is opened as a file; a feed, news bin or watch file of the data
  // folder is shown as its whole-feed page (ShowWholeFeed).
  void Navigate(const QString& url);
  // Opens a link that came from downloaded content (an item's link, a link of
  // an item page, a new-tab request or a drop from one): http: and https: open
  // with scripts off, mailto: goes to the desktop's mail program, anything else
  // is refused with a status message (LinkRefused). False when not opened here.
  bool OpenFeedLink(const QString& address);
  // Shows a stored feed, news bin or watch file as one page through the
  // stylesheet readall.xsl, with every description scrubbed like an item page
  // and no script running. The address stays the file's path.
  void ShowWholeFeed(const QString& feedPath);
  // Shows a page written from a feed item: no script runs in it.
  void ShowItemHtml(const QString& html, const QString& baseUrl = QString());
  // Shows the item of the notice with the view style (or opens its link).
  void ShowItem(const QString& styleName, const ITEM_NOTICE_STRUCT& notice);
  // Replaces the current document by text, with scripts switched off; the
  // address the frame tracks does not change.
  void WritePage(const QString& text);
  // Stops the browser and silences the frame for good.
  void Shutdown();

  // Navigation bar operations.
  void GoBack();
  void GoForward();
  void Stop();
  void Refresh();
  // Asks for a file name (the title as suggestion) and saves the page.
  void SavePage();
  // Saves the complete page to path; false when the page cannot be saved.
  bool SavePageTo(const QString& path);
  void PrintPreview();
  void ShowProperties();
  // Title, address, size and dates of the page, as the properties dialog shows them.
  QList<QPair<QString, QString>> PageProperties() const;
  // Adds the page (for an item page: the item's link) to the favourites.
  bool AddToFavorites();

  // Scrolls the page down by about a screen; done(false) when it was at its
  // end already (or shows nothing), done(true) when it moved.
  void ScrollPageDown(std::function<void(bool scrolled)> done);

  bool CanGoBack() const;
  bool CanGoForward() const;
  bool IsLoading() const { return loading_; }
  // Whether scripts may run in the page now shown.
  bool ScriptsEnabled() const;
  // The frame shows a page written from an item.
  bool ShowsItemPage() const { return itemPage_; }
  // The page shown was reached from downloaded content (an item, the whole
  // feed or a link of theirs): scripts stay off and only web links open.
  bool InFeedContext() const { return feedContext_; }

  // The browser; asking for it starts it when the frame has none yet.
  QWebEngineView* view() const;
  QWebEnginePage* page() const;
  // Whether the browser was started (the frame showed or loaded something).
  bool HasView() const { return view_ != nullptr; }

  // Reader state, as the main window reads it.
  QString StatusText;
  QString CurrentUrl;
  QString PageTitle;
  QString LanguagePath;
  bool NavigateFailed = false;
  bool EventsQuiet = true;
  bool Destroying = false;
  ITEM_NOTICE_STRUCT LastNotice;
  // The text of the link under the pointer while the context menu is built.
  QString ContextLinkText;
  // The address and title of what the frame shows: for an item page the
  // item's link and title, else the page's.
  QString ShownAddress() const;
  QString ShownTitle() const;
  // The tree node this reader belongs to (0: none) and its tree (0: channel
  // tree, 1: extended tree; the ids of the two trees overlap).
  quint64 TreeItemId = 0;
  int TreeKind = 0;

  // Extra entries of the reader's context menu: called for each menu with the
  // link under the pointer (empty when none); the actions returned are added
  // after the browser's own entries and belong to parent (the menu).
  using ContextMenuProvider = std::function<QList<QAction*>(TExploreFrame* frame, const QUrl& link, QObject* parent)>;
  static void AddContextMenuProvider(ContextMenuProvider provider);
  static void ClearContextMenuProviders();
  // The actions all providers give for link (used by the view's menu; tests).
  QList<QAction*> ContextMenuActions(const QUrl& link, QObject* parent);

  // What a drop of data does: the trimmed text of a link or text, or empty when
  // nothing is to be opened (no text, or a javascript: address in any case).
  static QString DroppedText(const QMimeData* data);
  // Handles a drop of data on the page: a web address is sent with
  // ReaderDropText, a mailto: address goes to the desktop, anything else is
  // refused with a status message.
  void DropData(const QMimeData* data);
  // The address a link text stands for: text with a scheme as it is; a text
  // without one read as a web address ("example.com/x" -> http://example.com/x),
  // except a local path, which stays without scheme (and is refused).
  static QUrl LinkUrl(const QString& text);
  // A new window of the page asked for url: a web address becomes a new-tab
  // request, mailto: goes to the desktop, anything else is refused.
  void RequestNewTab(const QUrl& url);

  // Local path test of the reader: an absolute path or a drive path.
  static bool IsLocalPath(const QString& url);

 signals:
  // The reader's title, status or loading state changed (READER_STATE_CHANGED).
  void ReaderStateChanged(TExploreFrame* reader, int what);
  // A link or text was dropped on the page (READER_DROP_TEXT).
  void ReaderDropText(const QString& text);
  // The page asked for a new window (a link with a target): open url in a new
  // tab, as a link from downloaded content when fromFeed is set.
  void NewTabRequested(const QString& url, bool fromFeed);
  // A link was refused (or handed to the desktop); message is for the status bar.
  void LinkRefused(const QString& message);
  // Back, forward or loading changed (the navigation bar follows it).
  void NavigationStateChanged(TExploreFrame* reader);
  // The frame started its browser.
  void ViewCreated(TExploreFrame* reader);

 private:
  friend class TReaderPage;
  friend class TReaderView;
  void EnsureView();
  // Browser events.
  void BeforeNavigate(const QUrl& url, bool mainFrame);
  void DocumentComplete(bool ok);
  void DownloadBegin();
  void StatusTextChange(const QString& text);
  void TitleChange(const QString& title);
  void WindowClosing();
  void Report(int what);
  bool ScriptsAllowedFor(const QUrl& url) const;
  void SetScripts(bool on);
  void SetRemotePictures(bool on);
  // Whether the page may go to url (acceptNavigationRequest).
  bool AllowNavigation(const QUrl& url, int type, bool mainFrame);
  // Applies the link rule to url; true when it is a web address to open here.
  bool CheckFeedLink(const QUrl& url, const QString& shown);
  void RefuseLink(const QString& address);
  // One of the pages this frame wrote itself (item page file, whole-feed copy).
  bool IsOwnPageFile(const QUrl& url) const;

  TReaderView* view_ = nullptr;
  TReaderPage* page_ = nullptr;
  bool loading_ = false;
  bool itemPage_ = false;         // the page shown (or being written) is an item page
  bool writingItemPage_ = false;  // a WritePage load has not yet committed
  bool feedContext_ = false;      // the page was reached from downloaded content
  bool refusedItemLink_ = false;  // the blank page shown for a refused item link is loading
  QString refusal_;               // the last refusal's status text
  QUrl itemPageFile_;             // a long item page written to a file instead
  QUrl wholeFeedFile_;            // the scrubbed copy shown for the whole feed
  QString wholeFeedPath_;         // the feed file it was made from
  QString itemLink_;
  QString itemTitle_;
  QDateTime loadedAt_;
};
