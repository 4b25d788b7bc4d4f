// Reader tabs in the real main window: captions and hints from the page title,
// Enter reaching the page, save page and print preview.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <functional>
#include <memory>

#include "../app/AppTestSupport.h"
#include "../app/WebPageHtml.h"
#include "LoopbackHttpServer.h"
#include "ResultCheck.h"
#include "app/lists/ItemNotice.h"
#include "app/platform/NubraLibrary.h"
#include "app/reader/ExploreFram.h"
#include "app/tree/ChannelTreeView.h"
#include "app/window/MainForm.h"
#include "app/window/PageControl.h"
#include "app/window/TabArea.h"
#include "core/settings/Settings.h"

using namespace apptest;

namespace {
constexpr int Wait = 20000;

// Runs script in the page's own world, or (for pages whose scripts are off) in
// the program's.
QVariant RunScript(QWebEnginePage* page, const QString& script, quint32 world = QWebEngineScript::MainWorld) {
  QVariant result;
  bool done = false;
  page->runJavaScript(script, world, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  QDeadlineTimer deadline(Wait);
  while (!done && !deadline.hasExpired()) QTest::qWait(10);
  return result;
}

// Calls onModal once with the next modal widget that is a T, from a timer.
template <typename T>
class ModalWatch {
 public:
  explicit ModalWatch(std::function<void(T*)> onModal) : onModal_(std::move(onModal)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (seen_) return;
      if (T* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
        seen_ = true;
        onModal_(w);
      }
    });
    timer_.start(20);
  }
  bool seen() const { return seen_; }

 private:
  std::function<void(T*)> onModal_;
  QTimer timer_;
  bool seen_ = false;
};
}  // namespace

class ReaderTabsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;
  std::unique_ptr<LoopbackHttpServer> server_;
  std::unique_ptr<TVuvEzedMainForm> form_;

  // Writes a page, also served by the loopback server as "/" + name.
  std::string Page(const std::string& name, const std::string& html) {
    std::string path = home_->path() + "tmp/" + name;
    WriteAll(path, html);
    server_->ServeFile("/" + name, path, "text/html");
    return path;
  }
  std::string WebAddressOf(const std::string& path) {
    return server_->Url("/" + QFileInfo(QString::fromStdString(path)).fileName().toStdString());
  }
  TExploreFrame* Open(const std::string& path) {
    TExploreFrame* reader = form_->Tabs().OpenReaderTab(QString::fromStdString(path));
    if (!reader) return nullptr;
    form_->Tabs().ReaderPages()->setCurrentWidget(reader);
    QSignalSpy loaded(reader->page(), &QWebEnginePage::loadFinished);
    return loaded.wait(Wait) ? reader : nullptr;
  }
  // Shows a feed item without a title whose article is the page at path, on
  // the web (the reader opens the article itself, with scripts off).
  TExploreFrame* OpenAsItem(const std::string& path, quint64 nodeId) {
    std::string feed = FeedsFolder() + "untitled" + std::to_string(nodeId) + ".xml";
    WriteAll(feed,
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>F</title>"
             "<item><title></title><link>" +
                 WebAddressOf(path) + "</link><description>text</description></item></channel></rss>");
    Unwrap(StoreSettingValue(MainSetting, "ShowInfoType", "DIRECT"));
    ITEM_NOTICE_STRUCT r;
    r.feedPath = feed;
    r.treeItemId = nodeId;
    TExploreFrame* reader = form_->Tabs().ShowItemInReader(r);
    if (!reader) return nullptr;
    form_->Tabs().ReaderPages()->setCurrentWidget(reader);
    QSignalSpy loaded(reader->page(), &QWebEnginePage::loadFinished);
    return loaded.wait(Wait) ? reader : nullptr;
  }
  int IndexOf(TExploreFrame* reader) { return form_->Tabs().ReaderPages()->indexOf(reader); }

 private slots:
  void init() {
    home_ = std::make_unique<TempHome>();
    server_ = std::make_unique<LoopbackHttpServer>();
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    QVERIFY(ShowNewForm(form_));
  }
  void cleanup() {
    form_.reset();
    server_.reset();
    home_.reset();
  }

  void tabsWithoutItemTitleShowThePageTitle() {
    TExploreFrame* reader = OpenAsItem(
        Page("titled.html", "<html><head><title>A rather long page title</title></head><body>x</body></html>"), 1);
    QVERIFY(reader);
    int index = IndexOf(reader);
    QTRY_COMPARE_WITH_TIMEOUT(form_->Tabs().ReaderPages()->TabHint(index), QString("A rather long page title"), Wait);
    QCOMPARE(form_->Tabs().ReaderPages()->tabText(index), QString("A rather long page t…"));  // 20 characters
    // A title set by the page later follows.
    RunScript(reader->page(), "document.title = 'Changed'", QWebEngineScript::ApplicationWorld);
    QTRY_COMPARE_WITH_TIMEOUT(form_->Tabs().ReaderPages()->TabHint(index), QString("Changed"), Wait);
    QCOMPARE(form_->Tabs().ReaderPages()->tabText(index), QString("Changed"));

    // A page without a title shows its address.
    std::string untitled = Page("untitled.html", "<html><body>no title</body></html>");
    TExploreFrame* second = OpenAsItem(untitled, 2);
    QVERIFY(second);
    QTRY_COMPARE_WITH_TIMEOUT(form_->Tabs().ReaderPages()->TabHint(IndexOf(second)),
                              QString::fromStdString(WebAddressOf(untitled)), Wait);

    // A tab showing an item with a title keeps it as caption; its hint is the page title.
    std::string feed = FeedsFolder() + "f.xml";
    WriteAll(feed,
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>F</title>"
             "<item><title>Item one</title><link>http://127.0.0.1:9/</link><description>text</description></item>"
             "</channel></rss>");
    Unwrap(StoreSettingValue(MainSetting, "ShowInfoType", ""));
    ITEM_NOTICE_STRUCT r;
    r.feedPath = feed;
    r.title = "Item one";
    r.treeItemId = 7;
    TExploreFrame* item = form_->Tabs().ShowItemInReader(r);
    QVERIFY(item);
    QSignalSpy loaded(item->page(), &QWebEnginePage::loadFinished);
    QVERIFY(loaded.wait(Wait));
    QTRY_COMPARE_WITH_TIMEOUT(form_->Tabs().ReaderPages()->TabHint(IndexOf(item)), QString("Item one"), Wait);
    QCOMPARE(form_->Tabs().ReaderPages()->tabText(IndexOf(item)), QString("Item one"));

    // A tab opened by address reports nothing: it stays "about:blank".
    TExploreFrame* byAddress = Open(Page("plain.html", "<html><head><title>Plain</title></head></html>"));
    QVERIFY(byAddress);
    QVERIFY(SettlePage(byAddress->page()));
    QCOMPARE(form_->Tabs().ReaderPages()->tabText(IndexOf(byAddress)), QString("about:blank"));
  }

  void enterReachesThePage() {
    // A window-wide Enter shortcut must not take the key from the page.
    int shortcutHits = 0;
    auto* enter = new QAction(form_.get());
    enter->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    enter->setShortcutContext(Qt::WindowShortcut);
    connect(enter, &QAction::triggered, [&] { ++shortcutHits; });
    form_->addAction(enter);

    // A page the user opened (its scripts run).
    TExploreFrame* reader = Open(Page("form.html",
                                      "<html><head><title>Form</title></head><body>"
                                      "<form id='f' onsubmit=\"document.title = 'submitted ' + "
                                      "document.getElementById('q').value; return false;\">"
                                      "<input id='q' name='q'></form>"
                                      "<textarea id='t'></textarea></body></html>"));
    QVERIFY(reader);
    QWidget* content = reader->view()->focusProxy();
    QVERIFY(content);
    content->setFocus();
    QTRY_VERIFY(content->hasFocus());
    RunScript(reader->page(), "document.getElementById('q').focus()");
    QTest::keyClicks(content, "abc");
    QTest::keyClick(content, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(reader->page()->title(), QString("submitted abc"), Wait);
    // Enter in a text area is a line break there.
    RunScript(reader->page(), "document.getElementById('t').focus()");
    QTest::keyClicks(content, "x");
    QTest::keyClick(content, Qt::Key_Enter);
    QTest::keyClicks(content, "y");
    QTRY_COMPARE_WITH_TIMEOUT(RunScript(reader->page(), "document.getElementById('t').value").toString(),
                              QString("x\ny"), Wait);
    QCOMPARE(shortcutHits, 0);
    // The shortcut itself works: Enter outside the page triggers it.
    form_->TreeView()->setFocus();
    QTRY_VERIFY(form_->TreeView()->hasFocus());
    QTest::keyClick(form_->TreeView(), Qt::Key_Return);
    QCOMPARE(shortcutHits, 1);
    delete enter;

    // Enter in the address box opens the address in the active reader.
    std::string next = Page("next.html", "<html><head><title>Next</title></head><body>n</body></html>");
    form_->Tabs().AddressBox()->setEditText(QString::fromStdString(next));
    form_->Tabs().AddressBox()->lineEdit()->setFocus();
    QTest::keyClick(form_->Tabs().AddressBox()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(reader->page()->title(), QString("Next"), Wait);
  }

  void savePageSuggestsTheTitle() {
    TExploreFrame* reader =
        OpenAsItem(Page("save.html", "<html><head><title>News: a/b</title></head><body>saved body</body></html>"), 4);
    QVERIFY(reader);
    QTRY_COMPARE_WITH_TIMEOUT(reader->PageTitle, QString("News: a/b"), Wait);
    QString suggested;
    ModalWatch<QFileDialog> watch([&](QFileDialog* dialog) {
      suggested = dialog->selectedFiles().value(0);
      dialog->reject();
    });
    reader->SavePage();
    QVERIFY(watch.seen());
    // The title, made a valid file name, is suggested (writing the file is the
    // frame's own test); a cancelled dialog saves nothing.
    QCOMPARE(QFileInfo(suggested).fileName(), QString("News_ a_b.html"));
  }

  void printPreviewShowsThePage() {
    TExploreFrame* reader =
        Open(Page("print.html", "<html><head><title>Print</title></head><body><h1>Printed</h1></body></html>"));
    QVERIFY(reader);
    int pages = -1;
    ModalWatch<QPrintPreviewDialog> watch([&](QPrintPreviewDialog* dialog) {
      auto* preview = dialog->findChild<QPrintPreviewWidget*>();
      auto* poll = new QTimer(dialog);
      QDeadlineTimer deadline(Wait);
      connect(poll, &QTimer::timeout, dialog, [=, &pages] {
        if ((preview && preview->pageCount() > 0) || deadline.hasExpired()) {
          pages = preview ? preview->pageCount() : 0;
          dialog->reject();
        }
      });
      poll->start(50);
    });
    reader->PrintPreview();
    QVERIFY(watch.seen());
    QVERIFY(pages >= 1);
  }
};

PELINOR_APP_TEST_MAIN(ReaderTabsTest)
#include "ReaderTabs_test.moc"
