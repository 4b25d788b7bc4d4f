/*
 * Runs TExtendedTree on an extended file in a temporary home and checks each effect where it
 * lands: the node captions, the attributes and files on disk, and the calls made to the host. A
 * test writes its extended file and feeds first, then builds the tree and loads it, since the
 * nodes come from that file. The menu actions work on the view's current index, so a node is
 * selected before each click. Dialogs are replaced by a hook that records the message key and
 * gives a preset answer.
 */
#include "app/tree/ExtendedTree.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include "AppTestSupport.h"
#include "ResultCheck.h"
#include "TestSupport.h"
#include "app/dialogs/DialogTexts.h"
#include "app/window/AlertForm.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/OpmlFile.h"
#include "core/extended/ExtendedFile.h"
#include "core/extended/Watch.h"
#include "core/xml/BrokenFile.h"

namespace {
// Stands in for the window by recording each callback. The lambdas from Make hold this object's
// address, so it must not be moved and has to outlive the tree; the tests declare it before the
// tree for that reason.
struct Host {
  QStringList opened;
  QList<quint64> reloaded;
  QStringList busy;
  QStringList status;
  int hidden = 0;
  ExtendedTreeHost Make() {
    ExtendedTreeHost h;
    h.OpenListTab = [this](const QString& file, quint64) { opened << file; };
    h.ReloadListTabOfNode = [this](quint64 id) { reloaded << id; };
    h.ShowBusyNotice = [this](const QString& text) { busy << text; };
    h.HideBusyNotice = [this] { ++hidden; };
    h.SetStatusText = [this](const QString& text) { status << text; };
    return h;
  }
};

// Takes over the dialog hook for as long as it lives. Questions and plain messages both pass
// through it and land in asked, so the last key tells which came last. The hook is global and
// captures this, so the destructor must clear it before the next test runs.
struct Answers {
  QStringList asked;
  bool yes = true;
  Answers() {
    SetDialogMessageHook([this](MessageKind, const QString& key, const QString&, const QString&) {
      asked << key;
      return yes;
    });
  }
  ~Answers() { SetDialogMessageHook({}); }
};

// The items go into the channel as they are, so the caller escapes XML characters in them.
std::string Feed(const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n<channel>\n<title>F</title>\n" + items +
         "</channel>\n</rss>\n";
}

// One bin and one watch. Keep has no count attributes while Tux stores zeros, which covers a
// missing count as well as a stored one.
const char* kExtended =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Extended version=\"1.0\"><body>"
    "<outline text=\"剪报室\" extendedtype=\"Stuff\" nodetype=\"ROOT\">"
    "<outline text=\"Keep\" title=\"Keep\" path=\"Keep\" extendedtype=\"Stuff\"/></outline>"
    "<outline text=\"监视室\" extendedtype=\"Watch\" nodetype=\"ROOT\">"
    "<outline text=\"Tux\" title=\"Tux\" path=\"Tux\" extendedtype=\"Watch\" keywords=\"linux\" location=\"11\" "
    "options=\"100\" unreadinfo=\"0\" allinfo=\"0\"/></outline></body></Extended>\r\n";
}  // namespace

// Each test declares its home first and its tree last. Destruction runs in reverse, so the tree
// goes before the view, the host and the folder it works with.
class ExtendedTreeTest : public QObject {
  Q_OBJECT
 private slots:
  void CreatesTheFileAndShowsTheRoots() {
    TempHome home;
    Host host;
    QTreeView view;
    TExtendedTree tree(&view, host.Make(), nullptr);
    apptest::CheckModel(view.model());
    QVERIFY(tree.LoadExtendedTree());
    QVERIFY(FileExists(ExtendedFilePath()));
    QCOMPARE(tree.Model->rowCount(), 2);
    QCOMPARE(tree.Model->item(0)->text(), QString::fromUtf8("剪报室"));
    QCOMPARE(tree.Model->item(1)->text(), QString::fromUtf8("监视室"));
    // A root offers only the two "new" entries.
    tree.UpdatePopupFor(tree.Model->item(0));
    QVERIFY(tree.NewStuffMenu->isEnabled());
    QVERIFY(tree.AddWatchMenu->isEnabled());
    QVERIFY(!tree.DeleteNewsBinMenu->isEnabled());
    QVERIFY(!tree.WatchProtMenu->isEnabled());
  }

  void MalformedFileIsSetAsideAndToldOnce() {
    TempHome home;
    Host host;
    QTreeView view;
    TExtendedTree tree(&view, host.Make(), nullptr);
    apptest::CheckModel(view.model());
    QVERIFY(tree.LoadExtendedTree());
    // Empties the list of notices, so that the one counted below can only come from the broken
    // text.
    TakeBrokenFileNotices();
    // Broken while the program runs: set aside at once, the built-in file
    // shown in its place, and the user told once.
    WriteAll(ExtendedFilePath(), "<Extended><body>");
    QVERIFY(tree.LoadExtendedTree());
    // The first load has already put the built-in file in place, so this one reads a good file and
    // must add neither a notice nor a kept copy.
    QVERIFY(tree.LoadExtendedTree());
    std::vector<BrokenFileNotice> told = TakeBrokenFileNotices();
    QCOMPARE(told.size(), size_t(1));
    QCOMPARE(told[0].path, ExtendedFilePath());
    QVERIFY(!FileExists(MsgFilePath()));  // no desktop notice besides
    for (QWidget* w : QApplication::topLevelWidgets()) QVERIFY(!(qobject_cast<TAlertForm*>(w) && w->isVisible()));
    QCOMPARE(tree.Model->rowCount(), 2);
    QCOMPARE(ReadAll(ExtendedFilePath()), std::string(ExtendedTemplate));
    std::vector<std::string> kept = KeptCopies(ExtendedFilePath());
    QCOMPARE(kept.size(), size_t(1));
    // The user's bytes survive unchanged in the copy, even though they could not be parsed.
    QCOMPARE(ReadAll(kept[0]), std::string("<Extended><body>"));
  }

  void BinsCopyCountAndDelete() {
    TempHome home;
    Host host;
    Answers answers;
    WriteAll(ExtendedFilePath(), kExtended);
    std::string feed = FeedsFolder() + "f.xml";
    // The title is escaped in the file but passed as "A & B" below, so the item has to be matched
    // by its decoded title.
    WriteAll(feed, Feed("<item><title>A &amp; B</title><link>l</link><description>d</description></item>\n"));
    QTreeView view;
    TExtendedTree tree(&view, host.Make(), nullptr);
    apptest::CheckModel(view.model());
    QVERIFY(tree.LoadExtendedTree());
    QStandardItem* root = tree.Model->item(0);
    QCOMPARE(root->text(), QString::fromUtf8("剪报室"));
    QStandardItem* keep = tree.FindNodeByName("Keep");
    QVERIFY(keep);
    tree.UpdatePopupFor(keep);
    QVERIFY(tree.DeleteNewsBinMenu->isEnabled());
    QVERIFY(!tree.DelWatchMenu->isEnabled());

    tree.AddItemToBin(feed, "A & B", "Keep");
    // The caption reads name(unread/all). One copied item is new and unread, so both numbers
    // become 1.
    QCOMPARE(keep->text(), QString("Keep(1/1)"));
    // Comparing the whole list also proves that the copy asked for just one reload.
    QCOMPARE(host.reloaded, QList<quint64>{TExtendedTree::IdOf(keep)});
    QCOMPARE(Unwrap(GetOutlineAttr(ExtendedFilePath(), BinOutlinePath("Keep"), "allinfo")), std::string("1"));
    tree.AddItemToBin(feed, "A & B", "Nobody");  // no such bin: nothing
    // Only the unread number moves: 1/1 becomes 0/1, and the total stays.
    tree.AdjustExtendedUnread(TExtendedTree::IdOf(keep), "-");
    QCOMPARE(keep->text(), QString("Keep(0/1)"));
    tree.AdjustExtendedUnread(TExtendedTree::IdOf(keep), "-");
    QCOMPARE(keep->text(), QString("Keep(0/1)"));  // never below zero
    QCOMPARE(Unwrap(GetOutlineAttr(ExtendedFilePath(), BinOutlinePath("Keep"), "unreadinfo")), std::string("0"));

    view.setCurrentIndex(keep->index());
    tree.ExtendedTreeViewClick();
    QCOMPARE(host.opened, QStringList{QString::fromStdString(ExtendedFolder() + "Keep.bin")});

    // A refusal must leave the bin file alone. The selection made above still holds, so the second
    // click asks about the same bin.
    answers.yes = false;
    tree.DeleteNewsBinMenuClick();
    QVERIFY(FileExists(ExtendedFolder() + "Keep.bin"));
    answers.yes = true;
    tree.DeleteNewsBinMenuClick();
    QCOMPARE(answers.asked, (QStringList{"Extended_DelNewsBinMsg", "Extended_DelNewsBinMsg"}));
    QVERIFY(!FileExists(ExtendedFolder() + "Keep.bin"));
    // Reading an attribute of an outline that is gone yields an empty text, not an error.
    QVERIFY(Unwrap(GetOutlineAttr(ExtendedFilePath(), BinOutlinePath("Keep"), "text")).empty());
    QVERIFY(!tree.FindNodeByName("Keep"));
  }

  // An extended file that cannot be written: a changed count lives on in the
  // tree with its reason in the log; a deletion is refused with a message, and
  // the node and the file stay.
  void AnExtendedFileThatCannotBeWrittenKeepsTheTree() {
    TempHome home;
    Host host;
    Answers answers;
    WriteAll(ExtendedFilePath(), kExtended);
    QTreeView view;
    TExtendedTree tree(&view, host.Make(), nullptr);
    QVERIFY(tree.LoadExtendedTree());
    // The temporary file every save writes first cannot be made.
    QVERIFY(MakeFolders(ExtendedFilePath() + TempFileSuffix()));
    // The path is escaped because its dots would otherwise match any character. Only the start of
    // the message is fixed; the reason after it may vary.
    const QRegularExpression reason("^" + QRegularExpression::escape(QString::fromStdString(ExtendedFilePath())));
    QStandardItem* keep = tree.FindNodeByName("Keep");
    QVERIFY(keep);
    // Must come before the call that logs. It covers one message, and the test fails if that
    // message never arrives.
    QTest::ignoreMessage(QtWarningMsg, reason);
    tree.AdjustExtendedUnread(TExtendedTree::IdOf(keep), "+");
    // Keep has no stored counts, so it starts from 0/0 and "+" raises only the unread number.
    QCOMPARE(keep->text(), QString("Keep(1/0)"));
    QVERIFY(answers.asked.isEmpty());
    for (const char* name : {"Keep", "Tux"}) {
      QStandardItem* node = tree.FindNodeByName(name);
      QVERIFY(node);
      view.setCurrentIndex(node->index());
      QTest::ignoreMessage(QtWarningMsg, reason);
      if (std::string(name) == "Keep")
        tree.DeleteNewsBinMenuClick();
      else
        tree.DelWatchMenuClick();
      // The deletion question is answered yes, so the last key recorded is the failure message
      // that follows it.
      QCOMPARE(answers.asked.last(), QString("ExtendedFileMsg"));
      QVERIFY(tree.FindNodeByName(name));
    }
    QCOMPARE(ReadAll(ExtendedFilePath()), std::string(kExtended));
  }

  // Bins are found by the name as stored: a "(" inside it, a watch of the same
  // name, or counts in the caption change nothing.
  void BinsAreFoundByTheirStoredName() {
    TempHome home;
    Host host;
    // The watch root comes first here, so a search by name alone meets the watch "Same" before the
    // bin "Same".
    WriteAll(ExtendedFilePath(),
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Extended version=\"1.0\"><body>"
             "<outline text=\"监视室\" extendedtype=\"Watch\" nodetype=\"ROOT\">"
             "<outline text=\"Same\" path=\"Same\" extendedtype=\"Watch\" keywords=\"x\" location=\"11\" "
             "options=\"100\"/></outline>"
             "<outline text=\"剪报室\" extendedtype=\"Stuff\" nodetype=\"ROOT\">"
             "<outline text=\"Top (US)\" path=\"Top (US)\" extendedtype=\"Stuff\"/>"
             "<outline text=\"Top\" path=\"Top\" extendedtype=\"Stuff\"/>"
             "<outline text=\"Same\" path=\"Same\" extendedtype=\"Stuff\"/></outline></body></Extended>\r\n");
    std::string feed = FeedsFolder() + "f.xml";
    WriteAll(feed, Feed("<item><title>Hello</title><link>l</link><description>d</description></item>\n"));
    QTreeView view;
    TExtendedTree tree(&view, host.Make(), nullptr);
    QVERIFY(tree.LoadExtendedTree());
    struct Case {
      const char* bin;
      const char* file;
    };
    // Cutting a caption at its first "(" would turn "Top (US)" into "Top" and mix up the first two
    // bins.
    for (const Case& c : {Case{"Top (US)", "Top (US).bin"}, Case{"Top", "Top.bin"}, Case{"Same", "Same.bin"}}) {
      tree.AddItemToBin(feed, "Hello", c.bin);
      // The type argument keeps the watch of the same name out of the lookup.
      QStandardItem* item = tree.FindNodeByName(QString::fromUtf8(c.bin), "Stuff");
      QVERIFY2(item, c.bin);
      QCOMPARE(item->text(), QString::fromUtf8(c.bin) + "(1/1)");
      QVERIFY2(FileExists(ExtendedFolder() + c.file), c.file);
    }
    // The copy found the bin even after its caption took counts.
    tree.AddItemToBin(feed, "Hello", "Top");
    // Copying the same item again counts it again: 1/1 becomes 2/2.
    QCOMPARE(tree.FindNodeByName("Top", "Stuff")->text(), QString("Top(2/2)"));
    QCOMPARE(tree.FindNodeByName("Top (US)", "Stuff")->text(), QString("Top (US)(1/1)"));
    QCOMPARE(TExtendedTree::RecordOf(tree.FindNodeByName("Same"))->extendedtype, std::string("Watch"));
  }

  void WatchSearchesAndDeletion() {
    TempHome home;
    Host host;
    Answers answers;
    WriteAll(ExtendedFilePath(), kExtended);
    // The title says "Linux" and the keyword is "linux", so a hit here depends on case being
    // ignored.
    WriteAll(FeedsFolder() + "a.xml",
             Feed("<item><title>Linux news</title><link>1</link><description>x</description></item>\n"));
    QTreeView view;
    TExtendedTree tree(&view, host.Make(), nullptr);
    apptest::CheckModel(view.model());
    QVERIFY(tree.LoadExtendedTree());
    QStandardItem* tux = tree.FindNodeByName("Tux");
    QVERIFY(tux);
    QCOMPARE(tux->text(), QString("Tux(0/0)"));
    view.setCurrentIndex(tux->index());
    tree.UpdatePopupFor(tux);
    QVERIFY(tree.WatchProtMenu->isEnabled());
    QVERIFY(tree.ReSearchWatchMenu->isEnabled());
    QVERIFY(!tree.DeleteNewsBinMenu->isEnabled());

    // Both spies must exist before the click, because the start signal is already counted right
    // after it returns.
    QSignalSpy started(&tree, &TExtendedTree::SearchStarted);
    QSignalSpy finished(&tree, &TExtendedTree::SearchFinished);
    tree.ReSearchWatchMenuClick();
    QVERIFY(tree.Searching());
    // The update's watch stage is held from the start to the end of the search.
    QCOMPARE(started.count(), 1);
    // The wait runs the event loop, through which the end of the search is delivered, and gives up
    // after ten seconds.
    QVERIFY(finished.wait(10000));
    // A changed download's watch stage, run after it: the tree shows its counts.
    WriteAll(FeedsFolder() + "b.xml",
             Feed("<item><title>More linux</title><link>2</link><description>x</description></item>\n"));
    tree.ShowWatchCounts(SearchWatchesInFile(FeedsFolder() + "b.xml"));
    // One notice shown and one hidden belong to the full search; the single-file search above adds
    // none.
    QCOMPARE(host.busy.size(), 1);
    QCOMPARE(host.hidden, 1);
    QVERIFY(host.status.contains(QString::fromUtf8("正在检索文件：a.xml")));
    // The file name must not linger in the status bar, so the last text is empty.
    QCOMPARE(host.status.last(), QString());
    // Looked up afresh, so the check does not rely on the search having kept the old item.
    tux = tree.FindNodeByName("Tux");
    QCOMPARE(tux->text(), QString("Tux(2/2)"));  // a.xml by the search, b.xml right after it
    QVERIFY(host.reloaded.contains(TExtendedTree::IdOf(tux)));

    view.setCurrentIndex(tux->index());
    tree.DelWatchMenuClick();
    QCOMPARE(answers.asked.last(), QString("Extended_DelWatchMsg"));
    QVERIFY(!FileExists(ExtendedFolder() + "Tux.wah"));
    QVERIFY(Unwrap(GetOutlineAttr(ExtendedFilePath(), WatchOutlinePath("Tux"), "text")).empty());
    QVERIFY(!tree.FindNodeByName("Tux"));
  }
};

// Supplies a main with a QApplication, which the tree views need.
QTEST_MAIN(ExtendedTreeTest)
#include "ExtendedTree_test.moc"
