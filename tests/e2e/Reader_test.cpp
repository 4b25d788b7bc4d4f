// The reader through the real main window, as a new user meets it: items read
// through templates, style switch, DIRECT mode, the address box, a dropped
// link, the language switch and the interface plug-in.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <memory>

#include "../app/AppTestSupport.h"
#include "../app/WebPageHtml.h"
#include "LoopbackHttpServer.h"
#include "ResultCheck.h"
#include "app/lists/ItemNotice.h"
#include "app/platform/NubraLibrary.h"
#include "app/reader/ExploreFram.h"
#include "app/reader/LanguageMenu.h"
#include "app/reader/ViewStyles.h"
#include "app/window/MainForm.h"
#include "app/window/PageControl.h"
#include "app/window/StatusPanel.h"
#include "app/window/TabArea.h"
#include "core/settings/Settings.h"

using namespace apptest;

namespace {

// Milliseconds. Upper limit for page loads and polled comparisons here, so a page that hangs ends
// in a failed check.
constexpr int Wait = 20000;
// Base name of the feed file: init() writes FeedsFolder() + kLid + ".xml", and Record() points at
// that file through feed_.
const char* kLid = "{CCCCCCCC-0000-0000-0000-000000000003}";

}  // namespace

class ReaderTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;
  // Declared between home_ and form_: members are destroyed in reverse order, so the window goes
  // before the server it loads from, and the folder last, as in cleanup().
  std::unique_ptr<LoopbackHttpServer> server_;
  std::unique_ptr<TVuvEzedMainForm> form_;
  std::string feed_;
  std::string articlePage_;
  std::string articleUrl_;

  // Both items share the feed path and tree id 1, so the title alone tells one record from
  // another.
  ITEM_NOTICE_STRUCT Record(const std::string& title) {
    ITEM_NOTICE_STRUCT r;
    r.feedPath = feed_;
    r.title = title;
    r.treeItemId = 1;
    return r;
  }
  // Null when no reader came back or no load finished within Wait. The spy is attached after the
  // call, so this relies on loadFinished arriving later, while wait() runs the event loop. The
  // signal's success flag is not looked at.
  TExploreFrame* Show(const std::string& title) {
    TExploreFrame* reader = form_->Tabs().ShowItemInReader(Record(title));
    if (!reader) return nullptr;
    QSignalSpy loaded(reader->page(), &QWebEnginePage::loadFinished);
    if (!loaded.wait(Wait)) return nullptr;
    return reader;
  }

 private slots:
  void init() {
    home_ = std::make_unique<TempHome>();
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    for (const char* style : {"default.html", "Paper.html"})
      WriteAll(ViewStylesFolder() + style, ReadAll(std::string(PELINOR_SOURCE_DIR) + "/data/ViewStyles/" + style));
    // languageSwitchAndPlugin expects the plug-in to be loaded at the first start, so it has to be
    // in place before ShowNewForm.
    QFile::copy(PELINOR_BIN_DIR "/data/style/Glazeui.so", QString::fromStdString(StyleFolder()) + "Glazeui.so");
    articlePage_ = home_->path() + "tmp/article.html";
    WriteAll(articlePage_, "<html><head><title>Article</title></head><body>the article</body></html>");
    server_ = std::make_unique<LoopbackHttpServer>();
    server_->ServeFile("/article.html", articlePage_, "text/html");
    articleUrl_ = server_->Url("/article.html");
    std::string link = articleUrl_;
    feed_ = FeedsFolder() + kLid + ".xml";
    // The description of "First" holds escaped markup inside CDATA, so &lt;b&gt; must be unescaped
    // once more to become bold. Its script and its image error handler would each set the page
    // title to "ran", which makes a script that ran visible.
    WriteAll(feed_,
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>Reader feed</title>"
             "<item><title>First</title><link>" +
                 link +
                 "</link><author>Ann</author>"
                 "<description><![CDATA[&lt;b&gt;bold&lt;/b&gt;<script>document.title='ran'</script>"
                 "<img src=\"x.png\" onerror=\"document.title='ran'\">]]></description></item>"
                 "<item><title>Second</title><link>" +
                 link +
                 "</link><description>second text</description></item>"
                 "</channel></rss>");
    QVERIFY(ShowNewForm(form_));
  }
  // The window goes first, while its server and files still exist. The style sheet belongs to the
  // application and outlives the window, so it is cleared by hand for the next test.
  void cleanup() {
    form_.reset();
    server_.reset();
    home_.reset();
    qApp->setStyleSheet(QString());
  }

  void itemsReadThroughTemplatesAndStyles() {
    TExploreFrame* reader = Show("First");
    QVERIFY(reader);
    QString html = PageHtml(reader->page());
    QVERIFY(html.contains("<b>bold</b>"));
    QVERIFY(!html.contains("<script"));
    QVERIFY(!reader->ScriptsEnabled());
    // A script or the image's error handler would act only after the load; without this pause the
    // title check could pass too early.
    QTest::qWait(200);
    QCOMPARE(reader->page()->title(), QString("First"));

    // Another style: the next item shows in it.
    form_->Tabs().ViewStyles()->HtmlStylePopupMenuPopup();
    QAction* paper = form_->findChild<QAction*>("ViewStyle_Paper");
    QVERIFY(paper);
    paper->trigger();
    QCOMPARE(form_->Tabs().ViewStyles()->CurrentViewStyle(), QString("Paper"));
    reader = Show("Second");
    QVERIFY(reader);
    // The text of "Second" has no such tag, so it must come from the style's template.
    QVERIFY(PageHtml(reader->page()).contains("<article>"));

    // DIRECT opens the article itself.
    Unwrap(StoreSettingValue(MainSetting, "ShowInfoType", "DIRECT"));
    // The setting was stored while the window is open, so it has to take effect on the next item
    // without a restart.
    reader = Show("First");
    QVERIFY(reader);
    QCOMPARE(reader->page()->url(), QUrl(QString::fromStdString(articleUrl_)));
    QTRY_COMPARE_WITH_TIMEOUT(form_->Tabs().AddressBox()->currentText(), QString::fromStdString(articleUrl_), Wait);
  }

  void addressBoxDropAndNewTabs() {
    TExploreFrame* reader = form_->Tabs().ActiveReader();
    QVERIFY(reader);
    // Port 9 of the loopback address keeps the search on this machine. Nothing has to answer
    // there, since the check reads CurrentUrl and not a loaded page.
    Unwrap(StoreSettingValue(MainSetting, "SearchHostB", "127.0.0.1:9"));
    form_->Tabs().AddressBox()->setEditText(QString::fromUtf8("b:天气"));
    QTest::keyClick(form_->Tabs().AddressBox()->lineEdit(), Qt::Key_Return);
    // The words are percent-encoded as GBK, not UTF-8: 天 is CC EC and 气 is C6 F8.
    QTRY_COMPARE_WITH_TIMEOUT(reader->CurrentUrl, QString("http://127.0.0.1:9/s?wd=%CC%EC%C6%F8"), Wait);
    QCOMPARE(form_->Tabs().AddressBox()->count(), 0);  // a search is not remembered

    int tabs = form_->Tabs().ReaderPages()->count();
    QMimeData data;
    // With the leading space the text does not start with the scheme, so a prefix test on the
    // untrimmed text would miss it.
    data.setText(" javascript:alert(1)");
    reader->DropData(&data);
    QCOMPARE(form_->Tabs().ReaderPages()->count(), tabs);
    // A local file is refused, and the status bar says so.
    data.setText(QString::fromStdString("file://" + articlePage_));
    // The file exists, so the refusal is about the kind of address and not about a missing page.
    reader->DropData(&data);
    QCOMPARE(form_->Tabs().ReaderPages()->count(), tabs);
    QVERIFY(form_->Status().Message().startsWith(QString::fromUtf8("已拒绝打开")));
    data.setText(QString::fromStdString(articleUrl_));
    reader->DropData(&data);
    // The new tab is counted right after the drop, without waiting, so the unchanged counts above
    // mean a refusal and not a tab still to come.
    QCOMPARE(form_->Tabs().ReaderPages()->count(), tabs + 1);
  }

  void languageSwitchAndPlugin() {
    // The same action object is read after both switches: the language changes its text in place,
    // without a new window.
    QAction* back = form_->findChild<QAction*>("BackBtn");
    QCOMPARE(back->text(), QString::fromUtf8("后退"));
    QCOMPARE(form_->findChild<QAction*>("CloseBtn")->text(), QString::fromUtf8("退出"));
    form_->Tabs().ViewStyles()->PlugInPopupMenuPopup();
    QAction* english = form_->findChild<QAction*>("Language_English");
    QVERIFY(english);
    english->trigger();
    QCOMPARE(back->text(), QString("Back"));
    QCOMPARE(form_->windowTitle(), QString("Pelinor -- Torvane Studio"));
    form_->findChild<QAction*>("Language_Chinese (Simplified)")->trigger();
    QCOMPARE(back->text(), QString::fromUtf8("后退"));

    // Glazeui is the look of a first start; the normal look comes back on request.
    QVERIFY(form_->Tabs().ViewStyles()->PluginHost().Loaded());
    QVERIFY(qApp->styleSheet().contains("QToolBar"));
    form_->findChild<QAction*>("NomalStyleMenu")->trigger();
    QCOMPARE(qApp->styleSheet(), QString());
    // The choice is also stored, not just applied to the running window.
    QCOMPARE(ReadSetting(MainSetting, "FaceStyle"), std::string("N"));
  }
};

PELINOR_APP_TEST_MAIN(ReaderTest)
#include "Reader_test.moc"
