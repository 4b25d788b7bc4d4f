// Reading with the keyboard through the real window: rows reached by keys are
// read, next and previous unread across channels and folders, Space reads on,
// marking channels, folders and everything read with undo; reader tabs by tree
// and node.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <algorithm>
#include <memory>

#include "../app/AppTestSupport.h"
#include "ResultCheck.h"
#include "app/lists/ItemListModel.h"
#include "app/lists/ListRows.h"
#include "app/lists/ListViewFram.h"
#include "app/platform/NubraLibrary.h"
#include "app/reader/ExploreFram.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/tree/TreePane.h"
#include "app/window/MainForm.h"
#include "app/window/PageControl.h"
#include "app/window/ReadingCommands.h"
#include "app/window/TabArea.h"
#include "core/settings/Settings.h"
#include "core/store/LocalFeedFile.h"

using namespace apptest;

namespace {
// Upper bound in milliseconds for the waits on the web page; the focus checks use Qt's default
// timeout.
constexpr int Wait = 20000;

// These ids name the feed files and tie the channel entries to them, so one constant must be used
// for both.
const char* kOne = "{00000000-0000-0000-0000-00000000000A}";
const char* kTwo = "{00000000-0000-0000-0000-00000000000B}";
const char* kThree = "{00000000-0000-0000-0000-00000000000C}";

// A feed whose items "Item 1".."Item n" carry the read marks of marks ('Y' read, 'N' unread).
std::string MarkedFeed(const std::string& title, const std::string& marks, const std::string& description = "d") {
  // One item per character: "NY" gives an unread "Item 1" and a read "Item 2". The description is
  // inserted without escaping, so markup in it has to be passed as entities.
  std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n<channel>\n<title>" + title +
                  "</title>\n<link>http://127.0.0.1:9/</link>\n<description>d</description>\n";
  for (size_t i = 0; i < marks.size(); ++i)
    s += "<item><title>Item " + std::to_string(i + 1) + "</title><link>http://127.0.0.1:9/" + std::to_string(i + 1) +
         "</link><description>" + description + "</description><read>" + marks[i] + "</read></item>\n";
  return s + "</channel>\n</rss>\n";
}

// Counts in the file on disk, so a test sees whether a read mark was saved and not just shown.
int UnreadInFile(const char* lid) { return CountItems(FeedsFolder() + lid + ".xml", true); }

// One, Two in a folder, then Three on the top level.
void WriteTree(const std::string& one, const std::string& two, const std::string& three) {
  // Derives the counts stored with the channel from the same marks as the feed: "YNN" gives
  // allinfo 3 and unreadinfo 2. Tree and files therefore agree from the start.
  auto counts = [](const std::string& marks) {
    return " allinfo=\"" + std::to_string(marks.size()) + "\" unreadinfo=\"" +
           std::to_string(std::count(marks.begin(), marks.end(), 'N')) + "\"";
  };
  // The order written here is the order in which next and previous walk the channels: One and Two
  // inside the folder, then Three.
  WriteChannels("<outline text=\"Folder\" title=\"Folder\">\n" +
                Channel("One", "http://127.0.0.1:9/1.xml", kOne, counts(one)) +
                Channel("Two", "http://127.0.0.1:9/2.xml", kTwo, counts(two)) + "</outline>\n" +
                Channel("Three", "http://127.0.0.1:9/3.xml", kThree, counts(three)));
  WriteFeed(kOne, MarkedFeed("One", one));
  WriteFeed(kTwo, MarkedFeed("Two", two));
  WriteFeed(kThree, MarkedFeed("Three", three));
}
}  // namespace

// Unlike the home, the window is not made in init(): each test first writes its own channels and
// feeds and then calls StartForm().
class KeyboardReadingTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;
  std::unique_ptr<TVuvEzedMainForm> form_;

  // Finds the first node at any depth whose caption starts with the text, so further text after
  // the name does no harm, but no earlier caption may begin with the same word. Without a match
  // the index is invalid.
  QModelIndex Node(const QString& caption) {
    TChannelTreeModel* m = form_->TreeModel();
    return m->match(m->index(0, 0), Qt::DisplayRole, caption, 1, Qt::MatchStartsWith | Qt::MatchRecursive).value(0);
  }
  // Goes through the tree's current index, as a user's selection would, and returns whichever list
  // is active afterwards.
  TListViewFrame* Select(const QString& caption) {
    form_->TreeView()->setCurrentIndex(Node(caption));
    return form_->Tabs().ActiveList();
  }
  // A missing list or a row without data gives an empty title, so callers can compare without
  // checking first.
  static QString CurrentTitle(TListViewFrame* f) {
    const ListRow* r = f ? f->Model()->RowAt(f->ListView()->currentIndex().row()) : nullptr;
    return r ? QString::fromStdString(r->item.title) : QString();
  }
  // The channel caption of the active list's tab and its current row's title.
  QString Where() {
    // Gives one comparable string for the place reached, such as "One/Item 2", so a single
    // comparison covers both channel and row.
    TListViewFrame* f = form_->Tabs().ActiveList();
    if (!f) return {};
    return form_->Tabs().ListPages()->TabHint(form_->Tabs().ListPages()->indexOf(f)) + "/" + CurrentTitle(f);
  }
  // Key presses and hasFocus() depend on the window being the active one, so this waits until the
  // window system has made it so.
  bool Activate() {
    form_->activateWindow();
    return QTest::qWaitForWindowActive(form_.get());
  }
  // Call it after the channel list is written. Expanding the folders at the end is what lets
  // Node() find channels inside them.
  void StartForm() {
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    QVERIFY(ShowNewForm(form_));
    QVERIFY(Activate());
    // Folders are read when opened: open them all so their channels can be picked.
    form_->Tree().FullExpandChannelMenuClick();
  }

 private slots:
  void init() { home_ = std::make_unique<TempHome>(); }
  // The window is closed before the home it works in is removed.
  void cleanup() {
    form_.reset();
    home_.reset();
  }

  void rowsReachedByKeysAreRead() {
    WriteTree("NNNNN", "Y", "Y");
    StartForm();
    TListViewFrame* list = Select("One");
    QVERIFY(list);
    list->ListView()->setFocus();
    QTRY_VERIFY(list->ListView()->hasFocus());
    // Home, Down, Down and End read rows 0, 1, 2 and 4, taking the unread count from 5 to 1. Up
    // then reads row 3, the last one, and PageUp lands on row 0, which is already read, so the
    // count stays 0.
    const struct {
      Qt::Key key;
      int row;
      int unread;  // left in the file and shown by the tree
    } steps[] = {{Qt::Key_Home, 0, 4}, {Qt::Key_Down, 1, 3}, {Qt::Key_Down, 2, 2},
                 {Qt::Key_End, 4, 1},  {Qt::Key_Up, 3, 0},   {Qt::Key_PageUp, 0, 0}};
    for (const auto& s : steps) {
      QTest::keyClick(list->ListView(), s.key);
      // Each key is checked in five places: the current row, the list's model, the file, the
      // tree's count and the reader. A mark that reached some of them but not the others fails
      // here.
      QCOMPARE(list->ListView()->currentIndex().row(), s.row);
      QCOMPARE(list->Model()->RowAt(s.row)->item.read, std::string("Y"));
      QCOMPARE(UnreadInFile(kOne), s.unread);
      QCOMPARE(form_->TreeModel()->Tree()->Node(TChannelTreeModel::IdOf(Node("One")))->info.unreadinfo,
               std::to_string(s.unread));
      // The reader shows the row reached.
      QCOMPARE(form_->Tabs().ActiveReader()->LastNotice.title, "Item " + std::to_string(s.row + 1));
    }
  }

  void nextAndPreviousUnreadAcrossChannels() {
    // Start rows count from 0 and titles from 1, so row 2 is "Item 3". In the wrap-around case the
    // start row is itself unread, yet the answer is "One/Item 1": the current item is not its own
    // next one.
    const struct {
      const char* name;
      const char *one, *two, *three;
      const char* startChannel;
      int startRow;
      bool forward;
      const char* expected;  // channel/title, or "" when nothing is unread
    } cases[] = {
        {"next in the same list", "YNN", "YY", "YNY", "One", 0, true, "One/Item 2"},
        {"next leaves the folder past a read channel", "YYY", "YY", "YNY", "One", 2, true, "Three/Item 2"},
        {"next goes into the folder", "NYY", "YN", "YYY", "Three", 0, true, "One/Item 1"},
        {"previous goes back to the last unread of an earlier channel", "YNN", "YY", "YYY", "Three", 1, false,
         "One/Item 3"},
        {"previous in the same list", "NYN", "YY", "YYY", "One", 1, false, "One/Item 1"},
        {"next wraps around to the first channel", "NYY", "YY", "YYN", "Three", 2, true, "One/Item 1"},
        {"nothing unread: the row stays", "YYY", "YY", "YYY", "Two", 1, true, ""},
    };
    for (const auto& c : cases) {
      qInfo() << c.name;
      // init() runs once per test function, not per case, so the window and home are replaced
      // here, in the same order as in cleanup(). Read marks from one case cannot reach the next.
      form_.reset();
      home_.reset();
      home_ = std::make_unique<TempHome>();
      WriteTree(c.one, c.two, c.three);
      StartForm();
      TListViewFrame* list = Select(c.startChannel);
      QVERIFY(list);
      list->ListView()->setCurrentIndex(list->Model()->index(c.startRow, 1));
      list->ListView()->setFocus();
      // Taken after the start row is set, so the case with nothing unread can show that the key
      // moved neither the channel nor the row.
      const QString before = Where();
      // The command's own key, with the focus in the item list.
      QTest::keyClick(list->ListView(), Qt::Key_N, c.forward ? Qt::NoModifier : Qt::ShiftModifier);
      if (*c.expected == 0) {
        QCOMPARE(Where(), before);
        continue;
      }
      QCOMPARE(Where(), QString(c.expected));
      // The expected text is split at the slash: part 0 is the channel, which the tree must now
      // have selected, and part 1 is the title the reader must show.
      QCOMPARE(form_->TreeView()->currentIndex(), Node(QString(c.expected).section('/', 0, 0)));
      // The item is shown and read.
      QCOMPARE(form_->Tabs().ActiveReader()->LastNotice.title, QString(c.expected).section('/', 1).toStdString());
      // Asks for the active list again instead of using the earlier pointer, because the key may
      // have led to another channel's list.
      QCOMPARE(form_->Tabs()
                   .ActiveList()
                   ->Model()
                   ->RowAt(form_->Tabs().ActiveList()->ListView()->currentIndex().row())
                   ->item.read,
               std::string("Y"));
    }
  }

  void spaceReadsOnToTheNextUnreadItem() {
    std::string lines;
    // The line breaks are written as entities because the description goes into the XML as it is;
    // reading the feed turns them back into tags.
    for (int i = 0; i < 200; ++i) lines += "Line " + std::to_string(i) + "&lt;br&gt;";
    WriteChannels(Channel("Long", "http://127.0.0.1:9/l.xml", kOne) +
                  Channel("Short", "http://127.0.0.1:9/s.xml", kTwo));
    // The second item is already read, so after "Item 1" the next unread one is in the other
    // channel. Moving on within the same list would not meet the test's expectation.
    WriteFeed(kOne, MarkedFeed("Long", "NY", lines));
    WriteFeed(kTwo, MarkedFeed("Short", "N"));
    Unwrap(StoreSettingValue(MainSetting, "ShowInfoType", ""));  // items shown as pages written from the feed
    WriteAll(ViewStylesFolder() + "default.html",
             "<html><head><title>%TAG_TITLE%</title></head><body><div>%TAG_DESCRIPTION%</div></body></html>");
    StartForm();
    // A fixed size keeps the window far shorter than the 200 lines, so the page has something to
    // scroll.
    form_->resize(1000, 700);
    TListViewFrame* list = Select("Long");
    QVERIFY(list);
    list->ListView()->setFocus();
    QTRY_VERIFY(list->ListView()->hasFocus());
    QTest::keyClick(list->ListView(), Qt::Key_Home);
    // This pointer stays with the first item's tab. The scroll position below is asked of that
    // page even after the reading has moved on.
    TExploreFrame* reader = form_->Tabs().ActiveReader();
    QVERIFY(reader);
    QVERIFY(reader->ShowsItemPage());
    // runJavaScript answers through a callback, so this runs the event loop until the answer is
    // in; a timeout returns an invalid value, which reads as 0 or false. The application world
    // sees the page's document but is separate from the page's own scripts.
    auto js = [&](const char* script) {
      QVariant v;
      bool done = false;
      reader->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& r) {
        v = r;
        done = true;
      });
      WaitFor([&] { return done; }, Wait);
      return v;
    };
    auto scrollY = [&] { return js("window.scrollY").toDouble(); };
    // Waits for the last line to be in the page. A Space pressed on a page still empty could find
    // nothing to scroll and go straight to the next item.
    QTRY_VERIFY_WITH_TIMEOUT(js("document.body ? document.body.innerText.indexOf('Line 199') >= 0 : false").toBool(),
                             Wait);
    // Space scrolls the long item page while it has more to show...
    QTest::keyClick(list->ListView(), Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(scrollY() > 0, Wait);
    QCOMPARE(Where(), QString("Long/Item 1"));
    // ...and at its end goes on to the next unread item, in the next channel.
    for (int i = 0; i < 100 && Where() == "Long/Item 1"; ++i) {
      // The position before the key is what progress is measured against: each Space has to scroll
      // further or leave the item before the next is sent. The limit of 100 keeps the loop finite.
      double y = scrollY();
      QTest::keyClick(list->ListView(), Qt::Key_Space);
      QTRY_VERIFY_WITH_TIMEOUT(scrollY() > y || Where() != "Long/Item 1", Wait);
    }
    QCOMPARE(Where(), QString("Short/Item 1"));
    QCOMPARE(UnreadInFile(kTwo), 0);
  }

  void markReadForChannelFolderAndEverythingWithUndo() {
    // Starts with 2, 2 and 1 unread items, the numbers that the table below counts down from.
    WriteTree("NNY", "NN", "YN");
    StartForm();
    TListViewFrame* one = Select("One");
    QVERIFY(one);
    auto run = [&](const char* action) { form_->Reading().Action(action)->trigger(); };
    // Asks channel One's list, which stays the same while other nodes are selected, so marks made
    // from elsewhere must reach a list that is already open.
    auto shownUnread = [&] { return one->UnreadRows(); };
    // The steps build on one another. After the folder is read, marking everything changes Three
    // alone, so its undo gives 0, 0, 1 and not the original 2, 2, 1. Marking One when it has
    // nothing unread leaves the earlier undo in place, and the last step uses it.
    const struct {
      const char* step;
      const char* select;  // the tree node selected first ("" keeps it)
      const char* action;
      int one, two, three;  // unread in the files afterwards
      bool canUndo;
    } steps[] = {
        {"a channel", "Three", "MarkChannelReadMenu", 2, 2, 0, true},
        {"its undo", "", "UndoMarkReadMenu", 2, 2, 1, false},
        {"a folder", "Folder", "MarkChannelReadMenu", 0, 0, 1, true},
        {"everything after the folder", "", "MarkAllReadMenu", 0, 0, 0, true},
        {"undo takes back only the last mark", "", "UndoMarkReadMenu", 0, 0, 1, false},
        {"a second undo does nothing", "", "UndoMarkReadMenu", 0, 0, 1, false},
        {"everything", "", "MarkAllReadMenu", 0, 0, 0, true},
        {"a mark that changes nothing keeps the undo", "One", "MarkChannelReadMenu", 0, 0, 0, true},
        {"undo of everything", "", "UndoMarkReadMenu", 0, 0, 1, false},
    };
    for (const auto& s : steps) {
      qInfo() << s.step;
      // The selection comes before the command, since marking a channel or folder works on the
      // node selected in the tree.
      if (*s.select) form_->TreeView()->setCurrentIndex(Node(s.select));
      run(s.action);
      QCOMPARE(UnreadInFile(kOne), s.one);
      QCOMPARE(UnreadInFile(kTwo), s.two);
      QCOMPARE(UnreadInFile(kThree), s.three);
      // The tree's counts and the open list follow the files.
      for (auto [name, lid] : {std::pair{"One", kOne}, {"Two", kTwo}, {"Three", kThree}})
        QCOMPARE(form_->TreeModel()->Tree()->Node(TChannelTreeModel::IdOf(Node(name)))->info.unreadinfo,
                 std::to_string(UnreadInFile(lid)));
      QCOMPARE(shownUnread(), s.one);
      // After an undo the command must be disabled, as there is one level of undo and no redo.
      QCOMPARE(form_->Reading().Action("UndoMarkReadMenu")->isEnabled(), s.canUndo);
    }
    // The commands are on the channel tree's menu.
    QMenu* menu = form_->findChild<QMenu*>("TreePopupMenu");
    // Compares action pointers, so the menu has to hold the very actions that the steps above
    // triggered, not others with the same names.
    for (const char* name : {"MarkChannelReadMenu", "MarkAllReadMenu", "UndoMarkReadMenu"})
      QVERIFY(menu->actions().contains(form_->Reading().Action(name)));
  }

  // A reader tab is identified by the kind of tree together with the node's number. The number
  // alone is not enough, because the two trees can use the same one.
  void readerTabsBelongToTreeAndNode() {
    WriteTree("N", "N", "N");
    StartForm();
    std::string bin = ExtendedFolder() + "bin.bin";
    // The bin is an ordinary feed file in another folder, so the same helper can write it.
    WriteAll(bin, MarkedFeed("Bin", "NN"));
    auto show = [&](int kind, quint64 node, const std::string& feed, const std::string& title) {
      ITEM_NOTICE_STRUCT r;
      r.treeKind = kind;
      r.treeItemId = node;
      r.feedPath = feed;
      r.title = title;
      return form_->Tabs().ShowItemInReader(r);
    };
    // Used for both kinds below, so the tree kind is all that can keep the two tabs apart.
    const quint64 id = TChannelTreeModel::IdOf(Node("One"));
    const std::string feed = FeedsFolder() + kOne + ".xml";
    TExploreFrame* channelTab = show(TREE_KIND_CHANNEL, id, feed, "Item 1");
    // An item of a bin whose extended-tree node has the same number.
    TExploreFrame* binTab = show(TREE_KIND_EXTENDED, id, bin, "Item 2");
    QVERIFY(channelTab && binTab);
    QVERIFY(channelTab != binTab);
    // The first tab must still be open after the second was shown, not replaced by it.
    QCOMPARE(form_->Tabs().ReaderPages()->indexOf(channelTab) >= 0, true);
    QCOMPARE(channelTab->LastNotice.feedPath, feed);
    QCOMPARE(binTab->LastNotice.feedPath, bin);
    // Each tree's next item goes to its own tab.
    QCOMPARE(show(TREE_KIND_EXTENDED, id, bin, "Item 1"), binTab);
    QCOMPARE(show(TREE_KIND_CHANNEL, id, feed, "Item 1"), channelTab);
    // Checked again after the alternating calls: showing an item in one tab must not change which
    // feed the other belongs to.
    QCOMPARE(channelTab->LastNotice.feedPath, feed);
    QCOMPARE(binTab->LastNotice.feedPath, bin);
    QCOMPARE(binTab->TreeKind, int(TREE_KIND_EXTENDED));
  }
};

PELINOR_APP_TEST_MAIN(KeyboardReadingTest)
#include "KeyboardReading_test.moc"
