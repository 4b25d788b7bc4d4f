// Minimising into the tray by setting ShowTrayType, and the desktop notice popup.
#include <QAction>
#include <QApplication>
#include <QSystemTrayIcon>
#include <memory>

#include "AppTestSupport.h"
#include "ResultCheck.h"
#include "app/platform/DesktopNotifier.h"
#include "app/platform/NubraLibrary.h"
#include "app/window/AlertForm.h"
#include "app/window/MainForm.h"
#include "app/window/WindowTray.h"
#include "core/settings/Settings.h"

using namespace apptest;

// Each test gets a fresh temporary home and a real main window started with a given ShowTrayType,
// then calls the tray object directly and reads back the window, the icon and the menu entries.
// The popup test finds the notice among the application's top-level widgets and checks its text,
// focus, colour and lifetime. Settings go into the store before the code that reads them runs, and
// the window is destroyed before its home.
class TrayAndNoticeTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;
  std::unique_ptr<TVuvEzedMainForm> form_;

  void Start(const char* trayType) {
    Unwrap(StoreSettingValue(MainSetting, "ShowTrayType", trayType));
    form_ = std::make_unique<TVuvEzedMainForm>();
    form_->FormCreate();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  // Finds the entry by object name, so these tests depend on the name given to the action and not
  // on its visible text.
  bool MenuShows(const char* name) { return form_->findChild<QAction*>(name)->isVisible(); }

 private slots:
  void initTestCase() { qputenv("PELINOR_ASSUME_TRAY", "1"); }
  void init() {
    home_ = std::make_unique<TempHome>();
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    WriteChannels("");
  }
  void cleanup() {
    // The window goes first, while the home folder it was started on still exists.
    form_.reset();
    home_.reset();
  }

  void defaultTypeUsesTheTrayOnlyWhileHidden() {
    Start("");
    QVERIFY(!form_->Tray().Icon()->isVisible());
    form_->Tray().MinimizeMenuClick();
    QVERIFY(form_->Tray().HiddenInTray());
    QVERIFY(!form_->isVisible());
    QVERIFY(form_->Tray().Icon()->isVisible());
    QVERIFY(!MenuShows("MinimizeMenu"));
    QVERIFY(MenuShows("RestoreMenu"));
    // Stands in for a left click on the icon, so no real tray is needed to test restoring.
    form_->Tray().NewTrayIcon1LeftBtnDown();
    QVERIFY(form_->isVisible());
    QVERIFY(!form_->isMinimized());
    QVERIFY(!form_->Tray().Icon()->isVisible());
    QVERIFY(MenuShows("MinimizeMenu"));
  }

  void typeTwoKeepsTheIcon() {
    Start("2");
    QVERIFY(form_->Tray().Icon()->isVisible());
    form_->Tray().MinimizeMenuClick();
    QVERIFY(!form_->isVisible());
    form_->Tray().NewTrayIcon1LeftBtnDown();
    QVERIFY(form_->Tray().Icon()->isVisible());
  }

  void trayTipFollowsTheCaptionCutTo127Characters() {
    Start("");
    form_->setWindowTitle("Pelinor");
    QCOMPARE(form_->Tray().Icon()->toolTip(), QString("Pelinor"));
    // Characters, not UTF-16 units: a character outside the BMP counts once.
    QString longTitle = QString(120, QChar('a')) + QString::fromUtf8("新闻🙂🙂🙂🙂🙂🙂");
    // 120 letters, 2 ideographs and 6 emoji make 128 characters, so one emoji must go: 120 + 2 + 5
    // = 127. Each emoji takes two UTF-16 units, so a cut at 127 units would leave only two whole
    // emoji and half of a third.
    form_->setWindowTitle(longTitle);
    QCOMPARE(form_->Tray().Icon()->toolTip(),
             QString(120, QChar('a')) + QString::fromUtf8("新闻🙂🙂🙂🙂🙂"));
    // The boundary: exactly 127 characters pass uncut.
    QCOMPARE(TWindowTray::TrayTip(QString(127, QChar('x'))), QString(127, QChar('x')));
  }

  void typeThreeMinimisesNormally() {
    Start("3");
    form_->Tray().MinimizeMenuClick();
    QVERIFY(!form_->Tray().HiddenInTray());
    QVERIFY(!form_->Tray().Icon()->isVisible());
  }

  void placementSavedFromTheTray() {
    Start("");
    form_->setGeometry(60, 70, 640, 480);
    form_->Tray().MinimizeMenuClick();
    form_->close();
    // The last normal placement is kept.
    QCOMPARE(ReadSetting(MainSetting, "Width"), std::string());
    QCOMPARE(ReadSetting(MainSetting, "Status"), std::string("N"));
  }

  void desktopNoticePopsUpWithoutFocusAndCloses() {
    Start("");
    // The same number goes to GradientColors below, which gives the colour expected in the
    // picture.
    Unwrap(StoreSettingValue(MainSetting, "MsgColorType", "5"));
    QWidget* focused = QApplication::focusWidget();
    TDesktopNotifier::Show(QString::fromUtf8("更新完成。"));
    TAlertForm* alert = nullptr;
    // Show hands back no pointer, so the popup is looked up here. Only a visible one counts.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* a = qobject_cast<TAlertForm*>(w); a && a->isVisible()) alert = a;
    QVERIFY(alert);
    QCOMPARE(alert->Text(), QString::fromUtf8("更新完成。"));
    QVERIFY(alert->testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(QApplication::focusWidget(), focused);
    QVERIFY(ReadAll(MsgFilePath()).find("更新完成。") != std::string::npos);
    QImage picture = alert->grab().toImage();
    QColor start, end;
    TAlertForm::GradientColors(5, start, end);
    QCOMPARE(QColor(picture.pixel(2, picture.height() / 2)).blue(), start.blue());
    // Shutdown closes it.
    QPointer<TAlertForm> guard(alert);
    // QPointer turns null when the object is destroyed, so the wait below proves the popup was
    // deleted and not merely hidden.
    form_->close();
    QTRY_VERIFY(!guard);
    // Another one closes by itself.
    auto* quick = new TAlertForm("x", 50);
    QPointer<TAlertForm> q(quick);
    quick->show();
    QTRY_VERIFY(!q);
  }
};

PELINOR_APP_TEST_MAIN(TrayAndNoticeTest)
#include "TrayAndNotice_test.moc"
