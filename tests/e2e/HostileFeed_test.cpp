// Hostile feeds through the real main window: the whole-feed page runs no
// script, handler, refresh, frame or object of an item and shows its pictures;
// an item's own link that is not a web address shows nothing and says so in
// the status bar; tabs opened from feed content keep scripts off.
#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <memory>

#include "../app/AppTestSupport.h"
#include "../app/WebPageHtml.h"
#include "LoopbackHttpServer.h"
#include "app/lists/ItemNotice.h"
#include "app/platform/NubraLibrary.h"
#include "app/reader/ExploreFram.h"
#include "app/window/MainForm.h"
#include "app/window/PageControl.h"
#include "app/window/StatusPanel.h"
#include "app/window/TabArea.h"
#include "core/settings/Settings.h"

using namespace apptest;

namespace {
// Upper bound in milliseconds for the page loads and requests waited on below; a wait ends as soon
// as its condition holds.
constexpr int Wait = 20000;
// Both the feed's file name and its entry in the channel list are built from this id, so the two
// have to stay the same.
const char* kLid = "{EEEEEEEE-0000-0000-0000-000000000016}";

// Encodes a small picture in memory. QByteArray::toStdString copies by length, so the zero bytes
// inside a PNG survive.
std::string PngBytes() {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}
}  // namespace

// Each test function gets a fresh home, server and window from init(). The members are declared in
// dependency order, so that even without cleanup() the window would be destroyed before the server
// and the home.
class HostileFeedTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;
  std::unique_ptr<LoopbackHttpServer> server_;
  std::unique_ptr<TVuvEzedMainForm> form_;
  std::string feed_;

  std::string Url(const std::string& path) { return server_->Url(path); }
  // What the hostile descriptions would have asked the server for.
  QStringList HostileRequests() {
    QStringList out;
    // rfind with position 0 is a starts-with test. The paths are returned rather than a count, so
    // a failed comparison names the element that got through, for example /hostile/frame.
    for (const HttpRequest& r : server_->Requests())
      if (r.path.rfind("/hostile/", 0) == 0) out << QString::fromStdString(r.path);
    return out;
  }
  // CDATA carries the description's markup unescaped into the XML, so a description must not
  // contain the closing "]]>". Title and link go in as they are and must already be valid XML
  // text.
  std::string Item(const std::string& title, const std::string& link, const std::string& description) {
    return "<item><title>" + title + "</title><link>" + link + "</link><description><![CDATA[" + description +
           "]]></description></item>";
  }

 private slots:
  // The order matters: the folders come from the temporary home, the feed text needs the server's
  // address, and the window is opened last, over files that are complete.
  void init() {
    home_ = std::make_unique<TempHome>();
    server_ = std::make_unique<LoopbackHttpServer>();
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    // The feed below names ..\readall.xsl as its style sheet. The project's own file is copied in,
    // so the page is checked as the real style sheet writes it.
    WriteAll(home_->data() + "readall.xsl", ReadAll(std::string(PELINOR_SOURCE_DIR) + "/data/readall.xsl"));
    WriteAll(ViewStylesFolder() + "default.html",
             ReadAll(std::string(PELINOR_SOURCE_DIR) + "/data/ViewStyles/default.html"));
    server_->Serve("/pic.png", HttpResponse::Text(PngBytes(), "image/png"));
    // Pictures named relative to the item's link, or to the channel's.
    for (const char* relative : {"/news/rel.png", "/img/abs.png", "/chan.png"})
      server_->Serve(relative, HttpResponse::Text(PngBytes(), "image/png"));
    // The page's load ends only after this picture: anything a refresh or a
    // script would have started has happened by then.
    HttpResponse slow = HttpResponse::Text(PngBytes(), "image/png");
    // A page's load waits for its pictures, so this holds loadFinished back by half a second,
    // while a refresh with delay 0 or an inline script would act at once.
    slow.delay = std::chrono::milliseconds(500);
    server_->Serve("/slow.png", slow);
    server_->ServeText("/article.html", "<html><head><title>Article</title></head><body>article</body></html>",
                       "text/html");
    feed_ = FeedsFolder() + kLid + ".xml";
    // One item for each way of starting a request, each with its own /hostile/ path. The plain
    // words beside some of them, such as "first text", later show that the item was kept and just
    // the markup removed.
    WriteAll(feed_,
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
             "<?xml-stylesheet type='text/xsl' href=\"..\\readall.xsl\"?>\r\n"
             "<rss version=\"2.0\"><channel><title>Hostile</title><link>" +
                 Url("/") + "</link><description>d</description>" +
                 Item("Refresh", Url("/article.html"),
                      "<meta http-equiv=\"refresh\" content=\"0;url=" + Url("/hostile/refresh") + "\">first text") +
                 Item("Script", Url("/article.html"),
                      "<script>new Image().src='" + Url("/hostile/script") + "'</script>script text") +
                 Item("Handler", Url("/article.html"),
                      "<img src=\"" + Url("/missing.png") + "\" onerror=\"new Image().src='" + Url("/hostile/handler") +
                          "'\">") +
                 Item("Frame", Url("/article.html"),
                      "<iframe src=\"" + Url("/hostile/frame") + "\"></iframe><frameset><frame src=\"" +
                          Url("/hostile/frameset") + "\"></frameset>frame text") +
                 Item("Object", Url("/article.html"),
                      "<object data=\"" + Url("/hostile/object") + "\"></object><embed src=\"" + Url("/hostile/embed") +
                          "\">") +
                 Item("Picture", Url("/article.html"),
                      "<img id=\"pic\" src=\"" + Url("/pic.png") + "\"><img src=\"" + Url("/slow.png") + "\">") +
                 Item("Relative", Url("/news/story.html"), "<img src=\"rel.png\"><img src=\"/img/abs.png\">") +
                 Item("ChannelRelative", "", "<img src=\"chan.png\">") + Item("Passwd", "file:///etc/passwd", "") +
                 "</channel></rss>");
    WriteChannels(Channel("Hostile", Url("/feed.xml"), kLid));
    QVERIFY(ShowNewForm(form_));
  }
  // The window goes first, since its pages may still be using the server and the files in the
  // home.
  void cleanup() {
    form_.reset();
    server_.reset();
    home_.reset();
  }

  void wholeFeedIsScrubbedAndShowsPictures() {
    // The count before the call is also the index at which the new tab is expected, which is how
    // the test finds it below.
    int tabs = form_->Tabs().ReaderPages()->count();
    ITEM_NOTICE_STRUCT r;
    r.feedPath = feed_;
    r.title = "Hostile";
    r.treeItemId = 4242;  // no reader tab belongs to it yet
    form_->Tabs().DispatchNotice(NOTICE_SHOW_FEED, r);
    QCOMPARE(form_->Tabs().ReaderPages()->count(), tabs + 1);
    auto* reader = qobject_cast<TExploreFrame*>(form_->Tabs().ReaderPages()->widget(tabs));
    QVERIFY(reader);
    // The spy is connected after the dispatch. That works as long as the load finishes from the
    // event loop, which runs again in wait().
    QSignalSpy loaded(reader->page(), &QWebEnginePage::loadFinished);
    QVERIFY(loaded.wait(Wait));
    QTRY_VERIFY_WITH_TIMEOUT(server_->RequestCount("/pic.png") >= 1, Wait);
    // Compared without waiting: the load has ended, so this picture must have been fetched, and
    // exactly once.
    QCOMPARE(server_->RequestCount("/slow.png"), 1);
    // The base differs by item: rel.png against /news/story.html gives /news/rel.png, /img/abs.png
    // starts at the server's root, and chan.png of the item without a link resolves against the
    // channel's "/" to /chan.png.
    for (const char* relative : {"/news/rel.png", "/img/abs.png", "/chan.png"})
      QTRY_VERIFY2_WITH_TIMEOUT(server_->RequestCount(relative) >= 1, relative, Wait);
    QUrl shown = reader->page()->url();
    QString html = PageHtml(reader->page());
    // Comes before the checks for absent markup, which an empty or failed page would pass as well.
    QVERIFY2(html.contains("class=\"item"), qPrintable(html.left(600)));
    QVERIFY(html.contains("first text"));
    QVERIFY(html.contains("script text"));
    QVERIFY(html.contains("frame text"));
    QVERIFY(html.contains("id=\"pic\""));
    // The last entry, "/hostile/", also catches an address left behind in an attribute or as text,
    // even where nothing requested it. The message shows the markup around the hit.
    for (const char* gone :
         {"<script", "onerror", "<iframe", "<frame", "<object", "<embed", "http-equiv=\"refresh", "/hostile/"})
      QVERIFY2(!html.contains(gone, Qt::CaseInsensitive),
               qPrintable(QString(gone) + " in " + html.mid(html.indexOf(gone, 0, Qt::CaseInsensitive) - 200, 400)));
    QCOMPARE(HostileRequests(), QStringList());
    QCOMPARE(reader->page()->url(), shown);  // no refresh moved it
    QVERIFY(!reader->ScriptsEnabled());
    QVERIFY(reader->InFeedContext());
    QCOMPARE(reader->CurrentUrl, QString::fromStdString(feed_));

    // Shown again in the same tab (the tab belongs to the node now).
    reader->TreeItemId = 4242;
    // Spy and request log are both emptied, so the checks below can be met by the second load
    // alone.
    loaded.clear();
    server_->ClearRequests();
    form_->Tabs().DispatchNotice(NOTICE_SHOW_FEED, r);
    // Same count as after the first showing: the notice's treeItemId now matches the tab's, so the
    // tab is reused.
    QCOMPARE(form_->Tabs().ReaderPages()->count(), tabs + 1);
    QVERIFY(loaded.wait(Wait));
    QTRY_VERIFY_WITH_TIMEOUT(server_->RequestCount("/pic.png") >= 1, Wait);
    QCOMPARE(HostileRequests(), QStringList());
    QCOMPARE(reader->CurrentUrl, QString::fromStdString(feed_));
  }

  void itemLinkThatIsNoWebAddressShowsNothing() {
    ITEM_NOTICE_STRUCT r;
    r.feedPath = feed_;
    r.title = "Passwd";
    r.treeItemId = 77;
    TExploreFrame* reader = form_->Tabs().ShowItemInReader(r);
    QVERIFY(reader);
    QSignalSpy loaded(reader->page(), &QWebEnginePage::loadFinished);
    QVERIFY(loaded.wait(Wait));
    QCOMPARE(reader->page()->url(), QUrl("about:blank"));
    // "root:" is how the password file's first entry normally begins, so finding it would mean the
    // local file was displayed.
    QVERIFY(!PageHtml(reader->page()).contains("root:"));
    // Checks the fixed beginning of the message, which says that opening was refused; the address
    // it names is checked separately below.
    QVERIFY2(form_->Status().Message().startsWith(QString::fromUtf8("已拒绝打开")),
             qPrintable(form_->Status().Message()));
    QVERIFY(form_->Status().Message().contains("file:///etc/passwd"));
  }

  void tabsOpenedFromFeedContentKeepScriptsOff() {
    // The script leaves two traces if it runs: the title changes from "before" to "ran", and a
    // request for /hostile/script reaches the server.
    server_->ServeText("/scripted.html",
                       "<html><head><title>before</title></head><body><script>document.title='ran';"
                       "new Image().src='/hostile/script'</script></body></html>",
                       "text/html");
    ITEM_NOTICE_STRUCT r;
    r.feedPath = feed_;
    r.title = "Picture";
    r.treeItemId = 78;
    TExploreFrame* item = form_->Tabs().ShowItemInReader(r);
    QVERIFY(item);
    QSignalSpy itemLoaded(item->page(), &QWebEnginePage::loadFinished);
    QVERIFY(itemLoaded.wait(Wait));
    // The precondition for both ways below: the tab must be showing feed content for the new tabs
    // to inherit its restriction.
    QVERIFY(item->ShowsItemPage());

    // A new window asked for by the item page, and a link dropped on it.
    for (int way = 0; way < 2; ++way) {
      // Counted anew in each round, because the tab opened by the first way stays open during the
      // second.
      int tabs = form_->Tabs().ReaderPages()->count();
      if (way == 0) {
        item->RequestNewTab(QUrl(QString::fromStdString(Url("/scripted.html"))));
      } else {
        QMimeData data;
        data.setText(QString::fromStdString(Url("/scripted.html")));
        item->DropData(&data);
      }
      QCOMPARE(form_->Tabs().ReaderPages()->count(), tabs + 1);
      auto* tab = qobject_cast<TExploreFrame*>(form_->Tabs().ReaderPages()->widget(tabs));
      QVERIFY(tab);
      QSignalSpy loaded(tab->page(), &QWebEnginePage::loadFinished);
      QVERIFY(loaded.wait(Wait));
      // The page itself must have arrived; otherwise the unchanged title and the missing request
      // would prove nothing about scripts.
      QCOMPARE(tab->page()->url(), QUrl(QString::fromStdString(Url("/scripted.html"))));
      QVERIFY(tab->InFeedContext());
      QVERIFY(!tab->ScriptsEnabled());
      QCOMPARE(tab->page()->title(), QString("before"));
      QCOMPARE(HostileRequests(), QStringList());
    }

    // What the user types into the address box runs as an ordinary page.
    TExploreFrame* typed = form_->Tabs().OpenReaderTab(QString::fromStdString(Url("/scripted.html")));
    QVERIFY(typed);
    // The counterpart to the loop above: the same page does run its script here, so "before" there
    // came from the tab's setting and not from a broken page. The script's own request is expected
    // now, so HostileRequests() is not compared again.
    QTRY_COMPARE_WITH_TIMEOUT(typed->page()->title(), QString("ran"), Wait);
    QVERIFY(typed->ScriptsEnabled());
  }
};

PELINOR_APP_TEST_MAIN(HostileFeedTest)
#include "HostileFeed_test.moc"
