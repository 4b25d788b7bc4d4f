// The channel properties, news bins and watches through the real main window as
// the program wires it: real files in a TempHome and a loopback HTTP server.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <memory>

#include "../app/AppTestSupport.h"
#include "../app/RecordedMessages.h"
#include "LoopbackHttpServer.h"
#include "ResultCheck.h"
#include "app/dialogs/DialogTexts.h"
#include "app/dialogs/ExtendedFrm.h"
#include "app/dialogs/PropertyFram.h"
#include "app/lists/ItemListModel.h"
#include "app/lists/ListViewFram.h"
#include "app/platform/NubraLibrary.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/tree/ExtendedTree.h"
#include "app/tree/TreePane.h"
#include "app/update/UpdateGlue.h"
#include "app/window/AlertForm.h"
#include "app/window/MainForm.h"
#include "app/window/PageControl.h"
#include "app/window/ProgramWiring.h"
#include "app/window/TabArea.h"
#include "core/channels/OpmlFile.h"
#include "core/extended/ExtendedFile.h"

using namespace apptest;

namespace {
// Seeds one root with the bins Keep and Junk and an empty root for watches. Neither bin carries
// allinfo or unreadinfo, so their captions start as the bare name and gain a count such as
// "Keep(1/1)" only after an item is copied in.
const char* kExtended =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Extended version=\"1.0\">\r\n\t<body>\r\n"
    "\t\t<outline text=\"剪报室\" title=\"剪报室\" ExtendedType=\"Stuff\">\r\n"
    "\t\t\t<outline text=\"Keep\" title=\"Keep\" path=\"Keep\" extendedtype=\"Stuff\"/>\r\n"
    "\t\t\t<outline text=\"Junk\" title=\"Junk\" path=\"Junk\" extendedtype=\"Stuff\"/>\r\n"
    "\t\t</outline>\r\n"
    "\t\t<outline text=\"监视室\" title=\"监视室\" ExtendedType=\"Watch\">\r\n\t\t</outline>\r\n"
    "\t</body>\r\n</Extended>\r\n";
// Plain text without any XML, so it cannot be read as a feed. The damaged-bin test compares the
// kept copy with it byte for byte.
const char* kJunk = "this bin was damaged\r\nsecond line\r\nthird line\r\nfourth line\r\n";

// Runs act on the dialog of type T once it is shown modally.
template <typename T>
void OnModal(const std::function<void(T*)>& act) {
  // A modal dialog blocks the code that opens it, so this must be called before the action is
  // triggered. The timer then ticks inside the dialog's own event loop and finds it there. It has
  // no parent and ends itself on the first match; until a dialog of type T appears it keeps
  // polling.
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      // Stopped before act runs, because act sends clicks and keys that may process events, and
      // another tick would run act a second time. The timer is still emitting its signal here,
      // hence deleteLater and not delete.
      timer->stop();
      timer->deleteLater();
      act(dialog);
    }
  });
  timer->start();
}

void Retype(QLineEdit* edit, const QString& text) {
  // Real key events make the edit emit textEdited as typing does, which setText would not. The old
  // text is selected and deleted first, otherwise the new text would be added to it.
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// The texts of every notice window on the screen.
QString NoticeTexts() {
  QStringList texts;
  // Hidden alert windows are passed over. With none visible the result is an empty string, so a
  // contains check on it is false.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* alert = qobject_cast<TAlertForm*>(w); alert && alert->isVisible()) texts << alert->Text();
  return texts.join('\n');
}
}  // namespace

// Each test starts with its own home folder, server and main window from init. The tests act
// through the window's views, actions and dialogs, then check the result twice: in what the trees
// and lists show, and in the files on disk. Work that outlasts a trigger, such as updates and
// watch searches, is awaited before its result is compared.
class ExtendedWindowTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;
  std::unique_ptr<LoopbackHttpServer> server_;
  std::unique_ptr<TVuvEzedMainForm> form_;

  QModelIndex Node(const QString& caption) {
    TChannelTreeModel* m = form_->TreeModel();
    // Matching the start of the caption still finds a node whose name is followed by a count. The
    // first hit wins, and value(0) turns an empty result into an invalid index, which the tests
    // check with isValid.
    return m->match(m->index(0, 0), Qt::DisplayRole, caption, 1, Qt::MatchStartsWith | Qt::MatchRecursive).value(0);
  }
  TExtendedTree* Extended() { return form_->findChild<TExtendedTree*>("ExtendedTreeOwner"); }
  QString Caption(const char* name) {
    // The lookup goes by the node's name, not its caption: "Keep" is still found when the tree
    // shows "Keep(1/1)". A missing node gives an empty string, so a comparison fails instead of
    // crashing.
    QStandardItem* item = Extended()->FindNodeByName(QString::fromUtf8(name));
    return item ? item->text() : QString();
  }
  void ClickExtended(const char* name) {
    QStandardItem* item = Extended()->FindNodeByName(QString::fromUtf8(name));
    // A failure here returns from this helper only; the calling test carries on with its next
    // line.
    QVERIFY(item);
    QTreeView* view = form_->Tree().ExtendedView();
    // scrollTo also expands collapsed parents. Without it a hidden node would have no visible
    // rectangle to click in.
    view->scrollTo(item->index());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item->index()).center());
  }
  bool Idle() {
    // All three must hold at once: no batch, no single update running, and the thread check timer
    // stopped. Tests poll this after starting an update.
    return !form_->Updates()->Scheduler().BatchRunning() && form_->Updates()->Scheduler().RunningUpdates() == 0 &&
           !form_->Updates()->Timer(SchedulerTimer::ThreadCheck)->isActive();
  }
  // Gives null when no action has this object name, and callers use the result unchecked, so the
  // names must match exactly.
  QAction* Action(const char* name) { return form_->findChild<QAction*>(QLatin1String(name)); }

 private slots:
  void init() {
    // The home comes first because the paths and files below lie in it, and the window comes last
    // so that it starts with the files already in place.
    home_ = std::make_unique<TempHome>();
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    server_ = std::make_unique<LoopbackHttpServer>();
    server_->ServeText("/a.xml", Feed("Feed A", 3));
    // The id "{A}" ties the channel to the feed file written next, so Solo has three stored items
    // before any download.
    WriteChannels(Channel("Solo", server_->Url("/a.xml"), "{A}"));
    WriteFeed("{A}", Feed("Feed A", 3));
    WriteAll(ExtendedFilePath(), kExtended);
    WriteAll(ExtendedFolder() + "Junk.bin", kJunk);
    QVERIFY(ShowNewForm(form_, WireProgramDialogs));
  }
  void cleanup() {
    // The hook goes first so that nothing recorded by one test reaches the next. The window is
    // then destroyed while its server and files still exist.
    SetDialogMessageHook({});
    form_.reset();
    server_.reset();
    home_.reset();
  }

  void propertiesWriteTheListAndTheCaption() {
    form_->TreeView()->setCurrentIndex(Node("Solo"));
    // The checks inside the callback run only if the dialog opens; this flag makes the test fail
    // when it never does.
    bool shown = false;
    OnModal<TPropertyForm>([&](TPropertyForm* dialog) {
      shown = true;
      QCOMPARE(dialog->NameEdit->text(), QString("Solo"));
      Retype(dialog->NameEdit, "Renamed");
      Retype(dialog->UrlEdit, QString::fromStdString(server_->Url("/b.xml")));
      QVERIFY(dialog->OKBtn->isEnabled());
      QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    // Returns only after the dialog has closed, so the file and the tree can be checked right
    // away.
    Action("ChannelPropertyMenu")->trigger();
    QVERIFY(shown);
    std::string path = JoinOutlinePath({"Renamed"});
    QCOMPARE(Unwrap(GetOutlineAttr(ChannelsFilePath(), path, "xmlUrl")), server_->Url("/b.xml"));
    QCOMPARE(Unwrap(GetOutlineAttr(ChannelsFilePath(), path, "title")), std::string("Renamed"));
    // The old path must read as empty, which shows that the outline was renamed and not copied.
    QVERIFY(Unwrap(GetOutlineAttr(ChannelsFilePath(), JoinOutlinePath({"Solo"}), "text")).empty());
    QVERIFY(Node("Renamed").isValid());
    QVERIFY(!Node("Solo").isValid());
    // Cancel writes nothing.
    form_->TreeView()->setCurrentIndex(Node("Renamed"));
    OnModal<TPropertyForm>([](TPropertyForm* dialog) {
      Retype(dialog->NameEdit, "Other");
      QTest::mouseClick(dialog->CancelBtn, Qt::LeftButton);
    });
    Action("ChannelPropertyMenu")->trigger();
    QVERIFY(Node("Renamed").isValid());
    QCOMPARE(Unwrap(GetOutlineAttr(ChannelsFilePath(), path, "text")), std::string("Renamed"));
  }

  void extendedTreeShowsBinsAndWatches() {
    QTreeView* view = form_->Tree().ExtendedView();
    QCOMPARE(view->model()->rowCount(), 2);
    QCOMPARE(Caption("Keep"), QString("Keep"));
    QCOMPARE(Caption("Junk"), QString("Junk"));
    // The popup's entries follow the node the pointer is on.
    TExtendedTree* tree = Extended();
    view->setCurrentIndex(tree->FindNodeByName("Keep")->index());
    // No popup is opened here, so the update that decides which entries are enabled is called
    // directly for the current node, a bin.
    tree->UpdatePopupFor(tree->CurrentNode());
    QVERIFY(Action("DeleteNewsBinMenu")->isEnabled());
    QVERIFY(!Action("DelWatchMenu")->isEnabled());
  }

  void addItemToBinFromAList() {
    form_->TreeView()->setCurrentIndex(Node("Solo"));
    TListViewFrame* list = form_->Tabs().ActiveList();
    QVERIFY(list);
    QCOMPARE(list->Model()->rowCount(), 3);
    // Rows count from 0, so row 1 is "Item 2", the title looked for in the bin file below.
    list->ListView()->setCurrentIndex(list->Model()->index(1, 1));
    list->OperPopupMenuPopup();
    QAction* keep = nullptr;
    for (QAction* a : list->NewsBinMenu()->actions())
      if (a->text() == "Keep") keep = a;
    QVERIFY(keep);
    keep->trigger();
    std::string bin = ReadAll(ExtendedFolder() + "Keep.bin");
    QVERIFY(bin.find("<title>Item 2</title>") != std::string::npos);
    // The "<" belongs to the closing title tag and pins the whole title, so "Item 10" would not
    // match.
    QVERIFY(bin.find("Item 1<") == std::string::npos);
    // Read back from the file and not assumed, so the test holds whether the copied item counts as
    // unread or read. The caption is name(unread/all).
    std::string unread = Unwrap(GetOutlineAttr(ExtendedFilePath(), BinOutlinePath("Keep"), "unreadinfo"));
    QCOMPARE(Unwrap(GetOutlineAttr(ExtendedFilePath(), BinOutlinePath("Keep"), "allinfo")), std::string("1"));
    QCOMPARE(Caption("Keep"), QString::fromStdString("Keep(" + unread + "/1)"));

    // Opening the bin shows its item in a list of the extended tree.
    ClickExtended("Keep");
    TListViewFrame* binList = form_->Tabs().ActiveList();
    QVERIFY(binList && binList != list);
    QCOMPARE(binList->TreeKind, int(TREE_KIND_EXTENDED));
    QCOMPARE(binList->Model()->rowCount(), 1);
    QCOMPARE(form_->Tabs().ListPages()->tabText(form_->Tabs().ListPages()->indexOf(binList)), QString("Keep"));
    // A click on the icon flips the read state; the bin's count follows in the tree and the file.
    const bool wasUnread = unread == "1";
    binList->ClickRow(0, 0);
    // The expected count is the opposite of the one before: "Keep(1/1)" becomes "Keep(0/1)", and
    // the other way round.
    std::string now = wasUnread ? "0" : "1";
    QCOMPARE(Caption("Keep"), QString::fromStdString("Keep(" + now + "/1)"));
    QCOMPARE(Unwrap(GetOutlineAttr(ExtendedFilePath(), BinOutlinePath("Keep"), "unreadinfo")), now);
    // A second copy goes to the same bin; the open bin list reloads.
    list = form_->Tabs().ListFrameOfNode(form_->TreeModel()->IdOf(Node("Solo")));
    QVERIFY(list);
    list->ListView()->setCurrentIndex(list->Model()->index(2, 1));
    list->OperPopupMenuPopup();
    for (QAction* a : list->NewsBinMenu()->actions())
      if (a->text() == "Keep") a->trigger();
    QCOMPARE(Unwrap(GetOutlineAttr(ExtendedFilePath(), BinOutlinePath("Keep"), "allinfo")), std::string("2"));
    // The same list object is asked again without reopening the bin, so the second row proves that
    // it reloaded.
    QCOMPARE(binList->Model()->rowCount(), 2);

    // Deleting the bin (after the question) closes its list and removes its file.
    Messages messages;
    // A QPointer becomes null when its object is destroyed, so the check below proves the list is
    // deleted and not merely hidden. binList must not be used after the trigger.
    QPointer<TListViewFrame> gone(binList);
    form_->Tree().ExtendedView()->setCurrentIndex(Extended()->FindNodeByName("Keep")->index());
    Action("DeleteNewsBinMenu")->trigger();
    QVERIFY(messages.keys.contains("Extended_DelNewsBinMsg"));
    QVERIFY(!gone);
    QVERIFY(!FileExists(ExtendedFolder() + "Keep.bin"));
    QVERIFY(!Extended()->FindNodeByName("Keep"));
    QVERIFY(Unwrap(GetOutlineAttr(ExtendedFilePath(), BinOutlinePath("Keep"), "text")).empty());
  }

  void damagedBinIsSetAsideAndANewOneTakesItems() {
    const std::string bin = ExtendedFolder() + "Junk.bin";
    ClickExtended("Junk");
    TListViewFrame* binList = form_->Tabs().ActiveList();
    QVERIFY(binList);
    QCOMPARE(binList->TreeKind, int(TREE_KIND_EXTENDED));
    // The damaged bin still opens, as an empty list.
    QCOMPARE(binList->Model()->rowCount(), 0);
    QCOMPARE(form_->Tabs().ListPages()->tabText(form_->Tabs().ListPages()->indexOf(binList)), QString("Junk"));
    // Set aside at once, as at start, and told once: which file, where it is kept.
    QMessageBox* box = nullptr;
    QVERIFY(WaitFor([&] {
      box = form_->findChild<QMessageBox*>("BrokenFileBox");
      return box && box->isVisible();
    }));
    QVERIFY(box->text().contains("Junk.bin"));
    box->close();
    std::vector<std::string> kept = KeptCopies(bin);
    QCOMPARE(kept.size(), size_t(1));
    QCOMPARE(ReadAll(kept[0]), std::string(kJunk));
    // A copied item goes into the new file, and the open bin list shows it.
    form_->TreeView()->setCurrentIndex(Node("Solo"));
    TListViewFrame* list = form_->Tabs().ListFrameOfNode(form_->TreeModel()->IdOf(Node("Solo")));
    QVERIFY(list);
    list->ListView()->setCurrentIndex(list->Model()->index(0, 1));
    list->OperPopupMenuPopup();
    for (QAction* a : list->NewsBinMenu()->actions())
      if (a->text() == "Junk") a->trigger();
    // The count starts afresh at 1; nothing of the damaged content is counted.
    QCOMPARE(Unwrap(GetOutlineAttr(ExtendedFilePath(), BinOutlinePath("Junk"), "allinfo")), std::string("1"));
    QCOMPARE(binList->Model()->rowCount(), 1);
    QVERIFY(StrictlyWellFormed(ReadAll(bin)));
    // Still one kept copy: writing the new file did not set anything aside again.
    QCOMPARE(KeptCopies(bin).size(), size_t(1));
    QVERIFY2(!NoticeTexts().contains("Junk.bin"), qPrintable(NoticeTexts()));  // no refusal
  }

  void watchCollectsItemsOfAnUpdate() {
    Messages messages;
    OnModal<TExtendedFunForm>([](TExtendedFunForm* dialog) {
      QCOMPARE(dialog->mode, int(TExtendedFunForm::NewWatch));
      QTest::keyClicks(dialog->WatchNameEdit, "Tux");
      QTest::keyClicks(dialog->WatchWordEdit, "linux");
      QTest::mouseClick(dialog->AddBtn, Qt::LeftButton);
      QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    Action("AddWatchMenu")->trigger();
    // The new watch searches what is there at once (nothing matches yet) behind the busy notice.
    QVERIFY(messages.keys.contains("Extended_SearchNowMsg"));
    // The search goes on after the dialog has closed, so the caption is compared only once it has
    // ended.
    QVERIFY(WaitFor([&] { return !Extended()->Searching(); }));
    QCOMPARE(Caption("Tux"), QString("Tux(0/0)"));
    QVERIFY(FileExists(ExtendedFolder() + "Tux.wah"));

    // An update brings a matching item: the watch finds it without being asked.
    std::string feed = Feed("Feed A", 2, "Wed, 11 Jun 2003 04:00:00 GMT");
    // Two ordinary items plus this one. Only its title holds the watch word, and as "Linux"
    // against "linux", so the match must ignore case.
    feed.insert(feed.find("</channel>"),
                "<item><title>Linux 7.0 is out</title><link>http://example.test/tux</link>"
                "<description>kernel</description></item>\n");
    server_->ServeText("/a.xml", feed);
    form_->TreeView()->setCurrentIndex(Node("Solo"));
    form_->Updates()->Scheduler().UpdateSelChannelMenuClick();
    QVERIFY(WaitFor([&] { return Idle(); }, 15000));
    // Waited for separately, since the watch may finish its search after the update itself is
    // idle.
    QVERIFY(WaitFor([&] { return Caption("Tux") == "Tux(1/1)"; }));
    QCOMPARE(Unwrap(GetOutlineAttr(ExtendedFilePath(), WatchOutlinePath("Tux"), "allinfo")), std::string("1"));
    ClickExtended("Tux");
    TListViewFrame* watchList = form_->Tabs().ActiveList();
    QVERIFY(watchList);
    QCOMPARE(watchList->TreeKind, int(TREE_KIND_EXTENDED));
    QCOMPARE(watchList->Model()->rowCount(), 1);
    QCOMPARE(watchList->Model()->index(0, 1).data().toString().trimmed(), QString("Linux 7.0 is out"));
    // The same download again adds nothing; a re-search asks first and keeps the one item.
    form_->Updates()->Scheduler().UpdateSelChannelMenuClick();
    QVERIFY(WaitFor([&] { return Idle(); }, 15000));
    QCOMPARE(Caption("Tux"), QString("Tux(1/1)"));
    Action("ReSearchWatchMenu")->trigger();
    QVERIFY(messages.keys.contains("Extended_ReSearchNowMsg"));
    QVERIFY(WaitFor([&] { return !Extended()->Searching(); }));
    // The item is found again but not counted twice: 1/1, not 2/2.
    QCOMPARE(Caption("Tux"), QString("Tux(1/1)"));
    QCOMPARE(watchList->Model()->rowCount(), 1);
  }
};

// Supplies the program's main. The moc file has to be included below because the Q_OBJECT class is
// defined in this source file and not in a header.
PELINOR_APP_TEST_MAIN(ExtendedWindowTest)
#include "ExtendedWindow_test.moc"
