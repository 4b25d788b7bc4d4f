/*
 * Drives TOutsideMessages with posted events and simulated double clicks. Each test hands it a
 * callback that raises a counter, then checks after each event whether the counter moved.
 */
#include "app/window/OutsideMessages.h"

#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "../../src/nubra/NubraApi.h"

class OutsideMessagesTest : public QObject {
  Q_OBJECT
 private slots:
  void listColorsChangedReachesTheWindow() {
    QWidget window;
    window.setObjectName("TVuvEzedMainForm");
    int reloads = 0;
    auto* messages = new TOutsideMessages(&window, [&] { ++reloads; });
    QCoreApplication::postEvent(&window, new QEvent(static_cast<QEvent::Type>(ListColorsChangedEventType)));
    QCoreApplication::processEvents();
    QCOMPARE(reloads, 1);
    // From here on the same event must be ignored: the second one is posted and processed just
    // like the first, but the count stays at 1.
    messages->Closing = true;
    QCoreApplication::postEvent(&window, new QEvent(static_cast<QEvent::Type>(ListColorsChangedEventType)));
    QCoreApplication::processEvents();
    QCOMPARE(reloads, 1);
  }

  void doubleClickOnTheStripClosesTheActiveTab() {
    QWidget window;
    QTabWidget tabs(&window);
    auto* page = new QLabel("page");
    tabs.addTab(page, "one");
    tabs.addTab(new QLabel("two"), "two");
    tabs.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Declared after the window and the tabs, so it is destroyed before them. The reload callback
    // can be empty because no colour event is sent here.
    TOutsideMessages messages(&window, {});
    int closes = 0;
    messages.WatchTabStrip(&tabs, [&] { ++closes; });
    QTest::mouseDClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(0).center());
    QCOMPARE(closes, 1);
    // The empty part of the strip, right of the tabs.
    QPoint empty(tabs.width() - 5, tabs.tabBar()->height() / 2);
    // Sent to the tab widget itself, since the tab bar can end after its last tab. The point lies
    // 5 pixels from the right edge, at half the bar's height.
    QTest::mouseDClick(&tabs, Qt::LeftButton, {}, empty);
    QCOMPARE(closes, 2);
    // Inside a page: left to the page.
    QTest::mouseDClick(page, Qt::LeftButton, {}, page->rect().center());
    QCOMPARE(closes, 2);
  }
};

QTEST_MAIN(OutsideMessagesTest)
#include "OutsideMessages_test.moc"
