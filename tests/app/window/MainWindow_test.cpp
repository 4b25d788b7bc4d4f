// The main window's skeleton: controls, placement, bad start-up files, layout
// toggles, busy notice, error handler, single instance, shutdown.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWebEngineView>
#include <memory>

#include "AppTestSupport.h"
#include "ResultCheck.h"
#include "app/platform/NubraLibrary.h"
#include "app/reader/ExploreFram.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/tree/TreePane.h"
#include "app/update/UpdateGlue.h"
#include "app/window/MainForm.h"
#include "app/window/PageControl.h"
#include "app/window/SingleInstance.h"
#include "app/window/TabArea.h"
#include "app/window/VersionCheck.h"
#include "core/desktop/InstanceProtocol.h"
#include "core/desktop/StartupFiles.h"
#include "core/settings/ReasonText.h"
#include "core/settings/Settings.h"
#include "core/xml/BrokenFile.h"

using namespace apptest;

// Qt Test runs init before and cleanup after each test slot, so each test has its own data folder.
// The error reporter and the library resolver belong to the whole process and outlive a test,
// which is why init resets them as well.
class MainWindowTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;

  // Returns the window created but not yet shown. Settings and channel files a test wants read at
  // start-up must be written before this call; tests that measure the layout call show themselves
  // and wait until the window is exposed.
  std::unique_ptr<TVuvEzedMainForm> NewForm() {
    auto form = std::make_unique<TVuvEzedMainForm>();
    form->FormCreate();
    return form;
  }

 private slots:
  // The home comes first because the search folder and the channel list below are placed in it.
  void init() {
    home_ = std::make_unique<TempHome>();
    // No companion library unless a test provides one.
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    // Also removes a resolver left by a failed test: QVERIFY and QCOMPARE return from the test
    // function at once on failure, before its own reset at the end is reached.
    NubraLibrary::SetResolverForTesting({});
    TErrorReporter::Instance().Clear();
    // Two entries at the top level, BBC and the folder News, with Sport inside the folder. The
    // loopback addresses keep a feed request from leaving the machine.
    WriteChannels(Channel("BBC", "http://127.0.0.1:1/bbc.xml") + "<outline text=\"News\" title=\"News\">\n" +
                  Channel("Sport", "http://127.0.0.1:1/s.xml") + "</outline>\n");
  }
  // The form is a local of the test function, so it is already destroyed when its home goes.
  void cleanup() { home_.reset(); }

  // findChild matches the object name and the class, so this fails when a control loses its name
  // and also when, say, an action turns into a widget. The other tests find controls by these same
  // names.
  void everyDesignedControlIsNamed() {
    auto form = NewForm();
    const char* widgets[] = {"CoolBar1",        "ToolsToolBar",       "Panel_LeftTool",     "Panel_TreeTool",
                             "ShowHideTreeBtn", "TreeView1",          "Splitter3",          "Panel_Fav",
                             "Panel_FavTool",   "ShowHideFavTreeBtn", "ExtendedTreeView",   "Splitter1",
                             "HideLeftTreeBtn", "Panel_RightTool",    "Panel_Channel",      "ListItemPageControl",
                             "Splitter2",       "HideExpolerBtn",     "Panel_Exporer",      "ExploreToolBar",
                             "UrlLabel",        "UrlComboBox",        "ExplorePageControl", "RSSStatusBar"};
    for (const char* name : widgets) QVERIFY2(form->findChild<QWidget*>(name), name);
    const char* actions[] = {"NewChannelToolBtn",
                             "NewChannelBirBtn",
                             "ReNameChannelBtn",
                             "DelChannelBtn",
                             "UpdateSelChannelBtn",
                             "UpdateSelTypeAllChannelBtn",
                             "UpdateAllChannelBtn",
                             "StopFreshThreadBtn",
                             "OptionBtn",
                             "ChangesBtn",
                             "FilterBtn",
                             "AboutBtn",
                             "HelpBtn",
                             "CloseBtn",
                             "BackBtn",
                             "ForwordBtn",
                             "StopBtn",
                             "RefreshBtn",
                             "SaveBtn",
                             "FullViewBtn",
                             "PropertiesBtn",
                             "PrintBtn",
                             "AddToFavBtn",
                             "SearchWeb",
                             "StyleBtn",
                             "NewTabBtn",
                             "UpdateSelChannelMenu",
                             "UpdateSelTypeAllChannelMenu",
                             "UpdateAllChannelMenu",
                             "StopFreshThreadMenu",
                             "AddChannelMneu",
                             "NewChannelMenu",
                             "NewChannelDirMenu",
                             "DelChannelMenu",
                             "ReNameChannelMenu",
                             "FullExpandChannelMenu",
                             "FullCollapseChannelMenu",
                             "ChannelPropertyMenu",
                             "ChannelSourcrMenu",
                             "RefreshChannelMenu",
                             "ImportOPMLMenu",
                             "ToOPMLMenu",
                             "ExportSelectedMenu",
                             "ExportAllChannelMenu",
                             "LanguageMenu",
                             "InterfaceStyleMenu",
                             "NomalStyleMenu",
                             "StyleManagerMenu",
                             "DownLoadNewStyleMenu",
                             "CloseCurrentPageMenu",
                             "CloseAllPageMenu",
                             "MinimizeMenu",
                             "RestoreMenu",
                             "UpdateAllMenu",
                             "ExitMenu",
                             "NewStuffMenu",
                             "AddWatchMenu",
                             "WatchProtMenu",
                             "DeleteNewsBinMenu",
                             "DelWatchMenu",
                             "ReSearchWatchMenu"};
    for (const char* name : actions) QVERIFY2(form->findChild<QAction*>(name), name);
    for (const char* name : {"ThreadCheckTimer", "AutoUpdateTimer", "UpdateAtStartTimer"}) {
      auto* t = form->findChild<QTimer*>(name);
      // Creating the window must leave all three timers stopped; t is tested first because
      // findChild gives null for an unknown name.
      QVERIFY2(t && !t->isActive(), name);
    }
    QCOMPARE(form->Updates()->Timer(SchedulerTimer::ThreadCheck)->interval(), 1000);
    QCOMPARE(form->Updates()->Timer(SchedulerTimer::AutoUpdate)->interval(), 3000);
  }

  void defaultTextsAreApplied() {
    auto form = NewForm();
    // The close button reads "退出" after start-up although its design caption is "关闭".
    QCOMPARE(form->findChild<QAction*>("CloseBtn")->text(), QString::fromUtf8("退出"));
    QCOMPARE(form->findChild<QAction*>("ExitMenu")->text(), QString::fromUtf8("退出"));
    QCOMPARE(form->findChild<QAction*>("DelChannelBtn")->toolTip(), QString::fromUtf8("删除当前所选的频道"));
    QCOMPARE(form->windowTitle(), QString::fromUtf8("Pelinor -- Torvane工作室"));
    QCOMPARE(form->findChild<QLabel*>("UrlLabel")->text(), QString::fromUtf8("地址："));
  }

  void startShowsTreeAndFirstTabs() {
    auto form = NewForm();
    TChannelTreeModel* model = form->TreeModel();
    QCOMPARE(model->rowCount(), 1);
    QModelIndex root = model->index(0, 0);
    QCOMPARE(root.data().toString(), QString("RSS Channels"));
    // BBC and News are the two children; Sport is not counted here because it sits one level down,
    // inside News.
    QCOMPARE(model->rowCount(root), 2);
    QVERIFY(form->TreeView()->isExpanded(root));
    QCOMPARE(form->Tabs().ListPages()->count(), 1);
    QCOMPARE(form->Tabs().ListPages()->tabText(0), QString("blank"));
    QCOMPARE(form->Tabs().ReaderPages()->count(), 1);
    QCOMPARE(form->Tabs().ReaderPages()->tabText(0), QString("about:blank"));
    // Both stand in for empty panes: no tab strip shows them, and the reader
    // has not started a browser.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(!form->Tabs().ListPages()->tabBar()->isVisible());
    QVERIFY(!form->Tabs().ReaderPages()->tabBar()->isVisible());
    auto* reader = qobject_cast<TExploreFrame*>(form->Tabs().ReaderPages()->widget(0));
    // The page frame is there from the start, but its web view is created on demand. The
    // window-wide search on the next line makes sure that no other part of the window has created
    // one either.
    QVERIFY(reader && !reader->HasView());
    QVERIFY(form->findChildren<QWebEngineView*>().isEmpty());
    // The first page shown starts it, and the strip shows the tab.
    reader->Navigate("about:blank");
    QVERIFY(reader->HasView());
    QVERIFY(form->Tabs().ReaderPages()->tabBar()->isVisible());
  }

  void placementDefaultsAndSaving() {
    auto form = NewForm();
    // No placement stored: 1100 x 750, or 80% of the screen where smaller, on the screen.
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The smaller value wins for each side on its own. A free area of 1920 x 1080 gives min(1100,
    // 1536) by min(750, 864), so 1100 x 750; one of 1280 x 800 gives min(1100, 1024) by min(750,
    // 640), so 1024 x 640.
    QCOMPARE(form->geometry().size(),
             QSize(std::min(1100, screen.width() * 4 / 5), std::min(750, screen.height() * 4 / 5)));
    QVERIFY(screen.contains(form->geometry()));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->setGeometry(40, 50, 700, 500);
    // The splitter gets its new width when the resize has been processed. Pane sizes set before
    // that would be shared out again over the new width.
    QTRY_COMPARE(form->TreeSplitter()->width() > 600, true);
    // Pane sizes go with the placement: tree width, list height, extended panel height.
    form->TreeSplitter()->setSizes({260, 400});
    form->Tabs().Splitter()->setSizes({150, 250});
    form->Tree().Splitter()->setSizes({200, 130});
    // The sizes are read back instead of comparing with the requested ones, because QSplitter
    // adjusts a request to the room it has: 260 + 400 need not match the width inside a 700 pixel
    // window.
    const int tree = form->TreeSplitter()->sizes()[0], list = form->Tabs().Splitter()->sizes()[0],
              extended = form->Tree().Splitter()->sizes()[1];
    QVERIFY(tree > 200 && list > 100 && extended > 100);
    // Closing is what writes the placement, so the settings can be read right after it.
    form->close();
    QCOMPARE(ReadSetting(MainSetting, "Left"), std::string("40"));
    QCOMPARE(ReadSetting(MainSetting, "Width"), std::string("700"));
    QCOMPARE(ReadSetting(MainSetting, "Status"), std::string("N"));
    QCOMPARE(ReadSetting(MainSetting, "TreeWidth"), std::to_string(tree));
    // The second window has to restore what the first one stored. Its geometry is already right
    // before it is shown, while the pane sizes are compared after it is exposed, when the
    // splitters have been laid out.
    auto again = NewForm();
    QCOMPARE(again->geometry(), QRect(40, 50, 700, 500));
    again->show();
    QVERIFY(QTest::qWaitForWindowExposed(again.get()));
    QCOMPARE(again->TreeSplitter()->sizes()[0], tree);
    QCOMPARE(again->Tabs().Splitter()->sizes()[0], list);
    QCOMPARE(again->Tree().Splitter()->sizes()[1], extended);
  }

  void maximizedCloseWritesOnlyStatus() {
    auto form = NewForm();
    form->showMaximized();
    // The window system may maximize the window some time after the call. Closing too early would
    // store the placement of a normal window.
    QVERIFY(WaitFor([&] { return form->isMaximized(); }, 2000));
    form->close();
    QCOMPARE(ReadSetting(MainSetting, "Status"), std::string("Y"));
    // The home is new, so a stored Width could only have come from this close. Leaving it out
    // keeps the size of the maximized window from being taken for the normal one.
    QCOMPARE(ReadSetting(MainSetting, "Width"), std::string());
  }

  void badPlacementValueIsReportedOnceAndDefaultUsed() {
    Unwrap(StoreSettingValue(MainSetting, "Left", "abc"));
    // Starts with digits but is still refused as a whole; 12 is not taken from it.
    Unwrap(StoreSettingValue(MainSetting, "Width", "12x"));
    Unwrap(StoreSettingValue(MainSetting, "Top", "33"));
    auto form = NewForm();
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int width = std::min(1100, screen.width() * 4 / 5);
    // Each value falls back on its own: Top keeps its stored 33, while Left is centred using the
    // default width. On a screen 1920 wide that starts at 0, this is (1920 - 1100) / 2 = 410.
    QCOMPARE(form->geometry().left(), screen.x() + (screen.width() - width) / 2);
    QCOMPARE(form->geometry().top(), 33);
    QCOMPARE(form->geometry().width(), width);
    const std::string& log = TErrorReporter::Instance().ErrorLog();
    // Two bad values give a single report, and the next check finds both of them in it.
    QCOMPARE(QString::fromStdString(log).count("Error occur:"), 1);
    QVERIFY(log.find("abc") != std::string::npos && log.find("12x") != std::string::npos);
  }

  void channelListThatIsNotXmlIsKeptAsideAndTheTreeStartsEmpty() {
    TakeBrokenFileNotices();
    WriteAll(ChannelsFilePath(), "this is not xml <<<");
    auto form = NewForm();
    QCOMPARE(form->TreeModel()->rowCount(), 1);  // the root alone
    QCOMPARE(form->TreeModel()->rowCount(form->TreeModel()->index(0, 0)), 0);
    QMessageBox* box = nullptr;
    QVERIFY(WaitFor([&] {
      // The box is searched for anew on each round, by its object name, and counts once it is
      // visible; it may come up after NewForm has returned.
      for (auto* b : form->findChildren<QMessageBox*>("BrokenFileBox"))
        if (b->isVisible()) box = b;
      return box != nullptr;
    }));
    QVERIFY2(box->text().contains(QString::fromStdString(ChannelsFilePath())), qPrintable(box->text()));
    // The program goes on with the new, empty list; the broken one is kept.
    form->Updates()->Scheduler().UpdateAllChannelMenuClick();
    QVERIFY(ReadAll(ChannelsFilePath()).find("<body>") != std::string::npos);
    int kept = 0;
    // The end of the kept file's name varies, hence the pattern. The copy must hold the broken
    // text byte for byte, and the count after the loop makes sure there is exactly one.
    for (const QString& name : QDir(QString::fromStdString(DataFolder())).entryList({"channels.opml.broken-*"})) {
      QCOMPARE(ReadAll(DataFolder() + name.toStdString()), std::string("this is not xml <<<"));
      ++kept;
    }
    QCOMPARE(kept, 1);
  }

  void panelHeaderTogglesTree() {
    auto form = NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto* fav = form->findChild<QWidget*>("Panel_Fav");
    auto* tree = form->findChild<QWidget*>("TreeView1");
    form->Tree().ShowHideTreeBtnClick();
    QVERIFY(!tree->isVisible());
    // Hiding a widget gives its room away when the layout request is processed, so the event loop
    // has to run before heights are compared.
    QTest::qWait(10);
    QVERIFY(fav->height() > 200);
    form->Tree().ShowHideTreeBtnClick();
    QTest::qWait(10);
    QVERIFY(tree->isVisible());
    // With the tree hidden the lower panel grew beyond 200 pixels; once the tree is back it must
    // return to exactly 70.
    QCOMPARE(fav->height(), 70);
    form->HideLeftTreeBtnClick();
    QVERIFY(!form->findChild<QWidget*>("Panel_LeftTool")->isVisible());
    form->Tabs().HideExpolerBtnClick();
    QVERIFY(!form->findChild<QWidget*>("Panel_Channel")->isVisible());
    // The same handlers serve as toggles, so a second call of each undoes the first. They are
    // undone in reverse order before the last check.
    form->Tabs().HideExpolerBtnClick();
    form->HideLeftTreeBtnClick();
    QVERIFY(form->findChild<QWidget*>("Panel_Channel")->isVisible());
  }

  void busyNoticeDisablesWindow() {
    auto form = NewForm();
    form->show();
    form->ShowBusyNotice(QString::fromUtf8("正在处理频道信息......"), false);
    // BusyNotice doubles as the state: it gives the notice while one is up and null after
    // HideBusyNotice. The window's enabled state has to change together with it, or the window
    // would stay locked.
    QVERIFY(form->BusyNotice());
    QCOMPARE(form->BusyNotice()->Text(), QString::fromUtf8("正在处理频道信息......"));
    QCOMPARE(form->BusyNotice()->size(), QSize(190, 66));
    QVERIFY(!form->isEnabled());
    form->HideBusyNotice();
    QVERIFY(!form->BusyNotice());
    QVERIFY(form->isEnabled());
  }

  void errorsWaitForTheLibraryNewestFirst() {
    auto& reporter = TErrorReporter::Instance();
    reporter.Report("first");
    reporter.Report("second");
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QVERIFY(!reporter.ErrorLog().empty());  // no library: kept for the next report
    qApp->setProperty("ShownError", QString());
    // Stands in for the companion library by offering ShowError and answering null for other
    // names. The unary plus turns the lambda into a plain function pointer. Such a lambda can't
    // capture, so the text travels back through a property of the application object.
    NubraLibrary::SetResolverForTesting([](const char* name) -> QFunctionPointer {
      if (std::string(name) != "ShowError") return nullptr;
      return reinterpret_cast<QFunctionPointer>(
          +[](QApplication*, const char* text) { qApp->setProperty("ShownError", QString::fromUtf8(text)); });
    });
    // The first two errors were kept while there was no library. This third one brings out all
    // three in one text and empties the log.
    reporter.Report("third");
    QVERIFY(WaitFor([] { return !qApp->property("ShownError").toString().isEmpty(); }, 2000));
    NubraLibrary::SetResolverForTesting({});
    std::string shown = qApp->property("ShownError").toString().toStdString();
    std::string dashes = "\r\n" + std::string(59, '-') + "\r\n";
    // A newer error goes in front of the older ones. Each entry ends with its own line of 59
    // dashes, the last one included.
    std::string expected =
        "Error occur:\r\n\tthird" + dashes + "Error occur:\r\n\tsecond" + dashes + "Error occur:\r\n\tfirst" + dashes;
    QCOMPARE(shown, expected);
    QVERIFY(reporter.ErrorLog().empty());
  }

  // Failed saves of one cause give one report, shown from the event loop after
  // the code that failed has returned, with the errors that came meanwhile.
  void errorsAreShownLaterOncePerCause() {
    auto& reporter = TErrorReporter::Instance();
    // Static, because the lambdas below become plain function pointers and can't capture locals.
    // Statics outlive the test function, hence the clear.
    static std::vector<std::string> shown;
    static bool reportOpen = false;
    shown.clear();
    NubraLibrary::SetResolverForTesting([](const char* name) -> QFunctionPointer {
      if (std::string(name) != "ShowError") return nullptr;
      return reinterpret_cast<QFunctionPointer>(+[](QApplication*, const char* text) {
        reportOpen = true;
        shown.push_back(text);
        // An error raised while the report is open waits for it to close.
        TErrorReporter::Instance().Report("/d/feeds/late.xml: Read-only file system");
        // Runs the event loop while the report is open, as a real dialog would. This is when a
        // second report would appear inside the first if the reporter allowed it.
        QCoreApplication::processEvents();
        reportOpen = false;
      });
    });
    const std::string full = ": No space left on device";
    struct Case {
      std::string message;
      // Whether the first report shown must contain the message. The three full-disk messages
      // differ in their paths but share one cause, so just the first of them is told.
      bool told;
    } cases[] = {
        {home_->data() + "config.xml.tmp~1" + full, true},
        {home_->data() + "channels.opml.tmp~1" + full, false},
        {home_->data() + "feeds/{A}.xml.tmp~1" + full, false},
        {"Unknown error", true},
        {"Unknown error", false},
    };
    for (const Case& c : cases) {
      reporter.Report(c.message);
      QVERIFY2(shown.empty(), "a report was shown from inside the caller");
    }
    // The first report covers the five cases, the second the late.xml error raised while the first
    // was open. The second report raises late.xml again; that cause is already told, so no third
    // may follow, and the 50 ms below give one time to show up.
    QVERIFY(WaitFor([] { return shown.size() == 2 && !reportOpen; }, 3000));
    QTest::qWait(50);
    QCOMPARE(shown.size(), size_t(2));
    // The two "Unknown error" cases have the same text, so a search can't tell the reported one
    // from the dropped one. The count after the loop settles that instead.
    for (const Case& c : cases)
      if (c.message != "Unknown error") QCOMPARE(shown[0].find(ReasonText(c.message)) != std::string::npos, c.told);
    QCOMPARE(QString::fromStdString(shown[0]).count("Unknown error"), 1);
    // The system's words are told in the interface's language (Chinese here).
    QVERIFY(shown[1].find(ReasonText("late.xml: Read-only file system")) != std::string::npos);
    // The raw system words must be gone, which shows that the line above found a translated reason
    // and not the original message.
    QVERIFY(shown[1].find("Read-only") == std::string::npos);
    QVERIFY(shown[1].find(ReasonText(full)) == std::string::npos);
    // Once a save has worked again, the same cause is worth telling again.
    Unwrap(StoreSettingValue(MainSetting, "Left", "1"));
    // This message was held back earlier as a repeat of cases[0]; now it must be shown.
    reporter.Report(cases[1].message);
    // At least three and not exactly three: this report raises late.xml once more, and after the
    // successful save that cause can be told again too, in a fourth report.
    QVERIFY(WaitFor([] { return shown.size() >= 3 && !reportOpen; }, 3000));
    QVERIFY(shown[2].find(ReasonText(cases[1].message)) != std::string::npos);
    NubraLibrary::SetResolverForTesting({});
  }

  // Files broken by a power cut: the window opens with their defaults and
  // says once, in one box that does not block, which files and why.
  void brokenStartFilesAreToldOnceInOneBox() {
    TakeBrokenFileNotices();
    // Two kinds of damage: a file with nothing in it, and one cut off in the middle of an
    // attribute.
    WriteAll(ConfigFilePath(), "");
    WriteAll(ChannelsFilePath(), "<?xml version=\"1.0\"?>\n<opml><body><outline text=\"cut");
    // Both files have to be broken before this call and before the window is built, because
    // together these make up the start being tested.
    PrepareDataFiles();
    std::unique_ptr<TVuvEzedMainForm> form;
    QVERIFY(ShowNewForm(form));
    QMessageBox* box = nullptr;
    QVERIFY(WaitFor([&] {
      box = form->findChild<QMessageBox*>("BrokenFileBox");
      return box && box->isVisible();
    }));
    QVERIFY(!box->isModal());
    QVERIFY(box->text().contains(QString::fromStdString(ConfigFilePath())));
    QVERIFY(box->text().contains(QString::fromStdString(ChannelsFilePath())));
    // The text must also name the kept copy. Its name is checked up to "broken-", as the rest
    // varies.
    QVERIFY(box->text().contains(QString::fromStdString(ChannelsFilePath() + ".broken-")));
    QCOMPARE(form->findChildren<QMessageBox*>("BrokenFileBox").size(), 1);
    box->close();
    // Working on: settings are written, the list is reloaded; nothing new to tell.
    Unwrap(StoreSettingValue(MainSetting, "Left", "3"));
    form->Tree().LoadChannelTree();
    QTest::qWait(50);
    // findChildren also returns hidden widgets, so an empty result means that the closed box was
    // deleted and no new one was made.
    QVERIFY(form->findChildren<QMessageBox*>("BrokenFileBox").isEmpty());
  }

  void exceptionInHandlerReachesReporter() {
    // Qt does not carry exceptions through its event loop, so this one must be caught around the
    // delivery of the event. Uncaught, it would end the whole test program.
    QTimer::singleShot(0, [] { throw std::runtime_error("handler failed"); });
    QVERIFY(WaitFor([] { return TErrorReporter::Instance().ErrorLog().find("handler failed") != std::string::npos; },
                    2000));
  }

  void singleInstanceLockAndMessages() {
    TSingleInstance first;
    QVERIFY(first.TryLock());
    TSingleInstance second;
    // Both objects live in the same process, so the lock has to hold between two instances and not
    // just between two processes.
    QVERIFY(!second.TryLock());
    QVERIFY(first.Listen());
    QSignalSpy activate(&first, &TSingleInstance::ActivateRequested);
    QSignalSpy handoff(&first, &TSingleInstance::HandoffFileReady);
    QVERIFY(TSingleInstance::SendToRunning(ActivateMessage, 1000));
    QVERIFY(TSingleInstance::SendToRunning(HandoffReadyMessage, 1000));
    // Sender and receiver share this thread; the signals arrive while WaitFor runs the event loop.
    // The exact counts show that each message raised its own signal once and not the other.
    QVERIFY(WaitFor([&] { return activate.count() == 1 && handoff.count() == 1; }, 3000));
  }

  void handoffMessageReachesWindowSignal() {
    auto form = NewForm();
    TSingleInstance instance;
    QVERIFY(instance.TryLock());
    form->AttachInstance(&instance);
    QVERIFY(!instance.IsListening());  // only from the first show
    form->show();
    QVERIFY(instance.IsListening());
    QSignalSpy ready(form.get(), &TVuvEzedMainForm::HandoffFileReady);
    // The message goes to the instance, and the window passes it on as a signal of its own. The
    // sending must come after show, since nobody listens before that.
    QVERIFY(TSingleInstance::SendToRunning(HandoffReadyMessage, 1000));
    QVERIFY(WaitFor([&] { return ready.count() == 1; }, 3000));
  }

  void closeStopsTimersAndIgnoresLaterCommands() {
    auto form = NewForm();
    form->show();
    form->close();
    QVERIFY(form->IsClosing());
    QVERIFY(!form->Updates()->Timer(SchedulerTimer::ThreadCheck)->isActive());
    // Counted after the close, so a difference at the end can come only from the commands that
    // follow.
    int tabs = form->Tabs().ListPages()->count();
    form->Tabs().OpenListTab(0, QString());
    form->Tree().NewChannelDirMenuClick();
    QCOMPARE(form->Tabs().ListPages()->count(), tabs);
  }

  void versionNumbers() {
    // The part before the dot alone counts, so 1.9 becomes 1 and is not rounded up to 2. Text
    // without a number gives 9999.
    QCOMPARE(TVersionCheck::ParseVersionNumber("1.9"), 1);
    QCOMPARE(TVersionCheck::ParseVersionNumber("2"), 2);
    QCOMPARE(TVersionCheck::ParseVersionNumber(""), 9999);
    QCOMPARE(TVersionCheck::ParseVersionNumber("abc"), 9999);
  }

  void noUpdateServerMeansNoRequest() {
    Unwrap(StoreSettingValue(MainSetting, "AutoCheckNewVersion", "Y"));
    auto form = NewForm();
    QTest::qWait(50);
    // The check is switched on in the settings, so a request would have been allowed; the absent
    // download file is taken as proof that none was made.
    QVERIFY(!QFile::exists(QString::fromStdString(VersionTmpPath())));
  }

  void secondStartOfTheProgramEndsWithZero() {
    QString program = QString::fromLatin1(PELINOR_BIN_DIR) + "/pelinor";
    if (!QFile::exists(program)) QSKIP("pelinor not built");
    QProcess first;
    first.setProgram(program);
    first.start();
    QVERIFY(first.waitForStarted());
    QString socket = QString::fromStdString(InstanceSocketPath());
    // The socket file shows that the first process has come up. A second one started earlier could
    // win the lock itself or find nobody to take its message.
    QVERIFY(WaitFor([&] { return QFile::exists(socket); }, 20000));
    QProcess second;
    second.setProgram(program);
    second.start();
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The second process must end by itself without taking the first one down.
    QCOMPARE(first.state(), QProcess::Running);
    // SIGTERM closes through the normal shutdown: the placement is saved.
    first.terminate();
    QVERIFY(first.waitForFinished(15000));
    QCOMPARE(first.exitCode(), 0);
    // The settings read here were written by the other process, so both work on the same home. An
    // exit code of 0 alone would not show that the placement was saved.
    QCOMPARE(ReadSetting(MainSetting, "Status"), std::string("N"));
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(ReadSetting(MainSetting, "Width"), std::to_string(std::min(1100, screen.width() * 4 / 5)));
  }
};

PELINOR_APP_TEST_MAIN(MainWindowTest)
#include "MainWindow_test.moc"
