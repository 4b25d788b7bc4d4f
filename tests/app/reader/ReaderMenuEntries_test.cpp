/*
 * Drives a reader frame's context menu entries from the stored entry to the handoff record they
 * produce. Before each test, init() builds a new temporary home and installs three callbacks that
 * record handoffs, opened tabs and close requests in the fixture's vectors, which the tests then
 * inspect. For the RSS search a real page is loaded, the selection page appears in a tab made by
 * the second callback, and a script clicks in it until the first callback receives the choice. The
 * page work is asynchronous, so results are awaited with QTRY macros.
 */
#include "app/reader/ReaderMenuEntries.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

#include "TestSupport.h"
#include "app/reader/ExploreFram.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/reader/ReaderMenuExt.h"
#include "core/reader/RssLinkPage.h"

namespace {
// Upper limit in milliseconds; a wait ends as soon as its signal or condition arrives.
constexpr int Wait = 20000;

// The one selection page in the private temporary folder (a new name each time).
std::string SelectionPageFile() {
  QStringList found = QDir(QString::fromStdString(GetTempFolder()))
                          .entryList({QString::fromLatin1(RssLinkPageFilePrefix) + "*.htm"}, QDir::Files);
  // No match and several matches both give an empty string, so a second page in the folder cannot
  // pass for the expected one.
  return found.size() == 1 ? GetTempFolder() + found[0].toStdString() : std::string();
}

QStringList Texts(const QList<QAction*>& actions) {
  QStringList out;
  for (QAction* a : actions) out << a->text();
  return out;
}

// Shows the frame and opens the file in it; false when it did not finish loading.
bool ShowPage(TExploreFrame& frame, const std::string& file) {
  frame.show();
  // The spy must exist before Navigate() starts the load, or the signal could be missed.
  QSignalSpy loaded(frame.page(), &QWebEnginePage::loadFinished);
  frame.Navigate(QString::fromStdString(file));
  return loaded.wait(Wait);
}
}  // namespace

class ReaderMenuEntriesTest : public QObject {
  Q_OBJECT
 public:
  // QTEST_MAIN calls initMain() before it creates the application object, and this attribute has
  // to be set before that point for the web engine.
  static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

 private slots:
  void init() {
    home = std::make_unique<TempHome>();
    // closed still holds pointers to frames that cleanup() deleted after the previous test, so it
    // is emptied here before anything reads it.
    handed.clear();
    opened.clear();
    closed.clear();
    // The callbacks capture the fixture, which outlives each test. The second returns a live,
    // shown frame. The third just records the request and deletes nothing, so a "closed" tab stays
    // valid until cleanup().
    ReaderMenuEntries::Install({[this](const HandoffRecord& r) { handed.push_back(r); },
                                [this](const QUrl& url) {
                                  auto* tab = new TExploreFrame;
                                  tab->resize(600, 400);
                                  tab->show();
                                  tab->Navigate(url.toString());
                                  opened.push_back(tab);
                                  return tab;
                                },
                                [this](TExploreFrame* tab) { closed.push_back(tab); }});
  }
  void cleanup() {
    // The fixture owns the tabs made by the open callback. They go before the temporary home whose
    // files they display.
    for (TExploreFrame* f : opened) delete f;
    opened.clear();
    home.reset();
  }

  void entriesFollowTheOptionsFile() {
    TExploreFrame frame;
    QObject menu;
    QVERIFY(frame.ContextMenuActions(QUrl(), &menu).isEmpty());
    WriteReaderMenuEntry({"Save page", "res:///x/libnubra.so/RT_HTML/334", 0});
    // The third field limits where an entry appears: with 0 it is offered with or without a link,
    // with MenuExtContextLinks just when a link address is passed.
    WriteReaderMenuEntry({"Save link", "res:///x/libnubra.so/RT_HTML/335", MenuExtContextLinks});
    WriteReaderMenuEntry({"Find RSS", "res:///x/libnubra.so/RT_HTML/336", 0});
    // An empty address means no link was hit, so "Save link" is left out and the other two keep
    // the order in which they were written.
    QCOMPARE(Texts(frame.ContextMenuActions(QUrl(), &menu)), QStringList({"Save page", "Find RSS"}));
    QList<QAction*> onLink = frame.ContextMenuActions(QUrl("http://example.com/rss.xml"), &menu);
    QCOMPARE(Texts(onLink), QStringList({"Save page", "Save link", "Find RSS"}));
    // Index 1 is "Save link". The record carries the link's address although the frame never
    // loaded a page.
    onLink[1]->trigger();
    QCOMPARE(int(handed.size()), 1);
    QCOMPARE(handed[0].url, std::string("http://example.com/rss.xml"));
    QCOMPARE(handed[0].kind, HandoffKindLink);
  }

  void savePageHandsTheCurrentPageOver() {
    std::string page = home->path() + "tmp/page.html";
    WriteAll(page, "<html><head><title>My page</title></head><body>x</body></html>");
    TExploreFrame frame;
    QVERIFY(ShowPage(frame, page));
    WriteReaderMenuEntry({"Save page", "res:///x/libnubra.so/RT_HTML/334", 0});
    QObject menu;
    frame.ContextMenuActions(QUrl(), &menu).first()->trigger();
    QCOMPARE(int(handed.size()), 1);
    QCOMPARE(handed[0].title, std::string("My page"));
    // The record holds the page's address in file URL form, not the plain path given to
    // Navigate().
    QCOMPARE(handed[0].url, QUrl::fromLocalFile(QString::fromStdString(page)).toString().toStdString());
    QCOMPARE(handed[0].kind, HandoffKindPage);
  }

  void findRssLinksShowsTheSelectionPageAndHandsTheChoiceOver() {
    std::string page = home->path() + "tmp/links.html";
    // Three cases: a link that does not count as RSS, one with "RSS" in capitals and markup
    // characters in its text, and one with a quoted query value and no text at all.
    WriteAll(page,
             "<html><head><title>Links</title></head><body><a href='http://a.example/index.html'>home</a>"
             "<a id='one' href='http://a.example/RSS/news.xml'>News &lt;feed&gt;</a>"
             "<a href='http://a.example/x.rss?a=1&amp;b=\"2\"'></a></body></html>");
    TExploreFrame frame;
    QVERIFY(ShowPage(frame, page));
    ReaderMenuEntries::FindRssLinks(&frame);
    // The links come from the page asynchronously, so this loop keeps events running until the
    // selection tab is opened.
    QTRY_COMPARE_WITH_TIMEOUT(int(opened.size()), 1, Wait);
    std::string selection = ReadAll(SelectionPageFile());
    QVERIFY(selection.find("value=\"http://a.example/RSS/news.xml\"") != std::string::npos);
    // The link text must stay escaped in the written file, otherwise "<feed>" would be read as a
    // tag.
    QVERIFY(selection.find("News &lt;feed&gt;") != std::string::npos);
    QVERIFY(selection.find("index.html") == std::string::npos);
    TExploreFrame* tab = opened[0];
    // The title shows that the selection page has reached the tab; a script run earlier would not
    // find the check boxes.
    QTRY_VERIFY_WITH_TIMEOUT(tab->page()->title() == RssLinkPageTitle, Wait);
    // The user picks the second RSS link and presses OK.
    tab->page()->runJavaScript(
        "document.getElementsByName('RSSAddCheck')[1].click();"
        "document.getElementById('OkBtn').click();");
    QTRY_COMPARE_WITH_TIMEOUT(int(handed.size()), 1, Wait);
    // Box 1 is the x.rss link because index.html got no box. The entity became a plain "&" and the
    // quotes became %22 on the way through the page.
    QCOMPARE(handed[0].url, std::string("http://a.example/x.rss?a=1&b=%222%22"));
    QCOMPARE(handed[0].title, std::string(RssLinkPageTitle));
    QCOMPARE(handed[0].kind, HandoffKindLink);
    QCOMPARE(int(closed.size()), 1);
  }

  void announcedFeedsAreOfferedFirst() {
    MakeFolders(home->path() + "tmp/blog");
    std::string page = home->path() + "tmp/blog/index.html";
    // Of the four link elements two are feeds: the type may carry a charset and "Alternate" may be
    // in capitals, while the stylesheet and the text/html alternate are skipped.
    WriteAll(page,
             "<html><head><title>Blog</title>"
             "<link rel='stylesheet' type='text/css' href='s.css'>"
             "<link rel='alternate' type='application/atom+xml' title='Posts (Atom)' href='feeds/atom.xml'>"
             "<link rel='alternate' type='text/html' href='other.html'>"
             "<link rel='Alternate' type='application/rss+xml; charset=utf-8' title='Comments' href='/c.php'>"
             "</head><body><a href='http://a.example/rss.xml'>RSS</a></body></html>");
    TExploreFrame frame;
    QVERIFY(ShowPage(frame, page));
    ReaderMenuEntries::FindRssLinks(&frame);
    QTRY_COMPARE_WITH_TIMEOUT(int(opened.size()), 1, Wait);
    std::string selection = ReadAll(SelectionPageFile());
    // Relative addresses resolve against the page: "feeds/atom.xml" lands below tmp/blog, "/c.php"
    // at the file system root.
    std::string atom =
        QUrl::fromLocalFile(QString::fromStdString(home->path() + "tmp/blog/feeds/atom.xml")).toString().toStdString();
    size_t first = selection.find("value=\"" + atom + "\"");
    size_t second = selection.find("value=\"file:///c.php\"");
    size_t third = selection.find("value=\"http://a.example/rss.xml\"");
    QVERIFY(first != std::string::npos);
    QVERIFY(second != std::string::npos);
    QVERIFY(third != std::string::npos);
    // Announced feeds keep their document order and come before the RSS link found in the body.
    QVERIFY(first < second && second < third);
    QVERIFY(selection.find("Posts (Atom)") != std::string::npos);
    QVERIFY(selection.find("other.html") == std::string::npos);
    QVERIFY(selection.find("s.css") == std::string::npos);
    // Choosing the announced feed hands it over.
    TExploreFrame* tab = opened[0];
    QTRY_VERIFY_WITH_TIMEOUT(tab->page()->title() == RssLinkPageTitle, Wait);
    tab->page()->runJavaScript(
        "document.getElementsByName('RSSAddCheck')[0].click();"
        "document.getElementById('OkBtn').click();");
    QTRY_COMPARE_WITH_TIMEOUT(int(handed.size()), 1, Wait);
    QCOMPARE(handed[0].url, atom);
  }

  void pageWithoutRssLinksOnlyTellsSo() {
    std::string page = home->path() + "tmp/none.html";
    // "feed.xml" with the text "feed" is not enough to count as an RSS link.
    WriteAll(page, "<html><body><a href='http://a.example/feed.xml'>feed</a></body></html>");
    TExploreFrame frame;
    QVERIFY(ShowPage(frame, page));
    QString seen;
    QTimer poll;
    // A modal box would block the test, so the timer looks for it, notes its text and accepts it.
    // It starts before FindRssLinks() so that it also works if the box opens inside that call.
    connect(&poll, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        seen = box->text();
        box->accept();
      }
    });
    poll.start(10);
    ReaderMenuEntries::FindRssLinks(&frame);
    QTRY_COMPARE_WITH_TIMEOUT(seen, QString("Didn't found any RSS link in this page!"), Wait);
    QVERIFY(opened.empty());
  }

 private:
  std::unique_ptr<TempHome> home;
  std::vector<HandoffRecord> handed;
  std::vector<TExploreFrame*> opened;
  // Used for counting; these pointers are not owned here.
  std::vector<TExploreFrame*> closed;
};

QTEST_MAIN(ReaderMenuEntriesTest)
#include "ReaderMenuEntries_test.moc"
