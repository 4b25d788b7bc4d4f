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

  // Opens an address (pages opened by address run normally). A local path is
  // opened as a file.
  void Navigate(const QString& url);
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

  bool CanGoBack() const;
  bool CanGoForward() const;
  bool IsLoading() const { return loading_; }
  // Whether scripts may run in the page now shown.
  bool ScriptsEnabled() const;
  // The frame shows a page written from an item.
  bool ShowsItemPage() const { return itemPage_; }

  QWebEngineView* view() const;
  QWebEnginePage* page() const;

  // Reader state, as the main window reads it.
  QString StatusText;
  QString CurrentUrl;
  QString PageTitle;
  QString LanguagePath;
  bool NavigateFailed = false;
  bool EventsQuiet = true;
  bool Destroying = false;
  ITEM_NOTICE_STRUCT LastNotice;
  // The tree node this reader belongs to (0: none).
  quint64 TreeItemId = 0;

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
  // Handles a drop of data on the page (emits ReaderDropText when there is text).
  void DropData(const QMimeData* data);

  // Local path test of the reader: an absolute path or a drive path.
  static bool IsLocalPath(const QString& url);

 signals:
  // The reader's title, status or loading state changed (READER_STATE_CHANGED).
  void ReaderStateChanged(TExploreFrame* reader, int what);
  // A link or text was dropped on the page (READER_DROP_TEXT).
  void ReaderDropText(const QString& text);
  // The page asked for a new window (a link with a target): open url in a new tab.
  void NewTabRequested(const QString& url);
  // Back, forward or loading changed (the navigation bar follows it).
  void NavigationStateChanged(TExploreFrame* reader);

 private:
  friend class TReaderPage;
  friend class TReaderView;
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

  TReaderView* view_ = nullptr;
  TReaderPage* page_ = nullptr;
  bool loading_ = false;
  bool itemPage_ = false;         // the page shown (or being written) is an item page
  bool writingItemPage_ = false;  // a WritePage load has not yet committed
  QUrl itemPageFile_;             // a long item page written to a file instead
  QString itemLink_;
  QString itemTitle_;
  QDateTime loadedAt_;
};
