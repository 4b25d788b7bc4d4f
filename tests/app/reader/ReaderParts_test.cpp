// The navigation bar, view styles, plug-ins and language menu on a window that
// carries the controls under their design names.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWebEnginePage>
#include <memory>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "app/reader/ExploreFram.h"
#include "app/reader/LanguageMenu.h"
#include "app/reader/NavigationBar.h"
#include "app/reader/ViewStyles.h"
#include "core/base/Paths.h"
#include "core/reader/Favorites.h"
#include "core/settings/Settings.h"

namespace {

constexpr int Wait = 20000;

// The controls of the main window that the reader's parts attach to.
class FakeWindow : public QMainWindow {
 public:
  // The reader's parts look their controls up by object name, so the names must match exactly. The
  // visible texts start out equal to the names, which lets the language test see that they were
  // replaced.
  FakeWindow() {
    auto* bar = addToolBar("ExploreToolBar");
    for (const char* name :
         {"BackBtn", "ForwordBtn", "StopBtn", "RefreshBtn", "SaveBtn", "FullViewBtn", "PropertiesBtn", "PrintBtn",
          "AddToFavBtn", "SearchWeb", "StyleBtn", "NewTabBtn", "ChangesBtn", "CloseBtn", "OptionBtn"}) {
      QAction* a = bar->addAction(name);
      a->setObjectName(name);
    }
    auto* label = new QLabel("UrlLabel", bar);
    label->setObjectName("UrlLabel");
    bar->addWidget(label);
    url = new QComboBox(bar);
    url->setObjectName("UrlComboBox");
    bar->addWidget(url);
    auto* central = new QWidget(this);
    setCentralWidget(central);
    for (const char* name : {"Panel_Channel", "Panel_LeftTool"}) {
      auto* w = new QWidget(central);
      w->setObjectName(name);
    }
    // The two leading spaces belong to the caption; the language test expects them to survive a
    // text change.
    auto* header = new QLabel("  频道列表", central);
    header->setObjectName("Panel_TreeToolCaption");
    tabs = new QTabWidget(central);
    auto* plug = new QMenu(this);
    plug->setObjectName("PlugInPopupMenu");
    QMenu* lang = plug->addMenu("LanguageMenu");
    lang->setObjectName("LanguageMenu");
    // The submenu and its action share one name; findChild() tells them apart by type, QMenu or
    // QAction.
    lang->menuAction()->setObjectName("LanguageMenu");
    plug->addSeparator();
    QMenu* iface = plug->addMenu("InterfaceStyleMenu");
    iface->setObjectName("InterfaceStyleMenu");
    iface->menuAction()->setObjectName("InterfaceStyleMenu");
    // The separator and the normal-look item are fixed. Plug-in entries are expected in front of
    // them, so one plug-in makes three actions.
    iface->addSeparator();
    iface->addAction("NomalStyleMenu")->setObjectName("NomalStyleMenu");
    auto* html = new QMenu(this);
    html->setObjectName("HtmlStylePopupMenu");
    // These three fixed items remain when there are no templates; style entries go before them.
    html->addSeparator();
    html->addAction("StyleManagerMenu")->setObjectName("StyleManagerMenu");
    html->addAction("DownLoadNewStyleMenu")->setObjectName("DownLoadNewStyleMenu");
    auto* exitMenu = new QAction("ExitMenu", this);
    exitMenu->setObjectName("ExitMenu");
    for (auto [b, m] : {std::pair{"StyleBtn", html}, std::pair{"ChangesBtn", plug}}) {
      // The tool bar makes a QToolButton for each action, and the drop-down menu has to be
      // attached to that button rather than to the action.
      auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(findChild<QAction*>(b)));
      button->setMenu(m);
    }
  }
  // Each call returns a new set of callbacks, but they share this window's tabs and fields. They
  // capture the window, so it must outlive the parts that hold them; the tests keep those parts as
  // locals, and cleanup() destroys the window afterwards.
  ReaderWindowLinks Links() {
    ReaderWindowLinks l;
    // Gives null while there are no tabs, since both currentWidget() and the cast yield null then.
    l.activeReader = [this] { return qobject_cast<TExploreFrame*>(tabs->currentWidget()); };
    l.openReaderTab = [this](const QString& address) {
      auto* f = new TExploreFrame;
      // The tab widget takes ownership of the frame. The first tab becomes current by itself;
      // later ones stay in the background until setCurrentIndex().
      tabs->addTab(f, "about:blank");
      opened << address;
      f->Navigate(address);
      return f;
    };
    l.readers = [this] {
      QList<TExploreFrame*> all;
      for (int i = 0; i < tabs->count(); ++i) all << qobject_cast<TExploreFrame*>(tabs->widget(i));
      return all;
    };
    l.languageFile = [this] { return language; };
    l.setLanguageFile = [this](const std::string& f) { language = f; };
    // Just records the file, so a test can see that the window was told of the change.
    l.languageChanged = [this](const std::string& f) { changedTo = f; };
    return l;
  }
  QAction* Act(const char* name) { return findChild<QAction*>(name); }
  QComboBox* url;
  QTabWidget* tabs;
  QStringList opened;
  std::string language;
  std::string changedTo;
};

}  // namespace

class ReaderPartsTest : public QObject {
  Q_OBJECT
 public:
  // Has to run before the application object exists, as the web engine needs shared OpenGL
  // contexts.
  static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

 private slots:
  void init() {
    home = std::make_unique<TempHome>();
    window = std::make_unique<FakeWindow>();
    // The home must be set up first, because LanguageFolder() is used here. Chinese is the
    // starting language for each test.
    window->language = LanguageFolder() + "Chinese (Simplified).lng";
  }
  void cleanup() {
    // The window goes first, while the files its readers show still exist. The style sheet belongs
    // to the whole application and would otherwise leak into the next test.
    window.reset();
    home.reset();
    qApp->setStyleSheet(QString());
  }

  void addressBoxSearchesAndKeepsHistory() {
    TNavigationBar nav(window.get(), window->Links());
    auto* reader = window->Links().openReaderTab("about:blank");
    // A loopback host keeps the search from leaving the machine.
    Unwrap(StoreSettingValue(MainSetting, "SearchHostG", "127.0.0.1:9"));
    struct {
      QString typed, address;
    } cases[] = {
        {"g:天气", "http://127.0.0.1:9/search?hl=zh-CN&q=%E5%A4%A9%E6%B0%94&lr="},
        {"x:test", ""},  // handed to the browser as typed
        {"file:///nothing/here.html", "file:///nothing/here.html"},
        {"FILE:///nothing/here.html", "file:///nothing/here.html"},
    };
    // An empty address marks a case where the reader's address is not checked. In the first case
    // "g:" picks the search host and the rest becomes UTF-8 percent escapes, three bytes for each
    // of the two characters.
    for (const auto& c : cases) {
      window->url->setEditText(c.typed);
      QTest::keyClick(window->url->lineEdit(), Qt::Key_Return);
      if (!c.address.isEmpty()) {
        QString expected = c.address.startsWith("file://") ? QUrl(c.address).toLocalFile() : QUrl(c.address).toString();
        QTRY_COMPARE_WITH_TIMEOUT(reader->CurrentUrl, expected, Wait);
      }
      QCOMPARE(window->url->currentText(), c.typed);  // the box keeps the typed text
    }
    QCOMPARE(nav.History().Items().size(), size_t(1));  // searches and a case variant are not added
    // The drop-down list mirrors the history: four inputs leave one entry.
    QCOMPARE(window->url->count(), 1);
  }

  void buttonsFollowTheActiveReader() {
    TNavigationBar nav(window.get(), window->Links());
    // With no reader open there is nothing to go back to.
    QVERIFY(!window->Act("BackBtn")->isEnabled());
    std::string a = home->path() + "tmp/a.html", b = home->path() + "tmp/b.html";
    WriteAll(a, "<title>a</title>a");
    WriteAll(b, "<title>b</title>b");
    auto* reader = window->Links().openReaderTab(QString::fromStdString(a));
    // The buttons follow a reader once it is watched; the load started by openReaderTab() finishes
    // later, in the event loop, so the spy below still catches it.
    nav.WatchReader(reader);
    QSignalSpy loaded(reader->page(), &QWebEnginePage::loadFinished);
    QVERIFY(loaded.wait(Wait));
    reader->Navigate(QString::fromStdString(b));
    QVERIFY(loaded.wait(Wait));
    // The button state may arrive after loadFinished, so it is polled rather than compared at
    // once.
    QTRY_VERIFY_WITH_TIMEOUT(window->Act("BackBtn")->isEnabled(), Wait);
    QVERIFY(!window->Act("ForwordBtn")->isEnabled());
    QVERIFY(!window->Act("StopBtn")->isEnabled());
    window->Act("BackBtn")->trigger();
    QVERIFY(loaded.wait(Wait));
    QTRY_VERIFY_WITH_TIMEOUT(window->Act("ForwordBtn")->isEnabled(), Wait);
    // Going back from b to a reaches the start of the history, so Back turns off as Forward turns
    // on.
    QVERIFY(!window->Act("BackBtn")->isEnabled());
    // A fresh tab becomes active: nothing to go back to.
    window->Links().openReaderTab("about:blank");
    window->tabs->setCurrentIndex(1);
    // This window does not connect tab changes to the bar, so the test reports the switch itself.
    nav.ActiveReaderChanged();
    QVERIFY(!window->Act("BackBtn")->isEnabled());
    QVERIFY(!window->Act("ForwordBtn")->isEnabled());
  }

  void fullViewNewTabHelpAndFavourites() {
    TNavigationBar nav(window.get(), window->Links());
    auto* list = window->findChild<QWidget*>("Panel_Channel");
    // isVisible() is true only once the parent window is shown. After that, isHidden() tells
    // whether the panel itself was hidden by the full view.
    window->show();
    QVERIFY(list->isVisible());
    window->Act("FullViewBtn")->trigger();
    QVERIFY(list->isHidden());
    window->Act("FullViewBtn")->trigger();
    QVERIFY(!list->isHidden());

    window->Act("NewTabBtn")->trigger();
    QCOMPARE(window->opened, QStringList{"about:blank"});

    window->Act("SearchWeb")->trigger();
    // The trigger returns while the help box is still open, so the box must not block.
    QVERIFY(nav.SearchHelpBox());
    QCOMPARE(nav.SearchHelpBox()->windowTitle(), QString("搜索帮助"));
    QVERIFY(nav.SearchHelpBox()->text().startsWith("查找时请使用如"));
    nav.SearchHelpBox()->close();

    AddFavorite("Fav page", "http://127.0.0.1:9/fav");
    nav.FillFavoritesMenu();
    QAction* entry = nullptr;
    // The entry is found by its text because the position of favourites in the menu is not
    // assumed.
    for (QAction* a : nav.FavoritesMenu()->actions())
      if (a->text() == "Fav page") entry = a;
    QVERIFY(entry);
    entry->trigger();
    // A favourite opens in a new reader tab instead of replacing the current page.
    QCOMPARE(window->opened.last(), QString("http://127.0.0.1:9/fav"));
  }

  void viewStylesMenuAndCurrentStyle() {
    // The base name becomes the menu text, so ".html" with its empty base name gets no entry.
    for (const char* name : {"default.html", "Paper.html", ".html"})
      WriteAll(ViewStylesFolder() + name, "<p>%TAG_DESCRIPTION%</p>");
    TViewStyles styles(window.get(), window->Links());
    QCOMPARE(styles.CurrentViewStyle(), QString("default"));  // nothing chosen, menu not open yet
    auto* menu = window->findChild<QMenu*>("HtmlStylePopupMenu");
    styles.HtmlStylePopupMenuPopup();
    QCOMPARE(menu->actions().size(), 5);  // two styles, no entry for ".html", three fixed items
    styles.HtmlStylePopupMenuPopup();
    // Opening the menu again must rebuild the style entries, not add them a second time: 2 styles
    // + 3 fixed items = 5.
    QCOMPARE(menu->actions().size(), 5);
    QVERIFY(menu->actions().at(0)->isChecked());  // "default" (LastStyle empty)
    QAction* paper = menu->actions().at(1);
    QCOMPARE(paper->text(), QString("Paper"));
    paper->trigger();
    QCOMPARE(styles.CurrentViewStyle(), QString("Paper"));
    QCOMPARE(ReadSetting(MainSetting, "LastStyle"), std::string("Paper"));
    // The styles exclude each other; choosing Paper clears the mark on "default".
    QVERIFY(!menu->actions().at(0)->isChecked());

    styles.StyleManagerMenuClick();
    QCOMPARE(LastReaderDesktopRequest(), QString::fromStdString(ViewStylesFolder()));
    Unwrap(StoreSettingValue(MainSetting, "StyleDownloadSite", "http://127.0.0.1:9/"));
    styles.DownLoadNewStyleMenuClick();
    // "rss/" is appended to the configured site.
    QCOMPARE(LastReaderDesktopRequest(), QString("http://127.0.0.1:9/rss/"));
  }

  void viewStylesWithoutTemplates() {
    TViewStyles styles(window.get(), window->Links());
    auto* menu = window->findChild<QMenu*>("HtmlStylePopupMenu");
    styles.HtmlStylePopupMenuPopup();
    styles.HtmlStylePopupMenuPopup();
    // Refilling twice with no style files must leave the three fixed items untouched.
    QCOMPARE(menu->actions().size(), 3);
    Unwrap(StoreSettingValue(MainSetting, "LastStyle", "Night"));
    // The stored name is returned even though no such template or menu entry exists.
    QCOMPARE(styles.CurrentViewStyle(), QString("Night"));
  }

  void pluginMenuLoadsAndRemembers() {
    QVERIFY(
        QFile::copy(PELINOR_BIN_DIR "/data/style/Glazeui.so", QString::fromStdString(StyleFolder()) + "Glazeui.so"));
    // This file gets no entry in the menu below, which shows that files that cannot be loaded are
    // skipped.
    WriteAll(StyleFolder() + "Broken.so", "not a library");
    {
      // The inner block ends the life of styles, so the check after it sees what its destructor
      // leaves behind.
      TViewStyles styles(window.get(), window->Links());
      styles.LoadFaceStyle();  // no setting: Glazeui.so of the style folder
      QVERIFY(styles.PluginHost().Loaded());
      QVERIFY(qApp->styleSheet().contains("QToolBar"));
      bool languagesFilled = false;
      // The language menu sits inside the plug-in menu, so opening the latter has to ask for it to
      // be filled through this hook.
      styles.fillLanguageMenu = [&] { languagesFilled = true; };
      styles.PlugInPopupMenuPopup();
      QVERIFY(languagesFilled);
      auto* iface = window->findChild<QMenu*>("InterfaceStyleMenu");
      QCOMPARE(iface->actions().size(), 3);  // Glazeui, separator, normal
      QAction* glaze = iface->actions().at(0);
      QCOMPARE(glaze->text(), QString("Glazeui"));
      QVERIFY(glaze->isChecked());
      // glaze was taken before this second opening and is used below, so refilling must keep that
      // action alive.
      styles.PlugInPopupMenuPopup();
      QCOMPARE(iface->actions().size(), 3);

      window->Act("NomalStyleMenu")->trigger();
      QVERIFY(!styles.PluginHost().Loaded());
      QCOMPARE(qApp->styleSheet(), QString());
      // "N" stands for the normal look and is stored so that the choice survives a restart.
      QCOMPARE(ReadSetting(MainSetting, "FaceStyle"), std::string("N"));
      QVERIFY(!glaze->isChecked());
      glaze->trigger();
      QVERIFY(styles.PluginHost().Loaded());
      // For a plug-in, the setting takes the value kept in the action's data, not its visible
      // text.
      QCOMPARE(ReadSetting(MainSetting, "FaceStyle"), glaze->data().toString().toStdString());
    }
    QCOMPARE(qApp->styleSheet(), QString());  // unloaded with the window
    Unwrap(StoreSettingValue(MainSetting, "FaceStyle", "N"));
    TViewStyles again(window.get(), window->Links());
    // Glazeui.so is still in the folder, but the stored "N" stops it from being loaded by default.
    again.LoadFaceStyle();
    QVERIFY(!again.PluginHost().Loaded());
  }

  void languageSwitchAppliesAtOnce() {
    // An open reader is needed to check that a language switch reaches existing tabs as well.
    auto* reader = window->Links().openReaderTab("about:blank");
    TLanguageMenu language(window.get(), window->Links());
    // Reads the file named by the window's language callback, Chinese at this point.
    language.ApplyLanguageTexts();
    QCOMPARE(window->Act("CloseBtn")->text(), QString("退出"));
    QCOMPARE(window->Act("ExitMenu")->text(), QString("退出"));
    QCOMPARE(window->windowTitle(), QString("Pelinor -- Torvane工作室"));
    QCOMPARE(window->findChild<QLabel*>("Panel_TreeToolCaption")->text(), QString("  频道列表"));
    language.FillLanguageMenu();
    language.FillLanguageMenu();
    auto* menu = window->findChild<QMenu*>("LanguageMenu");
    // Two language files give two entries, also after filling twice.
    QCOMPARE(menu->actions().size(), 2);
    QAction* english = nullptr;
    for (QAction* a : menu->actions()) {
      if (a->text() == "English") english = a;
      if (a->text() == "Chinese (Simplified)") QVERIFY(a->isChecked());
    }
    QVERIFY(english);
    // One trigger has to renew the window's texts, notify the window, update the open reader and
    // store the path; the checks below cover each of these.
    english->trigger();
    QCOMPARE(window->Act("BackBtn")->text(), QString("Back"));
    QCOMPARE(window->Act("BackBtn")->toolTip(), QString("Go back"));
    QCOMPARE(window->Act("CloseBtn")->text(), QString("Exit"));
    QCOMPARE(window->findChild<QLabel*>("UrlLabel")->text(), QString("Address:"));
    QCOMPARE(window->windowTitle(), QString("Pelinor -- Torvane Studio"));
    QString file = QString::fromStdString(LanguageFolder() + "English.lng");
    QCOMPARE(QString::fromStdString(window->changedTo), file);
    QCOMPARE(reader->LanguagePath, file);
    QCOMPARE(QString::fromStdString(ReadSetting(MainSetting, "LanguagePath")), file);
  }

 private:
  std::unique_ptr<TempHome> home;
  // Declared after home, so it is destroyed before it if cleanup() has not already done so.
  std::unique_ptr<FakeWindow> window;
};

QTEST_MAIN(ReaderPartsTest)
#include "ReaderParts_test.moc"
