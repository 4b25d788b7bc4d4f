// Channel list tabs and reader tabs, item lists and their read rules, notices.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <ctime>
#include <memory>

#include "AppTestSupport.h"
#include "ResultCheck.h"
#include "app/lists/ItemListModel.h"
#include "app/lists/ListViewFram.h"
#include "app/platform/NubraLibrary.h"
#include "app/reader/ExploreFram.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/tree/TreePane.h"
#include "app/window/MainForm.h"
#include "app/window/PageControl.h"
#include "app/window/StatusPanel.h"
#include "app/window/TabArea.h"
#include "core/channels/OpmlFile.h"
#include "core/settings/Settings.h"

using namespace apptest;

namespace {
// Each lid also names the channel's feed file, as in FeedsFolder() + kLidA + ".xml". A braced GUID
// is 38 characters long, the size expected below of a lid the program makes itself.
const char* kLidA = "{AAAAAAAA-0000-0000-0000-000000000001}";
const char* kLidB = "{BBBBBBBB-0000-0000-0000-000000000002}";
}  // namespace

// Drives a whole main window over files in a temporary home. A test picks a channel in the tree,
// works on the list that opens, and then compares up to four places that must agree: the list
// model, the feed file, the count in the tree caption and the channel list file. Qt Test runs init
// before each slot and cleanup after it, so no test sees another's files or tabs; process-wide
// state such as the palette or TZ has to be put back by the test that changes it.
class ListTabsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;
  // Declared after home_, so it is destroyed first even without cleanup.
  std::unique_ptr<TVuvEzedMainForm> form_;

  // Finds a node by the start of its caption, because captions can end in counts: "Alpha" finds
  // "Alpha channel with a long name" followed by "(2/3)". Without MatchCaseSensitive the case of
  // the letters is ignored.
  QModelIndex Node(const QString& caption) {
    TChannelTreeModel* m = form_->TreeModel();
    QModelIndexList hits =
        m->match(m->index(0, 0), Qt::DisplayRole, caption, 1, Qt::MatchStartsWith | Qt::MatchRecursive);
    // With no hit, value(0) gives an invalid index instead of reading past the list.
    return hits.value(0);
  }
  // Opens a channel through the tree's current index, with no mouse involved. The result is
  // whichever list is active afterwards, so for a node that opens nothing it says nothing about
  // that node.
  TListViewFrame* Select(const QString& caption) {
    form_->TreeView()->setCurrentIndex(Node(caption));
    return form_->Tabs().ActiveList();
  }
  // Column 0 is the icon, 1 the title and 2 the date. visualRect is in viewport coordinates, so
  // the click goes to the viewport and not to the view; the row must be in view to be hit.
  void ClickCell(TListViewFrame* f, int row, int column) {
    QTreeView* v = f->ListView();
    QRect r = v->visualRect(f->Model()->index(row, column));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
  }
  // Looks a row up by its exact title, so tests need not assume an order of rows. Returns the
  // first match, or -1, which tests also use to show that an item has left the list.
  int RowOf(TListViewFrame* f, const std::string& title) {
    for (int i = 0; i < f->Model()->rowCount(); ++i)
      if (const ListRow* r = f->Model()->RowAt(i); r && r->item.title == title) return i;
    return -1;
  }

 private slots:
  // The channel list and both feeds are written before the window is made, so it starts with them
  // in place. The library search folder points at a "nolib" path in the temporary home, which
  // keeps an installed library out of the test.
  void init() {
    home_ = std::make_unique<TempHome>();
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    // Alpha's stored counts match its feed of three unread items; the "(2/3)" and "(3/3)" checks
    // start from them. Gamma and Inner have neither lid nor feed, for the tests of channels not
    // yet downloaded.
    WriteChannels(Channel("Alpha channel with a long name", "http://127.0.0.1:1/a.xml", kLidA,
                          " allinfo=\"3\" unreadinfo=\"3\"") +
                  Channel("Beta", "http://127.0.0.1:1/b.xml", kLidB) + Channel("Gamma", "http://127.0.0.1:1/g.xml") +
                  "<outline text=\"Folder\" title=\"Folder\">\n" + Channel("Inner", "http://127.0.0.1:1/i.xml") +
                  "</outline>\n");
    // The feed titles differ from the channel names, so a tab caption shows which of the two it
    // was taken from. This one has 16 characters and stays below the cut at 20.
    WriteFeed(kLidA, Feed("频道标题一二三四五六七八九十十一", 3));
    WriteFeed(kLidB, Feed("Beta feed", 5));
    QVERIFY(ShowNewForm(form_));
  }
  // The window goes before the folder its files live in.
  void cleanup() {
    form_.reset();
    home_.reset();
  }

  // The tab count goes 1, 2, 2: the first channel takes the placeholder's place, the second adds a
  // tab, and going back to the first adds none. The last check compares pointers, so it is the
  // same frame and not a rebuilt one.
  void selectingAChannelOpensAndReusesItsTab() {
    TListViewFrame* f = Select("Alpha");
    QVERIFY(f);
    QCOMPARE(form_->Tabs().ListPages()->count(), 1);  // the placeholder went
    QCOMPARE(form_->Tabs().ListPages()->tabText(0), QString::fromUtf8("频道标题一二三四五六七八九十十一"));
    QCOMPARE(form_->Tabs().ListPages()->TabHint(0), QString::fromUtf8("频道标题一二三四五六七八九十十一"));
    QCOMPARE(f->Model()->rowCount(), 3);
    QCOMPARE(f->objectName(), QString("RSS20_ListViewFrame3"));
    Select("Beta");
    QCOMPARE(form_->Tabs().ListPages()->count(), 2);
    Select("Alpha");
    QCOMPARE(form_->Tabs().ListPages()->count(), 2);
    QCOMPARE(form_->Tabs().ActiveList(), f);
  }

  // The stored length counts characters without the ellipsis, so a text of 21 characters at length
  // 20 becomes 20 plus "…", while one of exactly 20 stays whole. An empty, unreadable or too small
  // setting gives 20.
  void captionLengthSetting() {
    const QString long25 = QString::fromUtf8("一二三四五六七八九十一二三四五六七八九十一二三四五");
    const QString cut20 = QString::fromUtf8("一二三四五六七八九十一二三四五六七八九十…");
    const struct {
      const char* setting;
      QString text, caption;
    } cases[] = {
        {"", long25, cut20},  // no setting: 20 characters
        {"abc", long25, cut20},
        {"3", long25, cut20},  // never fewer than 20
        {"22", long25, QString::fromUtf8("一二三四五六七八九十一二三四五六七八九十一二…")},
        {"40", long25, long25},
        {"", QString::fromUtf8("一二三四五"), QString::fromUtf8("一二三四五")},
        {"", QString(20, QChar('x')), QString(20, QChar('x'))},
        {"", QString(21, QChar('x')), QString(20, QChar('x')) + QChar(0x2026)},
        // Characters, not UTF-16 units: 21 characters outside the BMP.
        {"", QString::fromUtf8("\xF0\x9F\x98\x80").repeated(21),
         QString::fromUtf8("\xF0\x9F\x98\x80").repeated(20) + QChar(0x2026)},
        {"", "  Item with blanks  ", "Item with blanks"},
    };
    // The emoji case tells characters from QChars: 21 of them take 42 units, and a cut after 20
    // units would keep just 10. Blanks at both ends are trimmed.
    for (const auto& c : cases) {
      // CutCaption is given the text alone and takes the length from the settings, so each case
      // stores its value first.
      Unwrap(StoreSettingValue(MainSetting, "ChannelViewTitleLength", c.setting));
      QCOMPARE(TTabArea::CutCaption(c.text), c.caption);
    }
    // The whole title is the tab's hint.
    Unwrap(StoreSettingValue(MainSetting, "ChannelViewTitleLength", ""));
    // Replaced before Alpha is first selected, so the tab is opened with the long title.
    WriteFeed(kLidA, Feed(long25.toStdString(), 3));
    Select("Alpha");
    QCOMPARE(form_->Tabs().ListPages()->tabText(form_->Tabs().ListPages()->currentIndex()), cut20);
    QCOMPARE(form_->Tabs().ListPages()->TabHint(form_->Tabs().ListPages()->currentIndex()), long25);
    QCOMPARE(form_->Tabs().ListPages()->tabBar()->tabToolTip(form_->Tabs().ListPages()->currentIndex()), long25);
  }

  // Selecting a channel without a lid writes one into the channel list file. As long as no feed is
  // stored, selecting it again writes a different one, so such a lid must not be kept as a lasting
  // key.
  void channelWithoutFeedGetsNewLidEachTimeAndFolderOpensNothing() {
    Select("Gamma");
    std::string path = JoinOutlinePath({"Gamma"});
    std::string lid1 = Unwrap(GetOutlineAttr(ChannelsFilePath(), path, "lid"));
    QCOMPARE(lid1.size(), size_t(38));
    // Moves the current index away; setting it to the node it is already on would not signal a
    // change.
    Select("Beta");
    Select("Gamma");
    std::string lid2 = Unwrap(GetOutlineAttr(ChannelsFilePath(), path, "lid"));
    QVERIFY(lid2 != lid1);
    // Taken after Gamma and Beta have opened, to show that a folder neither adds nor replaces a
    // tab.
    int tabs = form_->Tabs().ListPages()->count();
    Select("Folder");
    QCOMPARE(form_->Tabs().ListPages()->count(), tabs);
  }

  // The caption falls back from the channel's name to its title and then to its address. The
  // channel named "blank" has the same caption as the placeholder tab, so a placeholder recognised
  // by caption alone would swallow it.
  void channelNeverDownloadedOpensUnderItsName() {
    // A name that looks like the placeholder's caption, a channel known only
    // by its title and one known only by its address.
    WriteChannels(Channel("Beta", "http://127.0.0.1:1/b.xml", kLidB) + Channel("Gamma", "http://127.0.0.1:1/g.xml") +
                  Channel("blank", "http://127.0.0.1:1/blank.xml") +
                  "<outline title=\"Only a title\" type=\"rss\" xmlUrl=\"http://127.0.0.1:1/t.xml\"/>\n" +
                  "<outline type=\"rss\" xmlUrl=\"http://127.0.0.1:1/only-address.xml\"/>\n");
    // The window read the earlier list in init, so the rewritten file has to be loaded again.
    form_->Tree().LoadChannelTree();
    // Rows under the root, in the file's order (Beta is row 0).
    const struct {
      int row;
      QString caption;
    } cases[] = {
        {1, "Gamma"},
        {2, "blank"},
        {3, "Only a title"},
        {4, "http://127.0.0.1:1/only-address.xml"},
    };
    // Starts at 0 although the placeholder is open: the first channel replaces it, giving 1, and
    // the other three bring the count to 4.
    int opened = 0;
    TChannelTreeModel* m = form_->TreeModel();
    for (const auto& c : cases) {
      // Taken by row because two of the outlines have no text attribute to search for.
      QModelIndex node = m->index(c.row, 0, m->index(0, 0));
      QVERIFY2(node.isValid(), qPrintable(c.caption));
      form_->TreeView()->setCurrentIndex(node);
      TListViewFrame* f = form_->Tabs().ActiveList();
      QVERIFY(f);
      QCOMPARE(f->Model()->rowCount(), 0);
      int i = form_->Tabs().ListPages()->currentIndex();
      QCOMPARE(form_->Tabs().ListPages()->tabText(i), TTabArea::CutCaption(c.caption));
      QCOMPARE(form_->Tabs().ListPages()->TabHint(i), c.caption);
      // Every channel keeps its own tab, none is taken for the placeholder.
      QCOMPARE(form_->Tabs().ListPages()->count(), ++opened);
    }
    // Coming back finds the channel's tab again.
    TListViewFrame* gamma = Select("Gamma");
    // Selecting a channel without a feed renews its lid, as the test above shows, yet the tab is
    // found again; the lid therefore cannot be what ties a tab to its channel.
    QCOMPARE(form_->Tabs().ListPages()->count(), opened);
    QCOMPARE(form_->Tabs().ListPages()->tabText(form_->Tabs().ListPages()->indexOf(gamma)), QString("Gamma"));
    // Once a feed is stored, its title replaces the name.
    Select("Beta");
    // Beta's feed file from init is still there, since WriteChannels replaced the channel list and
    // not the feeds.
    QCOMPARE(form_->Tabs().ListPages()->tabText(form_->Tabs().ListPages()->currentIndex()), QString("Beta feed"));
  }

  // A file is present under Beta's lid but is HTML, so this differs from a channel with no file,
  // which does get a tab. What remains is the single placeholder.
  void fileThatIsNoFeedNeverKeepsATab() {
    WriteFeed(kLidB, "<?xml version=\"1.0\"?><html><body>not a feed, but long enough to be read</body></html>");
    QVERIFY(Select("Beta") == form_->Tabs().ActiveList());
    QCOMPARE(form_->Tabs().ListPages()->count(), 1);
    QCOMPARE(form_->Tabs().ListPages()->tabText(0), QString("blank"));
  }

  void rightClickSelectsWithoutOpening() {
    QModelIndex beta = Node("Beta");
    QRect r = form_->TreeView()->visualRect(beta);
    QMenu* menu = form_->findChild<QMenu*>("TreePopupMenu");
    // Set up before the press: a popup menu may run its own event loop inside the press, and the
    // lines after it would then wait until something closes the menu.
    QTimer::singleShot(100, menu, &QMenu::close);
    QTest::mousePress(form_->TreeView()->viewport(), Qt::RightButton, {}, r.center());
    QCOMPARE(form_->TreeView()->currentIndex(), beta);
    // The current node has changed, yet the placeholder is still there, so a right press has to
    // keep the change of selection from opening a list.
    QCOMPARE(form_->Tabs().ListPages()->tabText(0), QString("blank"));
    QTest::mouseRelease(form_->TreeView()->viewport(), Qt::RightButton, {}, r.center());
    QTRY_VERIFY(!menu->isVisible());
  }

  // Alpha's unread count goes 3, 2, 2, 3 over the three clicks. Each real change has to reach the
  // row, the feed file and the tree, and send one unread notice.
  void clickRulesMarkReadAndUnreadWithCounts() {
    TListViewFrame* f = Select("Alpha");
    // Created after the channel is open, so notices from opening it are not counted.
    QSignalSpy notices(f, &TListViewFrame::Notice);
    int row = RowOf(f, "Item 1");
    ClickCell(f, row, 1);  // title of an unread item: read
    QCOMPARE(f->Model()->RowAt(row)->item.read, std::string("Y"));
    QCOMPARE(GetItemField(FeedsFolder() + kLidA + ".xml", "Item 1", "read"), std::string("Y"));
    QVERIFY(Node("Alpha").data().toString().endsWith("(2/3)"));
    // The new count is also stored in the channel list, not just shown in the caption.
    QCOMPARE(
        Unwrap(GetOutlineAttr(ChannelsFilePath(), JoinOutlinePath({"Alpha channel with a long name"}), "unreadinfo")),
        std::string("2"));
    // This click lands in column 2, the date, and leaves a read row as it is; just the icon column
    // turns a row back to unread.
    ClickCell(f, row, 2);  // a read item's title again: nothing
    QVERIFY(Node("Alpha").data().toString().endsWith("(2/3)"));
    ClickCell(f, row, 0);  // the icon: unread again
    QCOMPARE(f->Model()->RowAt(row)->item.read, std::string("N"));
    QCOMPARE(GetItemField(FeedsFolder() + kLidA + ".xml", "Item 1", "read"), std::string("N"));
    QVERIFY(Node("Alpha").data().toString().endsWith("(3/3)"));
    int deltas = 0;
    for (const auto& args : notices)
      if (args.at(0).toInt() == NOTICE_UNREAD_DELTA) ++deltas;
    // Three clicks but two changes of state: the click on the row already read must not send a
    // delta, or the counts would drift.
    QCOMPARE(deltas, 2);
    // Unread rows: bold on the tinted background.
    QModelIndex cell = f->Model()->index(row, 1);
    QVERIFY(cell.data(Qt::FontRole).value<QFont>().bold());
    QCOMPARE(cell.data(Qt::BackgroundRole).value<QColor>(), QColor(0xEA, 0xF2, 0xFB));
  }

  // On a dark desktop the rows take its colours, and follow when it changes;
  // colours the user chose keep the light rows they were chosen for.
  void rowsFollowADarkDesktop() {
    TListViewFrame* f = Select("Alpha");
    // One row of each state, since read and unread rows take different colours.
    const int unread = RowOf(f, "Item 1"), read = RowOf(f, "Item 2");
    ClickCell(f, read, 1);
    auto colour = [&](int row, int role) { return f->Model()->index(row, 1).data(role).value<QColor>(); };
    // The application palette is shared by the whole process, so the original is kept and set
    // again at the end.
    const QPalette original = QApplication::palette(), dark = apptest::DarkPalette(original);
    QApplication::setPalette(dark);
    // The rows take the new palette through events, hence the retrying compare; the later checks
    // can then read at once.
    QTRY_COMPARE(colour(read, Qt::BackgroundRole), dark.color(QPalette::Base));
    QCOMPARE(colour(read, Qt::ForegroundRole), dark.color(QPalette::Text));
    QCOMPARE(colour(unread, Qt::ForegroundRole), dark.color(QPalette::Text));
    QVERIFY(colour(unread, Qt::BackgroundRole).lightness() < 100);
    QVERIFY(colour(unread, Qt::BackgroundRole) != colour(read, Qt::BackgroundRole));

    // The number is laid out as blue, green, red from the high byte down: 8388608 is 0x800000,
    // which is blue 0x80 with no green or red.
    Unwrap(StoreSettingValue(ChannelListItemSetting, "ListFontReadColor", "8388608"));  // navy
    // Storing the setting does not touch an open list; this call makes the rows take it.
    form_->Tabs().ApplyListColors();
    QCOMPARE(colour(read, Qt::BackgroundRole), QColor(Qt::white));
    QCOMPARE(colour(read, Qt::ForegroundRole), QColor(0, 0, 0x80));
    // Just the read colour was chosen, but the unread rows return to their light tint too: one
    // chosen colour switches the whole list to light rows.
    QCOMPARE(colour(unread, Qt::BackgroundRole), QColor(0xEA, 0xF2, 0xFB));
    Unwrap(StoreSettingValue(ChannelListItemSetting, "ListFontReadColor", ""));

    QApplication::setPalette(original);
    QTRY_COMPARE(colour(unread, Qt::ForegroundRole), QColor(Qt::black));
    QCOMPARE(colour(read, Qt::BackgroundRole), QColor(Qt::white));
  }

  // Selecting the row already reads it, so Ctrl+U is tried first and Ctrl+R then has an unread row
  // to act on. The count goes 2, 3, 2, and the feed file is checked after each key.
  void keyboardShortcutsMarkReadAndUnread() {
    TListViewFrame* f = Select("Alpha");
    int row = RowOf(f, "Item 2");
    f->ListView()->setFocus();
    // A row selected without the mouse is read at once.
    f->ListView()->setCurrentIndex(f->Model()->index(row, 1));
    QCOMPARE(f->Model()->RowAt(row)->item.read, std::string("Y"));
    QVERIFY(Node("Alpha").data().toString().endsWith("(2/3)"));
    QTest::keyClick(f->ListView(), Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(f->Model()->RowAt(row)->item.read, std::string("N"));
    QVERIFY(Node("Alpha").data().toString().endsWith("(3/3)"));
    QCOMPARE(GetItemField(FeedsFolder() + kLidA + ".xml", "Item 2", "read"), std::string("N"));
    QTest::keyClick(f->ListView(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(f->Model()->RowAt(row)->item.read, std::string("Y"));
    QVERIFY(Node("Alpha").data().toString().endsWith("(2/3)"));
    QCOMPARE(GetItemField(FeedsFolder() + kLidA + ".xml", "Item 2", "read"), std::string("Y"));
  }

  // The actions' states are worked out when the menu opens, so the handler is called again after
  // each change. With no row chosen neither action is available; a read row can be marked unread
  // but not read again.
  void popupEnablingRules() {
    TListViewFrame* f = Select("Alpha");
    f->OperPopupMenuPopup();
    QVERIFY(!f->findChild<QAction*>("Mark2ReadMenu")->isEnabled());
    QVERIFY(!f->findChild<QAction*>("CopyUrlMenu")->isEnabled());
    ClickCell(f, 0, 1);  // now read
    f->OperPopupMenuPopup();
    QVERIFY(!f->findChild<QAction*>("Mark2ReadMenu")->isEnabled());
    QVERIFY(f->findChild<QAction*>("Mark2UnReadMenu")->isEnabled());
    QVERIFY(f->findChild<QAction*>("RefreshMenu")->isVisible());
    f->TreeKind = 1;
    f->OperPopupMenuPopup();
    QVERIFY(!f->findChild<QAction*>("RefreshMenu")->isVisible());
  }

  // Hiding marks the item in the feed file and takes its row out of the open list, from 5 rows to
  // 4; the item itself stays stored, which is why later views can list it again.
  void copyUrlHideFilterAndViews() {
    TListViewFrame* f = Select("Beta");
    int row = RowOf(f, "Item 3");
    f->ListView()->setCurrentIndex(f->Model()->index(row, 1));
    f->findChild<QAction*>("CopyUrlMenu")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QString("http://example.test/3"));
    f->findChild<QAction*>("HideItemMenu")->trigger();
    QCOMPARE(f->Model()->rowCount(), 4);
    QCOMPARE(RowOf(f, "Item 3"), -1);
    QCOMPARE(GetItemField(FeedsFolder() + kLidB + ".xml", "Item 3", "hide"), std::string("Y"));
    // The hidden view lists it again.
    f->findChild<QAction*>("HideListMenu")->trigger();
    QCOMPARE(f->Model()->rowCount(), 1);
    // Filter by title.
    form_->Tabs().FilterBtnClick();
    QVERIFY(f->FilterPanel()->isVisible());
    QVERIFY(f->FilterPanel()->isEnabled());
    QTest::keyClicks(f->FilterEdit(), "Item 5");
    QCOMPARE(f->Model()->rowCount(), 1);
    QCOMPARE(f->Model()->RowAt(0)->item.description, std::string("Text of item 5"));
    f->FilterEdit()->clear();
    QTest::keyClicks(f->FilterEdit(), "item");  // case-sensitive
    QCOMPARE(f->Model()->rowCount(), 0);
    // Four presses, one for each letter of "item"; the last one empties the field.
    QTest::keyClick(f->FilterEdit(), Qt::Key_Backspace);
    QTest::keyClick(f->FilterEdit(), Qt::Key_Backspace);
    QTest::keyClick(f->FilterEdit(), Qt::Key_Backspace);
    QTest::keyClick(f->FilterEdit(), Qt::Key_Backspace);
    // Emptied: the default view again, which lists hidden items while ShowHideItem is unset.
    QCOMPARE(f->Model()->rowCount(), 5);
  }

  // Does not assume which direction comes first. The five titles differ, so after the second click
  // the former top title must be in the last row, 4.
  void sortingTwiceReverses() {
    TListViewFrame* f = Select("Beta");
    QHeaderView* h = f->ListView()->header();
    emit h->sectionClicked(1);
    std::string first = f->Model()->RowAt(0)->item.title;
    emit h->sectionClicked(1);
    QVERIFY(f->Model()->RowAt(0)->item.title != first);
    QCOMPARE(f->Model()->RowAt(4)->item.title, first);
  }

  // Titles read as the reader shows them; dates in local time, one format, and
  // sorted by their absolute time whatever zone each item was written in.
  void titlesDecodedAndDatesSortedByTheirInstant() {
    // Fixes local time at UTC+8 for the expected texts; tzset makes the C library read the
    // variable. Both come before the list is opened.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    const std::string item =
        "<item><title>%s</title><link>http://example.test/%d</link>"
        "<pubDate>%p</pubDate><description>d</description></item>\n";
    // The titles are escaped more than once. Reading the XML turns "&amp;#039;" into "&#039;", and
    // a second decoding gives the apostrophe; "&amp;amp;#039;" takes one round more. For the
    // dates, EDT is UTC-4, so 23:45 on 9 June is 03:45 UTC and 11:45 on 10 June in Shanghai.
    struct Row {
      const char* title;
      const char* pubDate;
      const char* shown;
    } rows[] = {
        {"it&amp;#039;s late", "Tue, 10 Jun 2003 12:00:00 +0800", "2003-06-10 12:00"},  // 04:00 UTC
        {"Apple&amp;amp;#039;s &amp;quot;mini&amp;quot;", "Tue, 10 Jun 2003 03:30:00 GMT", "2003-06-10 11:30"},
        {"&amp;lt;tag&amp;gt; &amp;hellip; done", "Mon, 09 Jun 2003 23:45:00 EDT", "2003-06-10 11:45"},  // 03:45 UTC
        {"\xE4\xB8\xAD\xE6\x96\x87", "2003/6/10 8:00", "2003-06-10 08:00"},  // 00:00 UTC, local form
    };
    // A feed without items serves as the shell, and the built items go in just before its closing
    // channel tag.
    std::string feed = Feed("Beta", 0);
    std::string items;
    int n = 0;
    for (const Row& r : rows) {
      std::string one = item;
      // The marks are replaced by hand, not by printf; 2 is the length of each mark.
      one.replace(one.find("%s"), 2, r.title);
      one.replace(one.find("%d"), 2, std::to_string(++n));
      one.replace(one.find("%p"), 2, r.pubDate);
      items += one;
    }
    feed.insert(feed.find("</channel>"), items);
    WriteFeed(kLidB, feed);
    TListViewFrame* f = Select("Beta");
    QCOMPARE(f->Model()->rowCount(), 4);
    QStringList shown, dates;
    for (int i = 0; i < 4; ++i) {
      shown << f->Model()->index(i, 1).data().toString();
      dates << f->Model()->index(i, 2).data().toString();
    }
    QCOMPARE(shown, (QStringList{"it's late", "Apple's \"mini\"", "<tag> \u2026 done", QString::fromUtf8("中文")}));
    // Still in the order of the file, so row i can be compared with rows[i]; sorting starts after
    // this.
    for (int i = 0; i < 4; ++i) QCOMPARE(dates[i], QString::fromLatin1(rows[i].shown));
    // Oldest first by the instant: 00:00, 03:30, 03:45, 04:00 UTC.
    emit f->ListView()->header()->sectionClicked(2);
    QStringList order;
    for (int i = 0; i < 4; ++i) order << f->Model()->index(i, 2).data().toString();
    if (order.first() != "2003-06-10 08:00") {  // the first click sorted descending
      emit f->ListView()->header()->sectionClicked(2);
      order.clear();
      for (int i = 0; i < 4; ++i) order << f->Model()->index(i, 2).data().toString();
    }
    // Sorting the written dates as text would put "Mon, 09 Jun" before "Tue, 10 Jun 2003 03:30"
    // and so 11:45 ahead of 11:30.
    QCOMPARE(order, (QStringList{"2003-06-10 08:00", "2003-06-10 11:30", "2003-06-10 11:45", "2003-06-10 12:00"}));
    // The variable belongs to the process, so it is removed and read again for the tests that
    // follow.
    qunsetenv("TZ");
    tzset();
  }

  void listColoursFromSettings() {
    // The low byte is red, so 255 is pure red. Stored before the list opens, it needs no
    // ApplyListColors call.
    Unwrap(StoreSettingValue(ChannelListItemSetting, "ListFontUnreadColor", "255"));
    TListViewFrame* f = Select("Beta");
    QCOMPARE(f->Model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    QCOMPARE(f->Model()->index(0, 1).data(Qt::FontRole).value<QFont>().family(), QString::fromUtf8("宋体"));
  }

  void mailAddressIsPercentEncodedBytewise() {
    std::string feed = Feed("Beta", 1);
    // Replaces the six characters "Item 1" and keeps the closing tag. Once the XML is read the
    // title is "a&b=c" with a blank after it.
    feed.replace(feed.find("Item 1</title>"), 6, "a&amp;b=c ");
    WriteFeed(kLidB, feed);
    TListViewFrame* f = Select("Beta");
    QCOMPARE(f->Model()->rowCount(), 1);
    f->ListView()->setCurrentIndex(f->Model()->index(0, 1));
    f->findChild<QAction*>("MailNewMenu")->trigger();
    QString address = f->property("LastMailAddress").toString();
    // "&" becomes %26 and "=" becomes %3D; left as they are, they would end the subject and start
    // a field named "b". The blank at the end of the title is gone.
    QVERIFY2(address.startsWith("mailto:?subject=a%26b%3Dc&body="), qPrintable(address));
    // mid(7) skips "mailto:". The real separator in "&body=" does not match "&b=".
    QVERIFY(!address.mid(7).contains('&' + QString("b=")));
  }

  // A reader tab belongs to the tree node whose TreeItemId it carries, so a second item of Alpha
  // reuses Alpha's tab while Beta gets its own.
  void itemsGoToTheChannelsReaderTab() {
    TListViewFrame* a = Select("Alpha");
    QCOMPARE(form_->Tabs().ReaderPages()->count(), 1);
    a->ListView()->setCurrentIndex(a->Model()->index(0, 1));
    // The untouched start page made way for the channel's reader tab.
    QCOMPARE(form_->Tabs().ReaderPages()->count(), 1);
    auto* ra = qobject_cast<TExploreFrame*>(form_->Tabs().ReaderPages()->widget(0));
    QCOMPARE(ra->TreeItemId, a->TreeItemId);
    QCOMPARE(form_->Tabs().ReaderPages()->tabText(0), QString("Item 1"));
    a->ListView()->setCurrentIndex(a->Model()->index(1, 1));
    QCOMPARE(form_->Tabs().ReaderPages()->count(), 1);
    TListViewFrame* b = Select("Beta");
    b->ListView()->setCurrentIndex(b->Model()->index(0, 1));
    QCOMPARE(form_->Tabs().ReaderPages()->count(), 2);
    // Open in a new window: a tab of no node.
    b->findChild<QAction*>("OpenInNewMenu")->trigger();
    QCOMPARE(form_->Tabs().ReaderPages()->count(), 3);
    auto* free = form_->Tabs().ActiveReader();
    QCOMPARE(free->TreeItemId, quint64(0));
    b->ListView()->setCurrentIndex(b->Model()->index(2, 1));
    b->findChild<QAction*>("OpenInNewMenu")->trigger();
    // The second item opened this way goes into the tab that belongs to no node, so the count
    // stays at 3 and the frame is the same one.
    QCOMPARE(form_->Tabs().ReaderPages()->count(), 3);
    QCOMPARE(form_->Tabs().ActiveReader(), free);
  }

  // Neither strip is ever left without a page: closing the last one brings back "blank" among the
  // lists and "about:blank" among the readers.
  void closingTabsLeavesPlaceholders() {
    Select("Alpha");
    Select("Beta");
    form_->Tabs().CloseAllChannelPageMenuClick();
    QCOMPARE(form_->Tabs().ListPages()->count(), 1);
    QCOMPARE(form_->Tabs().ListPages()->tabText(0), QString("blank"));
    form_->Tabs().CloseCurrentExplorePageMenuClick();
    QCOMPARE(form_->Tabs().ReaderPages()->count(), 1);
    QCOMPARE(form_->Tabs().ReaderPages()->tabText(0), QString("about:blank"));
    form_->Tabs().OpenReaderTab("about:blank");
    form_->Tabs().OpenReaderTab("about:blank");
    form_->Tabs().CloseAllExplorePageMenuClick();
    QCOMPARE(form_->Tabs().ReaderPages()->count(), 1);
    // Double click on the strip closes the active tab.
    Select("Beta");
    form_->Tabs().ListStripDoubleClick();
    QCOMPARE(form_->Tabs().ListPages()->tabText(0), QString("blank"));
  }

  void hoverAndStatus() {
    TListViewFrame* f = Select("Beta");
    ITEM_NOTICE_STRUCT n;
    n.title = "http://example.test/hover";
    // The frame's signal is sent by hand, so no link has to be hovered; the address travels in the
    // title field.
    emit f->Notice(NOTICE_HOVER_LINK, n);
    QCOMPARE(form_->Status().Message(), QString("http://example.test/hover"));
  }

  // The file is written after the window is up, and the submenu still shows it because it is
  // filled when the menu opens. The first group's two outlines become the two bins; the second
  // group adds none.
  void newsBinSubmenuFromExtendedFile() {
    WriteAll(ExtendedFolder() + "Extended.ext",
             Opml("<outline text=\"剪报室\"><outline text=\"Keep\"/><outline text=\"Later\"/></outline>\n"
                  "<outline text=\"监视室\"/>\n"));
    TListViewFrame* f = Select("Beta");
    // The current row supplies the item that is sent to the bin.
    f->ListView()->setCurrentIndex(f->Model()->index(0, 1));
    f->OperPopupMenuPopup();
    QList<QAction*> bins = f->NewsBinMenu()->actions();
    QCOMPARE(bins.size(), 2);
    QCOMPARE(bins[1]->text(), QString("Later"));
    ITEM_NOTICE_STRUCT got;
    // Connected before the trigger. Both objects live in one thread, so the lambda runs inside
    // trigger() and got is filled when the next line reads it.
    QObject::connect(form_.get(), &TVuvEzedMainForm::AddItemToBinRequested, this,
                     [&](const ITEM_NOTICE_STRUCT& r) { got = r; });
    bins[1]->trigger();
    QCOMPARE(got.extra, std::string("Later"));
    QCOMPARE(got.title, std::string("Item 1"));
  }
};

PELINOR_APP_TEST_MAIN(ListTabsTest)
#include "ListTabs_test.moc"
