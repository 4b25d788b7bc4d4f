// Commands of the channel tree on real files: folders, renaming, deleting,
// dragging, lazy folders, unread counts.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "AppTestSupport.h"
#include "ResultCheck.h"
#include "app/platform/NubraLibrary.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/tree/TreePane.h"
#include "app/window/MainForm.h"
#include "core/channels/OpmlFile.h"
#include "core/net/ConditionalGet.h"
#include "core/settings/Settings.h"
#include "core/xml/XmlFile.h"

using namespace apptest;

// Each test starts a main window on a small channels file, runs a tree command through the pane or
// the view, and then checks two things: the rows of the model and the outline stored on disk. The
// model is searched by caption, while the file is parsed anew for each check, so a change that
// reaches only one of them is noticed. Folders load their children on expansion, so a nested node
// must be loaded before it can be looked up. Commands that open a question box go through a helper
// that answers it from a timer.
class TreeCommandsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;
  std::unique_ptr<TVuvEzedMainForm> form_;

  // Matches the start of the caption because counts may follow the name: "One" finds "One(2/4)".
  // The first hit wins, so test captions must not begin alike. Only loaded rows are searched, and
  // no hit gives an invalid index, which the tests use to show that a node is gone.
  QModelIndex Node(const QString& caption) {
    TChannelTreeModel* m = form_->TreeModel();
    return m->match(m->index(0, 0), Qt::DisplayRole, caption, 1, Qt::MatchStartsWith | Qt::MatchRecursive).value(0);
  }
  QModelIndex Root() { return form_->TreeModel()->index(0, 0); }
  std::string Attr(const std::vector<std::string>& path, const char* attr) {
    return Unwrap(GetOutlineAttr(ChannelsFilePath(), JoinOutlinePath(path), attr));
  }
  // Runs command, answering the question box it opens with answer; the box's title.
  static QString Answer(QMessageBox::StandardButton answer, const std::function<void()>& command) {
    QString title;
    QTimer poll;
    poll.setInterval(0);
    // The command blocks in the box's own event loop, so the answer has to come from a timer that
    // this loop serves. Interval 0 makes it look on every pass.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // The box can be the active modal widget before it is on screen, so the timer waits for the
      // next pass until it is visible.
      if (!box || !box->isVisible()) return;
      title = box->windowTitle();
      // Stopped before the click, so one call answers one box. A command that opens none leaves
      // the title empty.
      poll.stop();
      box->button(answer)->click();
    });
    poll.start();
    command();
    poll.stop();
    return title;
  }
  bool InFile(const std::vector<std::string>& path) {
    pugi::xml_document doc;
    std::string enc, err;
    LoadXmlFile(ChannelsFilePath(), doc, enc, err);
    return FindOutline(FindOutlineBody(doc), JoinOutlinePath(path));
  }

 private slots:
  void init() {
    home_ = std::make_unique<TempHome>();
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    // The outline is One (2 unread of 4), Two (no counts), and News holding Sport and the folder
    // Deep, which holds Inner. The depth lets the tests check loading level by level and dropping
    // a folder into its own child.
    WriteChannels(Channel("One", "http://127.0.0.1:1/1.xml", "{LID-ONE}", " allinfo=\"4\" unreadinfo=\"2\"") +
                  Channel("Two", "http://127.0.0.1:1/2.xml") + "<outline text=\"News\" title=\"News\">\n" +
                  Channel("Sport", "http://127.0.0.1:1/s.xml") + "<outline text=\"Deep\" title=\"Deep\">\n" +
                  Channel("Inner", "http://127.0.0.1:1/i.xml") + "</outline>\n</outline>\n");
    WriteFeed("{LID-ONE}", Feed("One", 4));
    QVERIFY(ShowNewForm(form_));
  }
  void cleanup() {
    form_.reset();
    home_.reset();
  }

  void foldersAreReadWhenExpanded() {
    QModelIndex news = Node("News");
    // An unopened folder holds one placeholder row, which makes it expandable. Expanding replaces
    // the placeholder with the real children, Sport and Deep, hence the count of 2 afterwards.
    QCOMPARE(form_->TreeModel()->rowCount(news), 1);
    QCOMPARE(form_->TreeModel()->index(0, 0, news).data().toString(), QString("TempListChild"));
    form_->TreeView()->expand(news);
    QCOMPARE(form_->TreeModel()->rowCount(news), 2);
    QVERIFY(Node("Sport").isValid());
    // Inner lies two folders down, so finding it proves that full expansion also loads folders
    // inside folders.
    form_->Tree().FullExpandChannelMenuClick();
    QVERIFY(Node("Inner").isValid());
    QVERIFY(form_->TreeView()->isExpanded(Node("Deep")));
    form_->Tree().FullCollapseChannelMenuClick();
    QVERIFY(!form_->TreeView()->isExpanded(Node("News")));
  }

  void newFolderThenRename() {
    // The current node decides where the folder goes: with the root selected it lands at the top
    // level of the file.
    form_->TreeView()->setCurrentIndex(Root());
    form_->Tree().NewChannelDirMenuClick();
    QVERIFY(InFile({"New Channels"}));
    QModelIndex added = Node("New Channels");
    QVERIFY(added.isValid());
    QCOMPARE(form_->TreeView()->currentIndex(), added);
    // The command leaves the new row in edit mode, so the view already has a line editor holding
    // the default name.
    auto* editor = form_->TreeView()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("New Channels"));
    editor->setText("Tech");
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's delegate commits on Return through a queued call, so the file is polled instead of
    // checked at once.
    QTRY_VERIFY(InFile({"Tech"}));
    QCOMPARE(Attr({"Tech"}, "title"), std::string("Tech"));
    QVERIFY(!InFile({"New Channels"}));
  }

  void renameEditsTheStoredNameOnly() {
    QModelIndex one = Node("One");
    QCOMPARE(one.data().toString(), QString("One(2/4)"));
    // The edit role leaves the counts out. Otherwise "(2/4)" would become part of the stored name
    // on the first rename.
    QCOMPARE(one.data(Qt::EditRole).toString(), QString("One"));
    form_->Tree().RenameNode(one, "Uno");
    QCOMPARE(Node("Uno").data().toString(), QString("Uno(2/4)"));
    // The lid links the entry to its feed file, so it must survive a rename.
    QCOMPARE(Attr({"Uno"}, "lid"), std::string("{LID-ONE}"));
    form_->Tree().RenameNode(Node("Uno"), "");  // emptied: the old name stays
    QCOMPARE(Node("Uno").data().toString(), QString("Uno(2/4)"));
    QVERIFY(InFile({"Uno"}));
  }

  void deleteAsksAndRemovesFiles() {
    // The site icon, or the marker of a site without one.
    const std::string icon = GetIconFolder() + "{LID-ONE}.ico", noIcon = NoIconMarkerFor(icon);
    // Both files are planted so that the removal of either kind can be seen.
    WriteAll(icon, "icon");
    WriteAll(noIcon, "");
    form_->TreeView()->setCurrentIndex(Node("One"));
    QString asked = Answer(QMessageBox::No, [&] { form_->Tree().DelChannelMenuClick(); });
    QCOMPARE(asked, QString::fromUtf8("警告"));
    QVERIFY(InFile({"One"}));
    Answer(QMessageBox::Yes, [&] { form_->Tree().DelChannelMenuClick(); });
    QVERIFY(!InFile({"One"}));
    QVERIFY(!Node("One").isValid());
    QVERIFY(!QFile::exists(QString::fromStdString(FeedsFolder() + "{LID-ONE}.xml")));
    QVERIFY(!QFile::exists(QString::fromStdString(icon)));
    QVERIFY(!QFile::exists(QString::fromStdString(noIcon)));
    // The root asks and stays.
    form_->TreeView()->setCurrentIndex(Root());
    Answer(QMessageBox::Yes, [&] { form_->Tree().DelChannelMenuClick(); });
    QVERIFY(Root().isValid());
    QVERIFY(InFile({"Two"}));
  }

  void dragOneNodeIntoAFolder() {
    form_->TreeView()->setCurrentIndex(Node("Two"));
    // No mouse press comes before this drop, so the flag a press would set is set by hand.
    form_->TreeView()->DragAllowed = true;
    form_->TreeView()->DropOn(Node("News"));
    QVERIFY(InFile({"News", "Two"}));
    QVERIFY(!InFile({"Two"}));
    // The file check alone would miss a stale tree. Comparing parent ids shows that the row moved
    // in the model too.
    QCOMPARE(form_->TreeModel()->IdOf(Node("Two").parent()), form_->TreeModel()->IdOf(Node("News")));
    // A folder onto its own sub-folder does nothing.
    form_->TreeView()->setCurrentIndex(Node("News"));
    form_->TreeView()->expand(Node("News"));
    form_->TreeView()->DropOn(Node("Deep"));
    QVERIFY(InFile({"News", "Deep"}));
  }

  void dragSeveralSiblings() {
    QTreeView* v = form_->TreeView();
    v->setCurrentIndex(Node("One"));
    // Select without a clearing flag adds Two to the selection that setCurrentIndex made with One,
    // giving two ids.
    v->selectionModel()->select(Node("Two"), QItemSelectionModel::Select);
    QCOMPARE(form_->TreeView()->SelectedIds().size(), size_t(2));
    form_->TreeView()->DropOn(Node("News"));
    QVERIFY(InFile({"News", "One"}));
    QVERIFY(InFile({"News", "Two"}));
    QCOMPARE(Attr({"News", "One"}, "lid"), std::string("{LID-ONE}"));
  }

  void dropNeedShiftRule() {
    Unwrap(StoreSettingValue(MainSetting, "DropNeedShift", "Y"));
    QTreeView* v = form_->TreeView();
    QRect r = v->visualRect(Node("Two"));
    // The press decides whether a drag may start, so the flag is read before the release. With "Y"
    // a plain press forbids dragging and Shift allows it.
    QTest::mousePress(v->viewport(), Qt::LeftButton, {}, r.center());
    QVERIFY(!form_->TreeView()->DragAllowed);
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mousePress(v->viewport(), Qt::LeftButton, Qt::ShiftModifier, r.center());
    QVERIFY(form_->TreeView()->DragAllowed);
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, Qt::ShiftModifier, r.center());
    // The changed rule applies to the next press in the same window, without a restart.
    Unwrap(StoreSettingValue(MainSetting, "DropNeedShift", "N"));
    QTest::mousePress(v->viewport(), Qt::LeftButton, {}, r.center());
    QVERIFY(form_->TreeView()->DragAllowed);
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, r.center());
  }

  void unreadCountNeverBelowZero() {
    ITEM_NOTICE_STRUCT n;
    // The notice names its channel by tree id, and the sign in the title says whether to lower or
    // raise the unread count.
    n.treeItemId = form_->TreeModel()->IdOf(Node("Two"));
    n.title = "-";
    // Two has no stored counts and so starts from zero: "-" stays at 0/0, then "+" gives 1/0. Only
    // the unread number moves, and it is written back to the file.
    form_->Tree().AdjustUnreadCount(n);
    QCOMPARE(Node("Two").data().toString(), QString("Two(0/0)"));
    n.title = "+";
    form_->Tree().AdjustUnreadCount(n);
    QCOMPARE(Node("Two").data().toString(), QString("Two(1/0)"));
    QCOMPARE(Attr({"Two"}, "unreadinfo"), std::string("1"));
  }

  void unavailableDialogsSaySo() {
    form_->TreeView()->setCurrentIndex(Node("One"));
    form_->Tree().ChannelPropertyMenuClick();
    form_->Tree().NewChannelMenuClick();
    // Both boxes still exist after the calls have returned, so these messages do not wait for an
    // answer.
    QCOMPARE(form_->findChildren<QMessageBox*>("InfoBox").size(), 2);
    // Import and export without the library do nothing.
    form_->Tree().ImportOPMLMenuClick();
    form_->Tree().ExportSelectedMenuClick(0);
  }

  void reloadKeepsFileAndDropsStaleIds() {
    // A reload builds new nodes with new ids, even for an unchanged channel. An id kept from
    // before a reload must not be expected to name the same node.
    quint64 old = form_->TreeModel()->IdOf(Node("One"));
    form_->findChild<QAction*>("RefreshChannelMenu")->trigger();
    QVERIFY(Node("One").isValid());
    QVERIFY(form_->TreeModel()->IdOf(Node("One")) != old);
  }
};

PELINOR_APP_TEST_MAIN(TreeCommandsTest)
#include "TreeCommands_test.moc"
