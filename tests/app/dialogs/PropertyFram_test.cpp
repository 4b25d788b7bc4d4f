/*
 * Tests the dialog TPropertyForm, which shows the record of one channel, lets the user edit it,
 * checks its address and saves with OKBtn. ShowChannel fills the widgets from a record owned by
 * the test, while ChannelFile and NodePath tell OK where to write. A successful OK changes the
 * outline on disk and the record in memory together and sets Tag to 1. A refused or failed one
 * leaves Tag at 0 and the file as it was. The address check runs in the background and ends with
 * CheckDone.
 */
#include "app/dialogs/PropertyFram.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include "ChildProcess.h"
#include "FileFaults.h"
#include "LoopbackHttpServer.h"
#include "RecordedMessages.h"
#include "ResultCheck.h"
#include "TestSupport.h"
#include "app/dialogs/DialogTexts.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelTree.h"
#include "core/channels/OpmlFile.h"
#include "core/settings/Settings.h"

namespace {
// The values are chosen for the sums below: 20 items with 3 unread, and an interval of 30 minutes
// after 05:06:07. The channel's name and its title differ, which shows which of the two a field
// displays.
const char* kChannels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"1.0\"><head/><body>"
    "<outline text=\"News\" title=\"News\">"
    "<outline text=\"Sport, daily\" title=\"Sport\" xmlUrl=\"http://old.example/rss\" allinfo=\"20\" unreadinfo=\"3\""
    " LastFreshTime=\"2026-03-04 05:06:07\" lid=\"{AB}\" autoupdate=\"Y\" updateinterval=\"30\""
    " ETag=\"&quot;v1&quot;\" Last-Modified=\"Tue, 05 Mar 2024 09:30:00 GMT\"/>"
    "</outline></body></opml>\n";

// Each name stands in quotes, so the comma inside the second one does not split the path.
const std::string kPath = "\"News\",\"Sport, daily\"";

// Parses the constant and not the file on disk, so a test can get a good record even after it has
// spoiled the file.
TREE_INFO_OPMLSTRUCT Record() {
  pugi::xml_document doc;
  doc.load_string(kChannels);
  return ReadOutlineRecord(FindOutline(FindOutlineBody(doc), kPath));
}

// The form gets the address of the caller's record and OK writes the new values back through it,
// so the record has to live as long as the form uses it.
void Open(TPropertyForm& form, TREE_INFO_OPMLSTRUCT& record) {
  form.ShowChannel(&record);
  form.ChannelFile = ChannelsFilePath();
  form.NodePath = kPath;
  form.show();
}
}  // namespace

class PropertyFramTest : public QObject {
  Q_OBJECT
 private slots:
  void ShowsTheChannel() {
    TempHome home;
    WriteAll(ChannelsFilePath(), kChannels);
    TREE_INFO_OPMLSTRUCT r = Record();
    TPropertyForm form;
    Open(form, r);
    QCOMPARE(form.NameEdit->text(), QString("Sport, daily"));
    QCOMPARE(form.DescEdit2->text(), QString("Sport"));
    // The path is made from the lid of the channel: {AB} becomes {AB}.xml in the feeds folder.
    QCOMPARE(form.FiileEdit->text(), QString("./data/feeds/{AB}.xml"));
    // The number of read items is worked out as all minus unread: 20 - 3 = 17.
    QCOMPARE(form.ReadEdit->text(), QString("17"));
    QCOMPARE(form.AllInfoEdit->text(), QString("20"));
    QVERIFY(form.AutoUpdateCheckBox->isChecked());
    QVERIFY(form.UpdateTimeComboBox->isEnabled());
    QCOMPARE(form.UpdateTimeComboBox->currentText(), QString("30"));
    QCOMPARE(form.LastTimeLabel->text(), QString("2026-03-04 05:06:07"));
    // The last refresh plus the interval: 05:06:07 and 30 minutes give 05:36:07.
    QCOMPARE(form.NextUpdateTimeLabel->text(), QString("2026-03-04 05:36:07"));
    // Filling the widgets does not count as an edit, so OK stays off until something is changed.
    QVERIFY(!form.OKBtn->isEnabled());
  }

  void OddValues() {
    TempHome home;
    TREE_INFO_OPMLSTRUCT r;
    r.text = "x";
    // Text that is no number counts as 0. The read items are then 0 - 2 = -2, and the result is
    // not raised to zero.
    r.allinfo = "many";
    r.unreadinfo = "2";
    r.updateinterval = "45";  // not offered by the list
    TPropertyForm form;
    // The label shows whole seconds, so its time can lie a little before the moment taken here;
    // the margin allows for that.
    QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    form.ShowChannel(&r);
    QCOMPARE(form.AllInfoEdit->text(), QString("0"));
    QCOMPARE(form.ReadEdit->text(), QString("-2"));
    // 45 matches no entry of the list, so nothing is selected and the index is -1.
    QCOMPARE(form.UpdateTimeComboBox->currentIndex(), -1);
    QVERIFY(!form.UpdateTimeComboBox->isEnabled());
    QDateTime shown = QDateTime::fromString(form.LastTimeLabel->text(), "yyyy-MM-dd HH:mm:ss");
    QVERIFY(shown >= before.addSecs(-1));  // an empty time shows now
    // Automatic update is off and no interval is selected, so nothing is added to the last time.
    QCOMPARE(form.NextUpdateTimeLabel->text(), form.LastTimeLabel->text());
  }

  void EditsEnableOkAndChecksRun() {
    TempHome home;
    Messages m;
    WriteAll(ChannelsFilePath(), kChannels);
    std::string before = ReadAll(ChannelsFilePath());
    TREE_INFO_OPMLSTRUCT r = Record();
    TPropertyForm form;
    Open(form, r);
    form.NameEdit->selectAll();
    // Emptying the name by key empties the title with it and leaves OK off.
    QTest::keyClick(form.NameEdit, Qt::Key_Delete);
    QVERIFY(!form.OKBtn->isEnabled());
    QVERIFY(form.DescEdit2->text().isEmpty());
    // This click is an edit and enables OK even though the name is empty. The name is then caught
    // when OK is clicked, not before.
    form.AutoUpdateCheckBox->click();
    QVERIFY(form.OKBtn->isEnabled());
    QVERIFY(!form.UpdateTimeComboBox->isEnabled());
    form.OKBtn->click();
    QCOMPARE(m.keys, QStringList{"ChannelNameEditMsg"});
    QCOMPARE(form.PageControl1->currentIndex(), 0);
    QCOMPARE(ReadAll(ChannelsFilePath()), before);

    QTest::keyClicks(form.NameEdit, "Sport");
    form.AutoUpdateCheckBox->click();
    // Automatic update is on again after the second click, and the first entry of the list is
    // refused as an interval.
    form.UpdateTimeComboBox->setCurrentIndex(0);
    form.OKBtn->click();
    QCOMPARE(m.keys.last(), QString("UpdateTimeMsg"));
    // A failed check brings its own page to the front: page 0 for the name, page 1 for the
    // interval.
    QCOMPARE(form.PageControl1->currentIndex(), 1);
    QCOMPARE(ReadAll(ChannelsFilePath()), before);
    QCOMPARE(form.Tag, 0);
  }

  void RenameAndNewAddressInOneOk() {
    TempHome home;
    WriteAll(ChannelsFilePath(), kChannels);
    TREE_INFO_OPMLSTRUCT r = Record();
    TPropertyForm form;
    Open(form, r);
    form.NameEdit->setText(QString::fromUtf8("体育 \"每日\""));
    // QLineEdit emits textEdited for typed input but not for setText. Typing a blank and removing
    // it leaves the name as it is, but makes it a user's edit, and the saved title then equals the
    // new name.
    QTest::keyClick(form.NameEdit, Qt::Key_Space);  // an edit by the user
    QTest::keyClick(form.NameEdit, Qt::Key_Backspace);
    form.UrlEdit->setText("http://new.example/rss");
    form.AutoUpdateCheckBox->click();
    form.OKBtn->click();
    QCOMPARE(form.Tag, 1);
    std::string path = "\"News\"," + QuoteOutlineName("体育 \"每日\"");
    std::string file = ChannelsFilePath();
    QCOMPARE(Unwrap(GetOutlineAttr(file, path, "xmlUrl")), std::string("http://new.example/rss"));
    QCOMPARE(Unwrap(GetOutlineAttr(file, path, "title")), std::string("体育 \"每日\""));
    QCOMPARE(Unwrap(GetOutlineAttr(file, path, "autoupdate")), std::string("N"));
    // Switching automatic update off stores N but keeps the old interval of 30.
    QCOMPARE(Unwrap(GetOutlineAttr(file, path, "updateinterval")), std::string("30"));
    // The rename moved the channel, so its old path gives nothing any more.
    QVERIFY(Unwrap(GetOutlineAttr(file, kPath, "text")).empty());
    // The caller's record has to match the file after OK, since the caller goes on with it.
    QCOMPARE(r.text, std::string("体育 \"每日\""));
    QCOMPARE(r.xmlUrl, std::string("http://new.example/rss"));
    QCOMPARE(r.autoupdate, std::string("N"));
    // What the old address's server said about its feed does not carry over.
    QVERIFY(Unwrap(GetOutlineAttr(file, path, "ETag")).empty());
    QVERIFY(Unwrap(GetOutlineAttr(file, path, "Last-Modified")).empty());
    QVERIFY(r.ETag.empty() && r.LastModified.empty());
  }

  // A channel list that cannot be read or written: the user is told, the
  // reason goes to the log, and neither the file nor the record changes.
  void AChannelListThatCannotBeWrittenIsReportedAndKept() {
    const struct {
      const char* what;
      FileFault fault;
    } cases[] = {{"not well-formed", FileFault::Malformed}, {"save fails", FileFault::SaveBlocked}};
    for (const auto& c : cases) {
      TempHome home;
      Messages m;
      const std::string file = ChannelsFilePath();
      QVERIFY(MakeFileFault(c.fault, file, "<opml><body><outline text=\"News\"></body>",
                            [&] { return WriteFileAtomic(file, kChannels); }));
      const std::string before = ReadAll(file);
      TREE_INFO_OPMLSTRUCT r = Record();
      TPropertyForm form;
      Open(form, r);
      form.NameEdit->setText("Renamed");
      QTest::keyClick(form.NameEdit, Qt::Key_Space);  // an edit by the user
      QTest::keyClick(form.NameEdit, Qt::Key_Backspace);
      form.UrlEdit->setText("http://new.example/rss");
      ExpectFileWarning(file);
      form.OKBtn->click();
      QVERIFY2(m.keys == QStringList{"ChannelFileMsg"}, c.what);
      QVERIFY2(form.Tag == 0, c.what);
      QVERIFY2(ReadAll(file) == before, c.what);
      // The record must keep its old values too. Otherwise the caller would hold a name and an
      // address that were never saved.
      QCOMPARE(r.text, std::string("Sport, daily"));
      QCOMPARE(r.xmlUrl, std::string("http://old.example/rss"));
    }
  }

  // The dialog opens with the reason of the channel's last failed update.
  void ShowsWhyTheLastUpdateFailed() {
    TempHome home;
    WriteAll(ChannelsFilePath(), kChannels);
    // One record serves all the forms of this test, because none of them saves anything.
    TREE_INFO_OPMLSTRUCT r = Record();
    // An empty failure shows no text at all, not even the words that introduce a reason. The 410
    // message carries the status, the time-out message the host.
    const struct {
      UpdateFailure failure;
      const char* shown;
    } cases[] = {
        {{}, ""},
        {{FailureKind::HttpStatus, 410, "old.example", 0, ""},
         "最近一次更新失败：服务器上没有这个频道（HTTP 410）。频道可能已经搬走，请检查频道地址。"},
        {{FailureKind::TimedOut, 0, "old.example", 0, ""},
         "最近一次更新失败：服务器 old.example 长时间没有响应，下载已中止。请稍候再试。"},
    };
    for (const auto& c : cases) {
      TPropertyForm form;
      Open(form, r);
      form.ShowLastFailure(c.failure);
      QCOMPARE(form.InfoLabel->text(), QString::fromUtf8(c.shown));
      QVERIFY(!form.OKBtn->isEnabled());  // showing it is no edit
    }
    // Changed only after the loop, because the cases above expect the Chinese texts.
    Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + "English.lng"));
    TPropertyForm form;
    Open(form, r);
    form.ShowLastFailure({FailureKind::NotAFeed, 0, "", 0, ""});
    QVERIFY(form.InfoLabel->text().startsWith("Last update failed: This address gives no channel file"));
  }

  void CheckReportsOnlyTheResultCode() {
    TempHome home;
    LoopbackHttpServer server;
    server.ServeText("/good.xml", "<rss version=\"2.0\"><channel><title>T</title></channel></rss>");
    server.ServeStatus("/gone.xml", 404);
    server.ServeStatus("/same.xml", 304);
    struct Case {
      std::string url;
      const char* shown;
    } cases[] = {
        {server.Url("/good.xml"), "有效的频道地址。"},
        {server.Url("/same.xml"), "有效的频道地址。"},  // nothing saved, but the transfer completed
        // A failure names its cause.
        {server.Url("/gone.xml"), "服务器上没有这个频道（HTTP 404）。频道可能已经搬走，请检查频道地址。"},
        {"http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/feed.xml",
         "无法连接到服务器 127.0.0.1。服务器可能已关闭，或者被防火墙或代理阻止；请稍候再试。"},
    };
    for (const Case& c : cases) {
      TREE_INFO_OPMLSTRUCT r = Record();
      TPropertyForm form;
      Open(form, r);
      form.NameEdit->setText("Edited");
      // Switched on by hand, so that the test can see the check turn OK off and give it back
      // afterwards.
      form.OKBtn->setEnabled(true);
      form.UrlEdit->setText(QString::fromStdString(c.url));
      QSignalSpy done(&form, &TPropertyForm::CheckDone);
      form.CheckBtn->click();
      // Looked at before the event loop runs again, so the check cannot have reported its end yet.
      // Until it does, the pages and both buttons stay locked.
      QVERIFY(!form.PageControl1->isEnabled());
      QVERIFY(!form.OKBtn->isEnabled());
      QVERIFY(!form.CancelBtn->isEnabled());
      form.reject();  // refused while the check runs
      QVERIFY(form.isVisible());
      QVERIFY(done.wait(10000));
      QCOMPARE(form.InfoLabel->text(), QString::fromUtf8(c.shown));
      // The lock is lifted after a failed check as well as after a good one, so the user can
      // correct the address.
      QVERIFY(form.PageControl1->isEnabled());
      QVERIFY(form.OKBtn->isEnabled());
      QVERIFY(form.CancelBtn->isEnabled());
      QVERIFY(!FileExists(CacheFeedPath()));
      QVERIFY(!FileExists(GetIconFolder() + "cache.ico"));
    }
  }
};

QTEST_MAIN(PropertyFramTest)
#include "PropertyFram_test.moc"
