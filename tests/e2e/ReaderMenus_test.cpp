// The reader's context-menu entries in the real window: switched on by the
// options' entry file, shown by a right click on a page or a link, and each
// ending in the new-channel wizard with the right address and name.
#include <QAction>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <memory>

#include "../app/AppTestSupport.h"
#include "LoopbackHttpServer.h"
#include "app/dialogs/NewChannelFrm.h"
#include "app/platform/NubraLibrary.h"
#include "app/reader/ExploreFram.h"
#include "app/window/MainForm.h"
#include "app/window/PageControl.h"
#include "app/window/ProgramWiring.h"
#include "app/window/TabArea.h"
#include "core/reader/ReaderMenuExt.h"
#include "core/reader/RssLinkPage.h"

using namespace apptest;

namespace {
constexpr int Wait = 20000;

struct WizardSeen {
  QString address, name;
  bool seen = false;
};

// While it lives, notes what the first wizard that opens shows, then cancels it.
class WizardWatcher {
 public:
  WizardWatcher() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      TNewChannelForm* wizard = TNewChannelForm::OpenWizard();
      if (!wizard || seen.seen) return;
      seen = {wizard->UrlEdit->text(), wizard->ChannelNameEdit->text(), true};
      wizard->reject();
    });
    timer_.start(20);
  }
  WizardSeen seen;

 private:
  QTimer timer_;
};
}  // namespace

class ReaderMenusTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;
  std::unique_ptr<LoopbackHttpServer> server_;
  std::unique_ptr<TVuvEzedMainForm> form_;

  QVariant Js(QWebEnginePage* page, const QString& script) {
    QVariant v;
    bool done = false;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& r) {
      v = r;
      done = true;
    });
    WaitFor([&] { return done; }, Wait);
    return v;
  }
  TExploreFrame* OpenPage(const std::string& name, const std::string& html) {
    server_->ServeText("/" + name, html, "text/html");
    TExploreFrame* reader = form_->Tabs().OpenReaderTab(QString::fromStdString(server_->Url("/" + name)));
    if (!reader) return nullptr;
    form_->Tabs().ReaderPages()->setCurrentWidget(reader);
    if (!WaitFor([&] { return !reader->IsLoading() && Js(reader->page(), "document.readyState") == "complete"; }, Wait))
      return nullptr;
    return reader;
  }
  // Right-clicks the page at the centre of the element with id (the page's
  // corner when empty) and returns the menu that opens.
  QMenu* RightClick(TExploreFrame* reader, const QString& id) {
    const QString element =
        id.isEmpty() ? QStringLiteral("document.body") : QStringLiteral("document.getElementById('%1')").arg(id);
    QJsonObject r =
        QJsonDocument::fromJson(
            Js(reader->page(), "JSON.stringify(" + element + ".getBoundingClientRect())").toString().toUtf8())
            .object();
    // An element's centre; the page's own corner for the page.
    QPoint at = id.isEmpty() ? QPoint(int(r["left"].toDouble()) + 3, int(r["top"].toDouble()) + 3)
                             : QPoint(int(r["left"].toDouble() + r["width"].toDouble() / 2),
                                      int(r["top"].toDouble() + r["height"].toDouble() / 2));
    QWidget* content = reader->view()->focusProxy();
    if (!content) return nullptr;
    QMenu* menu = nullptr;
    // The page may not take the first click while it is still settling: a few tries.
    for (int attempt = 0; attempt < 4 && !menu; ++attempt) {
      QTest::mouseMove(content, at);
      QTest::mousePress(content, Qt::RightButton, {}, at);
      QTest::mouseRelease(content, Qt::RightButton, {}, at);
      WaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, Wait / 4);
    }
    return menu;
  }
  static QAction* Entry(QMenu* menu, int action) {
    for (QAction* a : menu->actions())
      if (a->objectName() == QStringLiteral("MenuExt%1").arg(action)) return a;
    return nullptr;
  }
  // Triggers the entry and returns what the wizard it opens shows (then cancels it).
  WizardSeen RunToWizard(QAction* entry, QMenu* menu) {
    WizardWatcher watch;
    entry->trigger();
    menu->close();
    WaitFor([&] { return watch.seen.seen && !TNewChannelForm::OpenWizard(); }, Wait);
    return watch.seen;
  }

 private slots:
  void init() {
    home_ = std::make_unique<TempHome>();
    server_ = std::make_unique<LoopbackHttpServer>();
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    QVERIFY(ShowNewForm(form_, [](TVuvEzedMainForm* form) { WireProgramDialogs(form); }));
  }
  void cleanup() {
    form_.reset();
    server_.reset();
    home_.reset();
  }

  void entriesFollowTheOptionsAndReachTheWizard() {
    const std::string feed = server_->Url("/feed.xml");
    const std::string html =
        "<html><head><title>Site front</title></head><body style='margin:40px'>"
        "<p>text</p><a id='feed' href='" +
        feed + "'>All the news</a><br><br><a id='bare' href='" + feed +
        "?bare'><img width=40 height=40 src='x.png'></a></body></html>";
    TExploreFrame* reader = OpenPage("front.html", html);
    QVERIFY(reader);

    // No entry switched on: the menu has none.
    QMenu* menu = RightClick(reader, "feed");
    QVERIFY(menu);
    for (int action : {MenuExtSavePage, MenuExtSaveLink, MenuExtFindRssLinks}) QVERIFY(!Entry(menu, action));
    menu->close();

    // The options switch them on: the next menu has them, without a restart.
    WriteReaderMenuEntry({"Save page", "res:///x/libnubra.so/RT_HTML/334", 0});
    WriteReaderMenuEntry({"Save link", "res:///x/libnubra.so/RT_HTML/335", MenuExtContextLinks});
    WriteReaderMenuEntry({"Find RSS", "res:///x/libnubra.so/RT_HTML/336", 0});
    const struct {
      const char* name;
      const char* element;  // "" for the page itself
      int action;
      QString address, title;
    } cases[] = {
        {"save link names the channel by the link's text", "feed", MenuExtSaveLink, QString::fromStdString(feed),
         "All the news"},
        {"save link of a link without text", "bare", MenuExtSaveLink, QString::fromStdString(feed + "?bare"), ""},
        {"save page on a link hands the page over", "feed", MenuExtSavePage,
         QString::fromStdString(server_->Url("/front.html")), "Site front"},
        {"save page", "", MenuExtSavePage, QString::fromStdString(server_->Url("/front.html")), "Site front"},
    };
    for (const auto& c : cases) {
      qInfo() << c.name;
      menu = RightClick(reader, c.element);
      QVERIFY(menu);
      QVERIFY(Entry(menu, MenuExtSavePage) && Entry(menu, MenuExtFindRssLinks));
      // Save link only over a link.
      QCOMPARE(Entry(menu, MenuExtSaveLink) != nullptr, *c.element != 0);
      WizardSeen seen = RunToWizard(Entry(menu, c.action), menu);
      QVERIFY(seen.seen);
      QCOMPARE(seen.address, c.address);
      QCOMPARE(seen.name, c.title);
    }

    // Switched off again: gone from the next menu.
    QVERIFY(RemoveReaderMenuEntry("Save link"));
    menu = RightClick(reader, "feed");
    QVERIFY(menu);
    QVERIFY(!Entry(menu, MenuExtSaveLink));
    QVERIFY(Entry(menu, MenuExtSavePage));
    menu->close();
  }

  void findRssLinksOpensTheChoiceAndTheWizard() {
    WriteReaderMenuEntry({"Find RSS", "res:///x/libnubra.so/RT_HTML/336", 0});
    const std::string feed = server_->Url("/news.rss");
    TExploreFrame* reader =
        OpenPage("links.html",
                 "<html><head><title>Links</title></head><body>"
                 "<a href='" +
                     server_->Url("/index.html") + "'>home</a> <a href='" + feed + "'>News feed</a></body></html>");
    QVERIFY(reader);
    const int tabs = form_->Tabs().ReaderPages()->count();
    QMenu* menu = RightClick(reader, "");
    QVERIFY(menu);
    QAction* find = Entry(menu, MenuExtFindRssLinks);
    QVERIFY(find);
    find->trigger();
    menu->close();
    // The choice opens in a tab of the window.
    QTRY_COMPARE_WITH_TIMEOUT(form_->Tabs().ReaderPages()->count(), tabs + 1, Wait);
    TExploreFrame* choice = form_->Tabs().ActiveReader();
    QVERIFY(choice && choice != reader);
    QTRY_VERIFY_WITH_TIMEOUT(choice->page()->title() == RssLinkPageTitle, Wait);
    WizardWatcher watch;
    const WizardSeen& seen = watch.seen;
    choice->page()->runJavaScript(
        "document.getElementsByName('RSSAddCheck')[0].click();document.getElementById('OkBtn').click();");
    QTRY_VERIFY_WITH_TIMEOUT(seen.seen, Wait);
    QCOMPARE(seen.address, QString::fromStdString(feed));
    // The choice's tab closes once the link is handed over.
    QTRY_COMPARE_WITH_TIMEOUT(form_->Tabs().ReaderPages()->count(), tabs, Wait);
    QVERIFY(form_->Tabs().ReaderPages()->indexOf(reader) >= 0);
  }
};

PELINOR_APP_TEST_MAIN(ReaderMenusTest)
#include "ReaderMenus_test.moc"
