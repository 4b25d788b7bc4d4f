/*
 * Drives the reader frame with feed items, pages opened by address, clicked links, drops and new
 * tab requests, and checks what loads, whether scripts may run and which signals go out. Before
 * each test, init builds a temporary home with templates, a plain page and a feed file, plus a
 * loopback server for the item links. A typical test makes a signal spy on loadFinished, starts a
 * load with ShowItem or Navigate, waits, and then reads the page's address, title and markup. The
 * spy has to exist before the load it watches. The link hook and the menu providers outlive a
 * frame, so cleanup resets them.
 */
#include "app/reader/ExploreFram.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

#include "LoopbackHttpServer.h"
#include "ResultCheck.h"
#include "TestSupport.h"
#include "WebPageHtml.h"
#include "app/dialogs/DialogTexts.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/reader/Favorites.h"
#include "core/settings/Settings.h"

namespace {

// Upper limit in milliseconds for one wait on the web engine. A wait ends as soon as its signal or
// value arrives, so the length costs time only when something fails.
constexpr int Wait = 20000;

// Each script, handler and address in the first item would set its own title, so a wrong page
// title names the one that ran. Inside CDATA the XML parser leaves &lt; alone, so the description
// really holds the escaped tags next to the plain ones. The unclosed b and i check that broken
// markup gets through, and the title's trailing space is part of the item's name. LINK is filled
// in by init.
const char* const FeedText = R"FEED(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0"><channel><title>C</title>
<item><title>Scripted </title><link>LINK</link><author>Ann</author><pubDate>Mon, 01 Jan 2024</pubDate>
<description><![CDATA[<p id="kept">kept &lt;b&gt;bold&lt;/b&gt;</p>
&lt;script&gt;document.title='escaped ran'&lt;/script&gt;
<script>document.title='plain ran'</script>
<img src="none.png" onerror="document.title='handler ran'">
<a id="js" href="javascript:document.title='link ran'">js</a>
<iframe src="javascript:parent.document.title='frame ran'"></iframe>
<b onmouseover="x()">broken <i>markup]]></description></item>
<item><title>Plain</title><link>LINK</link><description><![CDATA[<p>plain</p>]]></description></item>
<item><title>Empty</title><link>LINK</link><description></description></item>
</channel></rss>)FEED";

}  // namespace

class ExploreFramTest : public QObject {
  Q_OBJECT
 public:
  // QTEST_MAIN calls this before it creates the application. The attribute must be set by then, as
  // Qt WebEngine needs shared OpenGL contexts and a later call has no effect.
  static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

 private slots:
  // Runs before each test function and again before each data row, so a row may rewrite the feed
  // or delete templates without touching the next one.
  void init() {
    home = std::make_unique<TempHome>();
    // The item's title goes into the page's title element too, which lets the tests tell an
    // untouched page from one whose title a script has changed.
    WriteAll(home->data() + "ViewStyles/default.html",
             "<html><head><title>%TAG_TITLE%</title></head><body><h1>%TAG_TITLE%</h1>"
             "<div class=\"by\">%TAG_AUTHOR% %TAG_DATE%</div>%TAG_DESCRIPTION%"
             "<a id=\"more\" href=\"%TAG_LINK%\">more</a></body></html>");
    // The second style is known by its id "other", which the default style does not contain.
    WriteAll(home->data() + "ViewStyles/Other.html", "<html><body><p id=\"other\">%TAG_DESCRIPTION%</p></body></html>");
    // A page opened by address, outside the data folder: its script runs.
    addressPage = home->path() + "tmp/page.html";
    // The title tells whether the script ran: it stays "start" with scripts off and becomes
    // "address ran" with scripts on.
    WriteAll(addressPage,
             "<html><head><title>start</title></head><body><script>document.title='address ran'"
             "</script></body></html>");
    // Items link to a web page (on the loopback server) with a script of its own.
    server = std::make_unique<LoopbackHttpServer>();
    // The server hands out the same file that the tests open by address, so a different outcome
    // comes from the way the page was reached and not from its content.
    server->ServeFile("/page.html", addressPage, "text/html");
    link = server->Url("/page.html");
    // The link is known only once the server is up, so the feed text is completed here and not in
    // the constant.
    std::string feed = FeedText;
    feed = ReplaceAll(feed, "LINK", link);
    feedPath = home->data() + "feeds/{F}.xml";
    WriteAll(feedPath, feed);
  }
  // The hooks and providers set by the tests capture local variables by reference. Left in place
  // after the test function returns, they would point at variables that no longer exist.
  void cleanup() {
    TExploreFrame::ClearContextMenuProviders();
    SetOpenUrlHook({});
    home.reset();
    server.reset();
  }

  // Checks two layers in turn: first that the active markup is removed from the item's
  // description, then that a page written past that removal still runs no script.
  void scriptsInAnItemNeverRun() {
    TExploreFrame frame;
    frame.resize(600, 400);
    frame.show();
    QSignalSpy loaded(frame.page(), &QWebEnginePage::loadFinished);
    frame.ShowItem("default", Notice("Scripted "));
    QVERIFY(loaded.wait(Wait));
    QVERIFY(frame.ShowsItemPage());
    QVERIFY(!frame.ScriptsEnabled());
    QString html = PageHtml(frame.page());
    // The source has this as &lt;b&gt;, so escaped markup is decoded into real tags. The escaped
    // script is therefore a real script as well by the time the removal has to catch it.
    QVERIFY(html.contains("<b>bold</b>"));
    QVERIFY(html.contains("id=\"kept\""));
    QVERIFY(!html.contains("<script", Qt::CaseInsensitive));
    QVERIFY(!html.contains("onerror", Qt::CaseInsensitive));
    QVERIFY(!html.contains("javascript:", Qt::CaseInsensitive));
    QVERIFY(!html.contains("<iframe", Qt::CaseInsensitive));
    // Handlers such as onerror can fire late, so the page is left to settle before its title is
    // taken as final.
    QVERIFY(SettlePage(frame.page()));
    // The item's trailing space is gone here, because HTML strips blanks around a document title.
    QCOMPARE(frame.page()->title(), QString("Scripted"));
    QCOMPARE(frame.PageTitle, QString("Scripted"));

    // Even a script the removal would miss does not run in an item page.
    loaded.clear();
    frame.WritePage(
        "<html><head><title>raw</title></head><body><script>document.title='raw ran'</script>"
        "<img src=\"x.png\" onerror=\"document.title='raw handler ran'\"></body></html>");
    QVERIFY(loaded.wait(Wait));
    QVERIFY(SettlePage(frame.page()));
    QCOMPARE(frame.page()->title(), QString("raw"));
  }

  // One frame goes from an item page to a page opened by address and back. The script setting has
  // to follow each step, the step through the history included.
  void pagesOpenedByAddressRunAndItemPagesStaySilentInHistory() {
    TExploreFrame frame;
    frame.show();
    QSignalSpy loaded(frame.page(), &QWebEnginePage::loadFinished);
    frame.ShowItem("default", Notice("Plain"));
    QVERIFY(loaded.wait(Wait));
    QVERIFY(!frame.ScriptsEnabled());
    loaded.clear();
    frame.Navigate(QString::fromStdString(addressPage));
    QVERIFY(loaded.wait(Wait));
    // A title change is reported separately from the end of the load and may come after it, hence
    // the retry.
    QTRY_COMPARE_WITH_TIMEOUT(frame.page()->title(), QString("address ran"), Wait);
    QVERIFY(frame.ScriptsEnabled());
    QCOMPARE(frame.CurrentUrl, QString::fromStdString(addressPage));
    QVERIFY(frame.CanGoBack());
    loaded.clear();
    // The page being left ran with scripts on. Unless the setting is changed back on the way, the
    // item page would return with scripts enabled.
    frame.GoBack();
    QVERIFY(loaded.wait(Wait));
    QVERIFY(frame.ShowsItemPage());
    QVERIFY(!frame.ScriptsEnabled());
  }

  void directModeAndEmptyDescriptionOpenTheLink_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("title");
    // The item has a description, so only the mode can lead to its link. The mixed case checks
    // that the stored value is compared without regard to case.
    QTest::newRow("direct, any case") << "dIrEcT"
                                      << "Plain";
    // The mode asks for the item page, but with an empty description there is nothing to fill it
    // with, so the link is opened instead.
    QTest::newRow("empty description") << "NODIRECT"
                                       << "Empty";
  }
  void directModeAndEmptyDescriptionOpenTheLink() {
    QFETCH(QString, mode);
    QFETCH(QString, title);
    Unwrap(StoreSettingValue(MainSetting, "ShowInfoType", mode.toStdString()));
    TExploreFrame frame;
    frame.show();
    QSignalSpy loaded(frame.page(), &QWebEnginePage::loadFinished);
    frame.ShowItem("default", Notice(title.toStdString()));
    QVERIFY(loaded.wait(Wait));
    QVERIFY(!frame.ShowsItemPage());
    QCOMPARE(frame.page()->url(), QUrl(QString::fromStdString(link)));
    // The page was reached from a feed: its script stays off.
    QVERIFY(frame.InFeedContext());
    QVERIFY(!frame.ScriptsEnabled());
    // That a script does not run cannot be waited for as an event, so the page gets a fixed time
    // in which the title could still change.
    QTest::qWait(300);
    QCOMPARE(frame.page()->title(), QString("start"));
  }

  void styleChoiceAndMissingTemplates() {
    TExploreFrame frame;
    frame.show();
    QSignalSpy loaded(frame.page(), &QWebEnginePage::loadFinished);
    frame.ShowItem("Other", Notice("Plain"));
    QVERIFY(loaded.wait(Wait));
    QVERIFY(PageHtml(frame.page()).contains("id=\"other\""));
    // Without any template the reader keeps what it shows.
    RemoveFile(home->data() + "ViewStyles/default.html");
    // Both files have to go: with the default left in place there would still be a template to
    // use.
    RemoveFile(home->data() + "ViewStyles/Other.html");
    loaded.clear();
    frame.ShowItem("Other", Notice("Plain"));
    // No load may start, so this wait has to run out. A passing test spends the full 1.5 seconds
    // here, which is why the long limit is not used.
    QVERIFY(!loaded.wait(1500));
    QVERIFY(PageHtml(frame.page()).contains("id=\"other\""));
  }

  // A single frame goes through four loads: a page before any item, an item, a page without a
  // title and a missing file. The spies are shared, so what is checked depends on this order.
  void reportsStateOnlyAfterTheFirstItem() {
    TExploreFrame frame;
    frame.show();
    QSignalSpy states(&frame, &TExploreFrame::ReaderStateChanged);
    QSignalSpy loaded(frame.page(), &QWebEnginePage::loadFinished);
    frame.Navigate(QString::fromStdString(addressPage));
    QVERIFY(loaded.wait(Wait));
    QVERIFY(SettlePage(frame.page()));
    QCOMPARE(states.count(), 0);  // quiet until an item is shown
    QCOMPARE(frame.CurrentUrl, QString::fromStdString(addressPage));

    frame.ShowItem("default", Notice("Plain"));
    QVERIFY(loaded.wait(Wait));
    QTRY_VERIFY_WITH_TIMEOUT(Kinds(states).contains(TExploreFrame::StateTitleChanged), Wait);
    QVERIFY(Kinds(states).contains(TExploreFrame::StateDownloadComplete));
    QCOMPARE(frame.StatusText, QString("完成。"));
    QCOMPARE(frame.CurrentUrl, QString::fromStdString(addressPage));  // writing a page keeps the address

    // The feed file itself keeps its path as the address; no title gives the address.
    std::string untitled = home->path() + "tmp/untitled.html";
    WriteAll(untitled, "<p>no title</p>");
    // Drops the item page's reports, so that the DocumentComplete found below must come from the
    // untitled page.
    states.clear();
    loaded.clear();
    frame.Navigate(QString::fromStdString(untitled));
    QVERIFY(loaded.wait(Wait));
    QVERIFY(Kinds(states).contains(TExploreFrame::StateDocumentComplete));
    QCOMPARE(frame.CurrentUrl, QString::fromStdString(untitled));
    // With no title element the address stands in as the title, and it may be set only after the
    // load has finished.
    QTRY_COMPARE_WITH_TIMEOUT(frame.PageTitle, QString::fromStdString(untitled), Wait);

    // A page that fails ends with the error text.
    loaded.clear();
    frame.Navigate(QString::fromStdString(home->path() + "tmp/missing.html"));
    // A failed load emits loadFinished too, with false as its argument. The wait thus succeeds,
    // and NavigateFailed carries the outcome.
    QVERIFY(loaded.wait(Wait));
    QVERIFY(frame.NavigateFailed);
    QCOMPARE(frame.StatusText, QString("发生错误。"));
  }

  // Opening by address normally turns scripts on, as for the plain page. A feed file opened
  // through the same Navigate call is the exception and keeps them off.
  void feedFilesShowWithoutScripts() {
    TExploreFrame frame;
    frame.show();
    QSignalSpy loaded(frame.page(), &QWebEnginePage::loadFinished);
    frame.Navigate(QString::fromStdString(feedPath));
    QVERIFY(loaded.wait(Wait));
    QVERIFY(!frame.ScriptsEnabled());
    QCOMPARE(frame.CurrentUrl, QString::fromStdString(feedPath));
  }

  void storedFeedShowsAsReadablePage() {
    // The stored feed names its stylesheet as ../readall.xsl, which from the feeds folder leads to
    // this place in the data folder. The source tree's own stylesheet is copied, so the test
    // covers the real one.
    WriteAll(home->data() + "readall.xsl", ReadAll(std::string(PELINOR_SOURCE_DIR) + "/data/readall.xsl"));
    std::string stored = home->data() + "feeds/{S}.xml";
    // The first item is marked read and has to show up as "item read"; the second is marked hidden
    // and has to be left out. The script in the description would change the page's title if it
    // ran.
    WriteAll(stored,
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
             "<?xml-stylesheet type='text/xsl' href=\"../readall.xsl\"?>\n"
             "<rss version=\"2.0\"><channel><title>Stored channel</title><link>http://127.0.0.1/</link>"
             "<item><title>First item </title><link>http://127.0.0.1/1</link><read>Y</read>"
             "<description><![CDATA[<b>bold</b><script>document.title='feed ran'</script>]]></description>"
             "</item><item><title>Hidden item</title><hide>Y</hide><description>h</description></item>"
             "</channel></rss>");
    TExploreFrame frame;
    frame.show();
    QSignalSpy loaded(frame.page(), &QWebEnginePage::loadFinished);
    frame.Navigate(QString::fromStdString(stored));
    QVERIFY(loaded.wait(Wait));
    QString html = PageHtml(frame.page());
    // On failure the first 400 characters are printed, which show whether the raw feed came
    // through instead of the transformed page.
    QVERIFY2(html.contains("<h1>"), qPrintable(html.left(400)));
    QVERIFY(html.contains("Stored channel"));
    QVERIFY(html.contains("<b>bold</b>"));
    QVERIFY(html.contains("item read"));
    QVERIFY(!html.contains("Hidden item"));
    // The channel's title has become the page's title; "feed ran" here would mean that the
    // description's script was executed.
    QTRY_COMPARE_WITH_TIMEOUT(frame.page()->title(), QString("Stored channel"), Wait);
  }

  void pageCannotCloseTheReader() {
    std::string closing = home->path() + "tmp/close.html";
    WriteAll(closing,
             "<html><head><title>closer</title></head><body><script>window.close();"
             "document.title='asked'</script></body></html>");
    // Made on the heap so that the QPointer can tell: had the page's request deleted the frame,
    // the pointer would turn null. A frame on the stack must not be deleted that way.
    auto* frame = new TExploreFrame;
    QPointer<TExploreFrame> alive(frame);
    frame->show();
    QSignalSpy loaded(frame->page(), &QWebEnginePage::loadFinished);
    frame->Navigate(QString::fromStdString(closing));
    QVERIFY(loaded.wait(Wait));
    // The script sets this title after its call to window.close(), so seeing it proves that the
    // call was made and the checks below are not passing for want of a request.
    QTRY_COMPARE_WITH_TIMEOUT(frame->page()->title(), QString("asked"), Wait);
    QVERIFY(SettlePage(frame->page()));
    QVERIFY(alive);
    QVERIFY(frame->isVisible());
    QCOMPARE(frame->page()->url(), QUrl::fromLocalFile(QString::fromStdString(closing)));
    delete frame;
  }

  // A row ends in one of four ways: a new tab, a refusal with a message, the desktop, or nothing
  // at all for javascript and blank text.
  void dropsOpenOnlyWebAddresses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");  // the address sent for a new tab
    QTest::addColumn<bool>("refused");      // a status message says it was refused
    QTest::addColumn<QString>("desktop");   // handed to the desktop
    // Blanks and line ends around the text are cut off before it is judged.
    QTest::newRow("address") << "  http://127.0.0.1/a \r\n"
                             << "http://127.0.0.1/a" << false << QString();
    QTest::newRow("host without scheme") << "example.test/page"
                                         << "http://example.test/page" << false << QString();
    QTest::newRow("javascript") << "javascript:alert(1)" << QString() << false << QString();
    QTest::newRow("javascript, any case") << " \tJaVaScRiPt:alert(1)" << QString() << false << QString();
    QTest::newRow("blank") << "   " << QString() << false << QString();
    QTest::newRow("file") << "file:///etc/passwd" << QString() << true << QString();
    QTest::newRow("local path") << "/etc/passwd" << QString() << true << QString();
    QTest::newRow("data") << "data:text/html,<script>alert(1)</script>" << QString() << true << QString();
    QTest::newRow("ftp") << "ftp://127.0.0.1/x" << QString() << true << QString();
    QTest::newRow("custom scheme") << "x-custom:payload" << QString() << true << QString();
    QTest::newRow("mail") << "mailto:someone@example.test" << QString() << false << "mailto:someone@example.test";
  }
  void dropsOpenOnlyWebAddresses() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(bool, refused);
    QFETCH(QString, desktop);
    QStringList handed;
    SetOpenUrlHook([&](const QString& url) { handed << url; });
    TExploreFrame frame;
    frame.resize(400, 300);
    frame.show();
    QSignalSpy dropped(&frame, &TExploreFrame::ReaderDropText);
    QSignalSpy refusals(&frame, &TExploreFrame::LinkRefused);
    // The drag events keep only a pointer to this object, so it has to live until both have been
    // sent.
    QMimeData data;
    data.setText(text);
    // A real drop event on the view, as the window system delivers it.
    QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame.view(), &enter);
    QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame.view(), &drop);
    // The counts are read directly after sendEvent with no waiting, so the frame has to decide
    // about the drop while it handles the event.
    if (expected.isEmpty()) {
      QCOMPARE(dropped.count(), 0);
    } else {
      QCOMPARE(dropped.count(), 1);
      QCOMPARE(dropped.at(0).at(0).toString(), expected);
    }
    QCOMPARE(refusals.count(), refused ? 1 : 0);
    if (refused) QVERIFY(refusals.at(0).at(0).toString().startsWith(QString::fromUtf8("已拒绝打开")));
    QCOMPARE(handed, desktop.isEmpty() ? QStringList() : QStringList{desktop});
  }

  // An item whose own link is not a web address shows nothing of it.
  void hostileItemLinksAreRefused_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("desktop");
    // Each text serves as both link and row name, and the empty second column means that the link
    // must be refused. The variants cover upper case, a host in a file address, a wrapped address
    // and leading blanks.
    for (const char* l :
         {"file:///etc/passwd", "FILE:///etc/passwd", "file://localhost/etc/passwd", "/etc/passwd",
          "javascript:document.title='ran'", "data:text/html,<title>ran</title>", "ftp://127.0.0.1:9/x",
          "x-custom:payload", "view-source:file:///etc/passwd", "about:srcdoc", " \tfile:///etc/passwd"})
      QTest::newRow(l) << QString::fromLatin1(l) << QString();
    QTest::newRow("mail") << "mailto:someone@example.test"
                          << "mailto:someone@example.test";
  }
  void hostileItemLinksAreRefused() {
    QFETCH(QString, link);
    QFETCH(QString, desktop);
    QStringList handed;
    SetOpenUrlHook([&](const QString& url) { handed << url; });
    // The data link contains tags. Escaped, they stay text in the feed's XML and the reader gets
    // the link back as written in the row.
    std::string escaped = link.toHtmlEscaped().toStdString();
    WriteAll(feedPath,
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>C</title>"
             "<item><title>Hostile</title><link>" +
                 escaped + "</link><description></description></item></channel></rss>");
    // The two modes reach the link by different routes: NODIRECT because the description is empty,
    // DIRECT because the mode asks for it. Both have to apply the same rule.
    for (const char* mode : {"NODIRECT", "DIRECT"}) {
      Unwrap(StoreSettingValue(MainSetting, "ShowInfoType", mode));
      handed.clear();
      TExploreFrame frame;
      frame.show();
      QSignalSpy loaded(frame.page(), &QWebEnginePage::loadFinished);
      // Without this wait, the end of the frame's opening page could be taken for the end of the
      // item's load, and the checks would run too early.
      QVERIFY(loaded.wait(Wait));  // the first about:blank
      QSignalSpy refusals(&frame, &TExploreFrame::LinkRefused);
      frame.ShowItem("default", Notice("Hostile"));
      QVERIFY(loaded.wait(Wait));
      QCOMPARE(frame.page()->url(), QUrl("about:blank"));
      QString html = PageHtml(frame.page());
      // A passwd file typically starts with an entry for root, so this text would show that a file
      // link had been loaded.
      QVERIFY2(!html.contains("root:"), qPrintable(html.left(200)));
      // The javascript and data rows would put "ran" into the page or its title.
      QVERIFY(!html.contains("ran"));
      QCOMPARE(frame.page()->title() == "ran", false);
      QVERIFY(!frame.ScriptsEnabled());
      if (desktop.isEmpty()) {
        // Exactly one message is expected: none would leave the user without a reason, and two
        // would mean the link was judged twice.
        QCOMPARE(refusals.count(), 1);
        QVERIFY(refusals.at(0).at(0).toString().contains(QString::fromUtf8("已拒绝打开")));
        QCOMPARE(handed, QStringList());
      } else {
        QCOMPARE(refusals.count(), 0);
        QCOMPARE(handed, QStringList{desktop});
      }
    }
  }

  // Clicks on the links of an item page, as the user makes them.
  void linksInItemPagesFollowTheRule_data() {
    // Plain links and those with target _blank reach the frame in different ways, as a navigation
    // and as a request for a new window, so both kinds have rows.
    QTest::addColumn<QString>("anchor");  // attributes of the one link of the page
    QTest::addColumn<QString>("outcome");
    QTest::newRow("file") << "href=\"file:///etc/passwd\""
                          << "refused";
    QTest::newRow("custom") << "href=\"x-custom:payload\""
                            << "refused";
    QTest::newRow("ftp") << "href=\"ftp://127.0.0.1:9/x\""
                         << "refused";
    QTest::newRow("web") << "href=\"LINK\""
                         << "opened";
    QTest::newRow("mail") << "href=\"mailto:someone@example.test\""
                          << "desktop";
    QTest::newRow("new tab, file") << "target=\"_blank\" href=\"file:///etc/passwd\""
                                   << "refused";
    QTest::newRow("new tab, web") << "target=\"_blank\" href=\"LINK\""
                                  << "new tab";
  }
  void linksInItemPagesFollowTheRule() {
    QFETCH(QString, anchor);
    QFETCH(QString, outcome);
    anchor.replace("LINK", QString::fromStdString(link));
    QStringList handed;
    SetOpenUrlHook([&](const QString& url) { handed << url; });
    // The anchor is stretched over the whole page, so the click in the test needs no knowledge of
    // the layout. CDATA lets its markup stand in the feed unescaped.
    WriteAll(feedPath,
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>C</title>"
             "<item><title>Links</title><link>" +
                 link + "</link><description><![CDATA[<a id=\"l\" " + anchor.toStdString() +
                 " style=\"position:absolute;left:0;top:0;width:100%;height:100%;display:block\">go</a>"
                 "]]></description></item></channel></rss>");
    TExploreFrame frame;
    frame.resize(400, 300);
    frame.show();
    // The click is an ordinary mouse event, so the window has to be on screen before the page can
    // take it.
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QSignalSpy loaded(frame.page(), &QWebEnginePage::loadFinished);
    QSignalSpy refusals(&frame, &TExploreFrame::LinkRefused);
    QSignalSpy tabs(&frame, &TExploreFrame::NewTabRequested);
    frame.ShowItem("default", Notice("Links"));
    QVERIFY(loaded.wait(Wait));
    QVERIFY(frame.ShowsItemPage());
    // Kept for the refused case, where the frame must still be at this address after the click.
    QUrl itemUrl = frame.page()->url();
    loaded.clear();
    // A real click in the middle of the page.
    QWidget* input = frame.view()->focusProxy();
    // Qt WebEngine takes input in an inner widget that the view names as its focus proxy. A click
    // sent to the view itself would not reach the page.
    QVERIFY(input);
    QTRY_VERIFY_WITH_TIMEOUT(input->isVisible(), Wait);
    QTest::qWait(300);  // the page is painted and takes input
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(150, 150));
    if (outcome == "refused") {
      // The click is handled in another process and its result comes back later, so the outcome is
      // waited for and not read at once.
      QTRY_COMPARE_WITH_TIMEOUT(refusals.count(), 1, Wait);
      QCOMPARE(tabs.count(), 0);
      QCOMPARE(frame.page()->url(), itemUrl);
      QVERIFY(frame.ShowsItemPage());
    } else if (outcome == "opened") {
      QVERIFY(loaded.wait(Wait));
      QCOMPARE(frame.page()->url(), QUrl(QString::fromStdString(link)));
      // Following a link out of an item page does not leave the feed: the web page it leads to
      // keeps the context and has its scripts off.
      QVERIFY(frame.InFeedContext());
      QVERIFY(!frame.ScriptsEnabled());
      QCOMPARE(frame.CurrentUrl, QString::fromStdString(link));
    } else if (outcome == "desktop") {
      QTRY_COMPARE_WITH_TIMEOUT(handed, QStringList{"mailto:someone@example.test"}, Wait);
      QCOMPARE(refusals.count(), 0);
    } else {
      QTRY_COMPARE_WITH_TIMEOUT(tabs.count(), 1, Wait);
      QCOMPARE(tabs.at(0).at(0).toString(), QString::fromStdString(link));
      QCOMPARE(tabs.at(0).at(1).toBool(), true);  // opened as a link from a feed
    }
  }

  // A web article reached from an item keeps its web frames (with scripts
  // off); the item page itself gets none (its markup is scrubbed of them, and
  // a frame the scrub would miss is not loaded either).
  void webPagesFromFeedsKeepTheirWebFrames() {
    // The article names its frame by a relative address, which leads back to this server, where
    // the requests can be counted.
    server->ServeText("/framed.html", "<html><body>framed</body></html>", "text/html");
    server->ServeText("/article.html",
                      "<html><head><title>article</title></head><body>"
                      "<iframe src=\"/framed.html\"></iframe></body></html>",
                      "text/html");
    WriteAll(feedPath,
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>C</title>"
             "<item><title>Article</title><link>" +
                 server->Url("/article.html") + "</link><description></description></item></channel></rss>");
    TExploreFrame frame;
    frame.show();
    QSignalSpy loaded(frame.page(), &QWebEnginePage::loadFinished);
    frame.ShowItem("default", Notice("Article"));
    QVERIFY(loaded.wait(Wait));
    // The request count shows that the frame was really fetched; the article's own markup would
    // contain the iframe tag either way.
    QTRY_COMPARE_WITH_TIMEOUT(server->RequestCount("/framed.html"), 1, Wait);
    QVERIFY(frame.InFeedContext());
    QVERIFY(!frame.ScriptsEnabled());

    // An item page with a frame the scrub would not see: written directly.
    server->ClearRequests();
    loaded.clear();
    frame.WritePage("<html><body><iframe src=\"" + QString::fromStdString(server->Url("/framed.html")) +
                    "\"></iframe><img src=\"" + QString::fromStdString(server->Url("/after.png")) +
                    "\"></body></html>");
    QVERIFY(loaded.wait(Wait));
    // The image stands after the frame in the page. Once it has been asked for, the engine has got
    // past the frame, so a count of zero for the frame means it was blocked and not merely late.
    // The image need not exist, as only the request counts.
    QTRY_COMPARE_WITH_TIMEOUT(server->RequestCount("/after.png"), 1, Wait);
    QCOMPARE(server->RequestCount("/framed.html"), 0);
  }

  // Calls RequestNewTab directly, without a page or a click. The frame is not shown and no load is
  // awaited, so each outcome has to be there when the call returns.
  void newTabRequestsFollowTheRule() {
    QStringList handed;
    SetOpenUrlHook([&](const QString& url) { handed << url; });
    TExploreFrame frame;
    QSignalSpy refusals(&frame, &TExploreFrame::LinkRefused);
    QSignalSpy tabs(&frame, &TExploreFrame::NewTabRequested);
    struct Case {
      const char* url;
      const char* outcome;
    } cases[] = {{"http://127.0.0.1:9/a", "tab"},  {"https://127.0.0.1:9/b", "tab"}, {"file:///etc/passwd", "refused"},
                 {"data:text/html,x", "refused"},  {"javascript:x()", "refused"},    {"x-custom:1", "refused"},
                 {"mailto:a@example.test", "mail"}};
    for (const Case& c : cases) {
      // The three records are shared by all cases, so they are emptied each time and every count
      // below belongs to one address.
      refusals.clear();
      tabs.clear();
      handed.clear();
      frame.RequestNewTab(QUrl(QString::fromLatin1(c.url)));
      QCOMPARE(tabs.count(), QString(c.outcome) == "tab" ? 1 : 0);
      QCOMPARE(refusals.count(), QString(c.outcome) == "refused" ? 1 : 0);
      QCOMPARE(handed.size(), QString(c.outcome) == "mail" ? 1 : 0);
    }
    // A page the user opened by address opens its new tabs as ordinary pages.
    tabs.clear();
    // The second argument of the signal tells whether the link came from a feed. This frame has
    // shown no item, so it is false, whereas the click on an item page's link gives true.
    frame.RequestNewTab(QUrl("http://127.0.0.1:9/c"));
    QCOMPARE(tabs.at(0).at(1).toBool(), false);
  }

  void contextMenuProvidersGetTheLink() {
    QUrl seen;
    // The action is created with the parent handed in, so the caller's object owns it and deletes
    // it.
    TExploreFrame::AddContextMenuProvider([&](TExploreFrame*, const QUrl& link, QObject* parent) {
      seen = link;
      auto* a = new QAction("Save link", parent);
      a->setObjectName("SaveLinkMenu");
      return QList<QAction*>{a};
    });
    TExploreFrame frame;
    QObject owner;
    // No menu is opened: the list is asked for directly, with the link that a right click would
    // have supplied. As no other provider is registered, exactly one action comes back.
    QList<QAction*> actions = frame.ContextMenuActions(QUrl("http://127.0.0.1/l"), &owner);
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions[0]->objectName(), QString("SaveLinkMenu"));
    QCOMPARE(actions[0]->parent(), &owner);
    QCOMPARE(seen, QUrl("http://127.0.0.1/l"));
  }

  void favouritesPropertiesAndSave() {
    TExploreFrame frame;
    frame.show();
    QSignalSpy loaded(frame.page(), &QWebEnginePage::loadFinished);
    frame.ShowItem("default", Notice("Plain"));
    QVERIFY(loaded.wait(Wait));
    // The page was written from a template, so the favourite has to take the item's link, as the
    // checks below show, and not an address of the page itself.
    QVERIFY(frame.AddToFavorites());
    auto favs = LoadFavorites();
    QCOMPARE(int(favs.size()), 1);
    QCOMPARE(QString::fromStdString(favs[0].url), QString::fromStdString(link));
    QCOMPARE(QString::fromStdString(favs[0].title), QString("Plain"));

    loaded.clear();
    frame.Navigate(QString::fromStdString(addressPage));
    QVERIFY(loaded.wait(Wait));
    // The rows are checked by position: row 1 holds the address and row 2 the size in bytes, which
    // must equal the file's length. Reordering them breaks this test.
    auto rows = frame.PageProperties();
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[1].second, QString::fromStdString(addressPage));
    QCOMPARE(rows[2].second.toLongLong(), qint64(ReadAll(addressPage).size()));

    QString saved = QString::fromStdString(home->path() + "tmp/saved.html");
    QVERIFY(frame.SavePageTo(saved));
    // The engine writes the file in the background, so a true result from SavePageTo does not mean
    // that the file is complete or even there yet.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saved).size() > 0, Wait);
  }

 private:
  // Goes on behind the inserted text, so a replacement that contains the searched text is not
  // replaced again. With "a" to "aa", "ba" turns into "baa" at position 1 and the search resumes
  // at 3, where it ends. The searched text must not be empty, as it would then be found at every
  // position.
  static std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
    return s;
  }
  // Names an item by its feed file and title. The title has to be written as in the feed, trailing
  // space included. The tree item id is a fixed number that no check compares.
  ITEM_NOTICE_STRUCT Notice(const std::string& title) {
    ITEM_NOTICE_STRUCT n;
    n.feedPath = feedPath;
    n.title = title;
    n.treeItemId = 7;
    return n;
  }
  // A spy entry is the argument list of one emission, and its second argument is the kind of
  // state. Order and repeats are kept, so callers ask with contains instead of comparing lists.
  static QList<int> Kinds(const QSignalSpy& spy) {
    QList<int> k;
    for (const auto& args : spy) k << args.at(1).toInt();
    return k;
  }
  // Both are made by init and released by cleanup, so no files or recorded requests pass from one
  // test to the next.
  std::unique_ptr<TempHome> home;
  std::unique_ptr<LoopbackHttpServer> server;
  // Valid only for the current home and server. init sets all three again each time, since folder
  // and address may differ from one test to the next.
  std::string link;
  std::string addressPage;
  std::string feedPath;
};

QTEST_MAIN(ExploreFramTest)
#include "ExploreFram_test.moc"
