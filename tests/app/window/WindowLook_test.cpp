// How the window looks after a change elsewhere: the options' list colours
// reach the open lists at once, and another view style redraws the open item.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <memory>

#include "AppTestSupport.h"
#include "ResultCheck.h"
#include "app/lists/ItemListModel.h"
#include "app/lists/ListViewFram.h"
#include "app/platform/NubraLibrary.h"
#include "app/reader/ExploreFram.h"
#include "app/reader/ViewStyles.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/window/MainForm.h"
#include "app/window/TabArea.h"
#include "core/settings/Settings.h"
#include "nubra/NubraApi.h"

using namespace apptest;

namespace {
// Milliseconds. An upper limit for web pages, which load and answer asynchronously; the waits end
// as soon as their condition holds.
constexpr int Wait = 20000;
const char* kLid = "{00000000-0000-0000-0000-0000000000AA}";
}  // namespace

// Each test opens the one channel of a fresh home in a real window, changes a look setting from
// outside the open view, and checks what is then shown. List colours are read from the model's
// foreground role, view styles from the HTML of the live page, and the skin from the pixels of a
// grabbed menu. These changes arrive through events or page loads, so the first check after each
// polls.
class WindowLookTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;
  std::unique_ptr<TVuvEzedMainForm> form_;

  // Row 0 below the root is the channel written in init. Making it current opens its list, which
  // is then the active one.
  TListViewFrame* OpenChannel() {
    TChannelTreeModel* m = form_->TreeModel();
    form_->TreeView()->setCurrentIndex(m->index(0, 0, m->index(0, 0)));
    return form_->Tabs().ActiveList();
  }
  QString BodyText(TExploreFrame* reader) {
    QVariant v;
    bool done = false;
    // The script answers later through the callback, so the function spins the event loop until
    // the result is in. The test's script runs in its own world, apart from the page's scripts,
    // and a page without a root element gives an empty string.
    reader->page()->runJavaScript("document.documentElement ? document.documentElement.outerHTML : ''",
                                  QWebEngineScript::ApplicationWorld, [&](const QVariant& r) {
                                    v = r;
                                    done = true;
                                  });
    WaitFor([&] { return done; }, Wait);
    return v.toString();
  }

 private slots:
  void init() {
    home_ = std::make_unique<TempHome>();
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    // The same id names the feed file written next, which is how the channel finds its three
    // items.
    WriteChannels(Channel("Chan", "http://127.0.0.1:9/c.xml", kLid));
    WriteFeed(kLid, Feed("Chan", 3));
    QVERIFY(ShowNewForm(form_));
  }
  void cleanup() {
    form_.reset();
    home_.reset();
  }

  void listColoursMessageRepaintsOpenLists() {
    TListViewFrame* list = OpenChannel();
    QVERIFY(list);
    // Row 0 unread, row 1 read.
    list->ClickRow(1, 1);
    // Colours are stored as decimal text for blue * 65536 + green * 256 + red. So 65280 = 255 *
    // 256 is pure green, 16711680 = 255 * 65536 is pure blue, and 8421504 = 128 * (65536 + 256 +
    // 1) is mid grey.
    const struct {
      const char* unread;
      const char* read;
      QColor unreadColor, readColor;
    } cases[] = {
        {"255", "65280", QColor(255, 0, 0), QColor(0, 255, 0)},  // red in the lowest byte
        {"16711680", "8421504", QColor(0, 0, 255), QColor(128, 128, 128)},
    };
    for (const auto& c : cases) {
      Unwrap(StoreSettingValue(ChannelListItemSetting, "ListFontUnreadColor", c.unread));
      Unwrap(StoreSettingValue(ChannelListItemSetting, "ListFontReadColor", c.read));
      // What the options dialog's "apply" posts to the window.
      QCoreApplication::postEvent(form_.get(), new QEvent(static_cast<QEvent::Type>(ListColorsChangedEventType)));
      // The event is only queued, so the first comparison polls. Once it has been handled both
      // colours are in place, and the read row can be compared directly.
      QTRY_COMPARE(list->Model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), c.unreadColor);
      QCOMPARE(list->Model()->index(1, 1).data(Qt::ForegroundRole).value<QColor>(), c.readColor);
    }
  }

  void anotherViewStyleRedrawsTheOpenItem() {
    WriteAll(ViewStylesFolder() + "Aaa.html",
             "<html><head><title>%TAG_TITLE%</title></head><body><p id='style'>first style</p></body></html>");
    WriteAll(ViewStylesFolder() + "Bbb.html",
             "<html><head><title>%TAG_TITLE%</title></head><body><p id='style'>second style</p></body></html>");
    // Stored before the channel opens, so that the first page is built with Aaa and the later
    // switch to Bbb is a visible change.
    Unwrap(StoreSettingValue(MainSetting, "LastStyle", "Aaa"));
    TListViewFrame* list = OpenChannel();
    QVERIFY(list);
    list->ListView()->setCurrentIndex(list->Model()->index(0, 1));
    TExploreFrame* reader = form_->Tabs().ActiveReader();
    QVERIFY(reader && reader->ShowsItemPage());
    QTRY_VERIFY_WITH_TIMEOUT(BodyText(reader).contains("first style"), Wait);
    // Filling the menu creates one action per style file, named after the file, so it has to run
    // before the lookup of ViewStyle_Bbb.
    form_->Tabs().ViewStyles()->FillViewStyleMenu();
    QAction* second = form_->findChild<QAction*>("ViewStyle_Bbb");
    QVERIFY(second);
    second->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(BodyText(reader).contains("second style"), Wait);
    // The switch redraws the same item and does not move to another one. The chosen style is also
    // stored as the last one.
    QCOMPARE(reader->LastNotice.title, std::string("Item 1"));
    QCOMPARE(ReadSetting(MainSetting, "LastStyle"), std::string("Bbb"));
  }

  void disabledEntriesLookDisabledUnderTheDefaultSkin() {
    const QString skin = QString::fromStdString(StyleFolder()) + "Glazeui.so";
    QVERIFY(QFile::copy(QStringLiteral(PELINOR_BIN_DIR "/data/style/Glazeui.so"), skin));
    form_->Tabs().ViewStyles()->LoadStylePlugin(skin);
    QVERIFY(!qApp->styleSheet().isEmpty());
    // The menu of the item list with no row selected: its entries are disabled.
    TListViewFrame* list = OpenChannel();
    QVERIFY(list);
    // Runs the handler that prepares the menu for the current selection. With no row selected it
    // leaves the copy entry disabled.
    list->OperPopupMenuPopup();
    QMenu* menu = list->PopupMenu();
    QAction* copy = list->findChild<QAction*>("CopyUrlMenu");
    QVERIFY(copy && !copy->isEnabled());
    QAction* filter = list->findChild<QAction*>("FilterMenu");
    QVERIFY(filter);
    // Enabled by hand, after the handler has set the states, to give an enabled entry to compare
    // with.
    filter->setEnabled(true);
    menu->popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    // Rendered, a disabled entry's text is lighter than an enabled one's.
    QImage shot = menu->grab().toImage();
    auto darkest = [&](QAction* a) {
      QRect r = menu->actionGeometry(a);
      // 765 is white, the brightest possible sum of the three channels. The minimum over the
      // entry's rectangle is its text, since text is darker than the background here.
      int best = 255 * 3;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
          QColor c = shot.pixelColor(x, y);
          best = std::min(best, c.red() + c.green() + c.blue());
        }
      return best;
    };
    // The margin of 90 out of 765 is 30 per channel on average, enough to keep small rendering
    // differences from passing as a disabled look.
    QVERIFY2(darkest(copy) > darkest(filter) + 90,
             qPrintable(QString("disabled %1, enabled %2").arg(darkest(copy)).arg(darkest(filter))));
    menu->close();
    // The style sheet belongs to the whole application and would outlast this test's window.
    form_->Tabs().ViewStyles()->UnloadStylePlugin();
  }
};

PELINOR_APP_TEST_MAIN(WindowLookTest)
#include "WindowLook_test.moc"
