/*
 * Drives the wizard for a new channel through its own widgets: addresses and names are typed into
 * the edits, buttons are clicked, and the outcome is read from the page index, the info label, Tag
 * and the outline attributes in the channel list file. A check of the address runs asynchronously:
 * clicking Next starts it and the CheckDone signal marks its end, so a test that checks for real
 * creates its QSignalSpy before the click and then waits. Each test opens with a TempHome, which
 * therefore outlives the servers and forms declared after it.
 */
#include "app/dialogs/NewChannelFrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <filesystem>

#include "../AppTestSupport.h"
#include "ChildProcess.h"
#include "FileFaults.h"
#include "LoopbackHttpServer.h"
#include "RecordedMessages.h"
#include "ResultCheck.h"
#include "TestSupport.h"
#include "app/dialogs/DialogTexts.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/OpmlFile.h"
#include "core/settings/Settings.h"
#include "core/store/LocalFeedFile.h"

namespace {
// One folder, News, holding one channel, Old. An empty parent path puts a new channel beside the
// folder, the path "News" in quotes puts it inside. A byte for byte comparison with this text
// shows that a refused Finish wrote nothing.
const char* kChannels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"1.0\"><head/><body>"
    "<outline text=\"News\" title=\"News\"><outline text=\"Old\" xmlUrl=\"http://old/\"/></outline>"
    "</body></opml>\n";
}  // namespace

class NewChannelFrmTest : public QObject {
  Q_OBJECT
 private slots:
  // Presses Finish with one more field filled each time, so the sequence of message keys shows the
  // order of validation: address, then name, then update interval.
  void NextWithoutCheckAndFinishChecks() {
    TempHome home;
    Messages m;
    WriteAll(ChannelsFilePath(), kChannels);
    TNewChannelForm form;
    form.SetUp(ChannelsFilePath(), "", "");
    form.show();
    QCOMPARE(form.windowTitle(), QString::fromUtf8("添加新频道"));
    QVERIFY(!form.PrevBtn->isEnabled());
    QVERIFY(!form.FinishBtn->isEnabled());
    form.NextBtn->click();  // checked, empty address
    // The whole list is compared, so exactly one message was given and the wizard did not move on.
    QCOMPARE(m.keys, QStringList{"UrlEditMsg"});
    QCOMPARE(form.Notebook->currentIndex(), 0);

    QTest::mouseClick(form.Label4, Qt::LeftButton);  // the label flips its box
    QVERIFY(!form.CheckCheckBox->isChecked());
    form.NextBtn->click();
    QCOMPARE(form.Notebook->currentIndex(), 1);
    QVERIFY(form.PrevBtn->isEnabled());
    QVERIFY(form.FinishBtn->isEnabled());
    QVERIFY(!form.NextBtn->isEnabled());
    // Without a check no feed title was read, so there is no name to suggest.
    QVERIFY(form.ChannelNameEdit->text().isEmpty());

    // Next let the empty address pass because the check is off; Finish still refuses it.
    form.FinishBtn->click();
    QCOMPARE(m.keys.last(), QString("UrlEditMsg"));
    form.PrevBtn->click();
    QCOMPARE(form.Notebook->currentIndex(), 0);
    QVERIFY(form.NextBtn->isEnabled());
    // Finish was disabled when the wizard opened, but stays enabled here after coming back from
    // the second page.
    QVERIFY(form.FinishBtn->isEnabled());
    // Nothing has to answer at this address: with the check off, Finish stores it without a
    // download.
    form.UrlEdit->setText("http://127.0.0.1:9/feed");
    form.FinishBtn->click();
    QCOMPARE(m.keys.last(), QString("ChannelNameEditMsg"));
    // Quotes and a comma are the characters that outline paths use to mark and separate names, so
    // this name breaks the later lookup unless it is quoted properly.
    form.ChannelNameEdit->setText("My \"feed\", daily");
    QVERIFY(!form.UpdateTimeComboBox->isEnabled());
    QTest::mouseClick(form.Label5, Qt::LeftButton);
    QVERIFY(form.AutoUpdateCheckBox->isChecked());
    QVERIFY(form.UpdateTimeComboBox->isEnabled());
    // Automatic update is on but no interval is chosen, which is the last thing Finish objects to.
    form.FinishBtn->click();
    QCOMPARE(m.keys.last(), QString("AutoUpdateCheckBoxMsg"));
    // Three refused Finish clicks have left the file exactly as it was written.
    QCOMPARE(ReadAll(ChannelsFilePath()), std::string(kChannels));
    form.UpdateTimeComboBox->setCurrentText("30");
    form.FinishBtn->click();
    // Tag is 1 once the channel has been added; a refused or failed Finish leaves it at 0.
    QCOMPARE(form.Tag, 1);
    // Turns the name into a path of one level. The raw name would not do, since a comma separates
    // levels, as in "News","Sub".
    std::string path = QuoteOutlineName("My \"feed\", daily");
    std::string file = ChannelsFilePath();
    QCOMPARE(Unwrap(GetOutlineAttr(file, path, "xmlUrl")), std::string("http://127.0.0.1:9/feed"));
    // With no feed read, no site address is known, and htmlUrl holds the feed's address as well.
    QCOMPARE(Unwrap(GetOutlineAttr(file, path, "htmlUrl")), std::string("http://127.0.0.1:9/feed"));
    QCOMPARE(Unwrap(GetOutlineAttr(file, path, "title")), std::string("My \"feed\", daily"));
    QCOMPARE(Unwrap(GetOutlineAttr(file, path, "autoupdate")), std::string("Y"));
    QCOMPARE(Unwrap(GetOutlineAttr(file, path, "updateinterval")), std::string("30"));
  }

  // The parent path handed to SetUp decides where the outline goes: the new channel is then found
  // at "News","Sub". The interval is stored even though automatic update is off.
  void FinishUnderAFolderWithoutAutoUpdate() {
    TempHome home;
    WriteAll(ChannelsFilePath(), kChannels);
    TNewChannelForm form;
    form.SetUp(ChannelsFilePath(), "\"News\"", "http://x/rss");
    form.CheckCheckBox->setChecked(false);
    form.show();
    form.NextBtn->click();
    form.ChannelNameEdit->setText("Sub");
    // The combo box is disabled while automatic update is off, but a value set by code still takes
    // effect and is saved.
    form.UpdateTimeComboBox->setCurrentText("60");
    form.FinishBtn->click();
    QCOMPARE(form.Tag, 1);
    QCOMPARE(Unwrap(GetOutlineAttr(ChannelsFilePath(), "\"News\",\"Sub\"", "autoupdate")), std::string("N"));
    QCOMPARE(Unwrap(GetOutlineAttr(ChannelsFilePath(), "\"News\",\"Sub\"", "updateinterval")), std::string("60"));
  }

  // A channel list that cannot be read or written: the user is told, the
  // reason goes to the log, the file stays and the wizard stays open.
  void AChannelListThatCannotBeWrittenIsReportedAndKept() {
    const struct {
      const char* what;
      FileFault fault;
    } cases[] = {{"not well-formed", FileFault::Malformed}, {"save fails", FileFault::SaveBlocked}};
    for (const auto& c : cases) {
      TempHome home;
      Messages m;
      const std::string file = ChannelsFilePath();
      // The text for the malformed case never closes its News outline, while the lambda writes the
      // valid list.
      QVERIFY(MakeFileFault(c.fault, file, "<opml><body><outline text=\"News\"></body>",
                            [&] { return WriteFileAtomic(file, kChannels); }));
      // Read after the fault is in place, because the malformed case starts from a text other than
      // kChannels.
      const std::string before = ReadAll(file);
      TNewChannelForm form;
      form.SetUp(file, "\"News\"", "http://x/rss");
      form.CheckCheckBox->setChecked(false);
      form.show();
      form.NextBtn->click();
      form.ChannelNameEdit->setText("Sub");
      // Has to precede the click, since the warning is logged while Finish runs.
      ExpectFileWarning(file);
      form.FinishBtn->click();
      // QVERIFY2 prints c.what, so a failure tells which of the two faults it belongs to.
      QVERIFY2(m.keys == QStringList{"ChannelFileMsg"}, c.what);
      QVERIFY2(form.Tag == 0, c.what);
      QVERIFY2(ReadAll(file) == before, c.what);
    }
  }

  // Runs one check for each kind of answer. The info label must go from the progress note to the
  // text for that cause, and the wizard turns to page 1 just for the good feed. Afterwards neither
  // a feed nor an icon may remain at the cache paths.
  void CheckDownloadsIntoTheCache() {
    TempHome home;
    LoopbackHttpServer server;
    server.ServeText(
        "/good.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Good Feed</title>"
        "<link>http://x/</link><description>d</description></channel></rss>\n");
    // Well-formed RSS with a description but an empty title, so the missing name is the sole
    // reason to fail.
    server.ServeText("/untitled.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title></title>"
                     "<link>http://x/</link><description>ddddddd</description></channel></rss>\n");
    server.ServeStatus("/missing.xml", 404);
    server.ServeStatus("/broken.xml", 500);
    server.ServeStatus("/locked.xml", 403);
    server.ServeStatus("/empty.xml", 204);
    server.ServeText("/page.html", "<!DOCTYPE html><html><body><p>No feed here</p></body></html>", "text/html");
    server.ServeOversized("/huge.xml", 4000, true);
    // The limit must lie between the small feeds above and the 4000 served for /huge.xml. The
    // message gives this limit of 2000 bytes as 1 MB.
    Unwrap(StoreSettingValue(MainSetting, MaxFeedBytesKey, "2000"));
    // A port that was free a moment ago has no listener, so the connection itself fails and no
    // HTTP status is involved.
    const std::string closed = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/feed.xml";
    // Each failed check names its own cause.
    struct Case {
      std::string url;
      const char* info;
      // Notebook page after the check: 1 means it passed, 0 means the wizard stayed at the
      // address.
      int page;
    } cases[] = {
        {server.Url("/good.xml"), "有效的频道地址。", 1},
        {server.Url("/untitled.xml"), "频道文件中没有频道名称。请检查频道地址，或者取消“验证频道地址”后直接添加。", 0},
        {server.Url("/missing.xml"), "服务器上没有这个频道（HTTP 404）。频道可能已经搬走，请检查频道地址。", 0},
        {server.Url("/broken.xml"), "服务器出错（HTTP 500）。请稍候再试。", 0},
        {server.Url("/locked.xml"), "服务器拒绝访问这个频道（HTTP 403）。可能需要登录，或者需要检查代理设置。", 0},
        {server.Url("/empty.xml"), "服务器的回答（HTTP 204）中没有频道文件。请检查频道地址。", 0},
        {server.Url("/page.html"), "这个地址给出的不是频道文件（RSS 或 Atom），可能是网页或错误页。请检查频道地址。",
         0},
        {server.Url("/huge.xml"), "频道文件太大（超过 1 MB），没有下载。", 0},
        {closed, "无法连接到服务器 127.0.0.1。服务器可能已关闭，或者被防火墙或代理阻止；请稍候再试。", 0},
        {"ftp://127.0.0.1/feed.xml", "频道地址无效：只能使用 http 或 https 地址，且转向不能过多。", 0},
    };
    for (const Case& c : cases) {
      TNewChannelForm form;
      form.SetUp(ChannelsFilePath(), "", QString::fromStdString(c.url));
      form.show();
      // Must exist before the click, or a CheckDone emitted early would be missed and the wait
      // below would run out.
      QSignalSpy done(&form, &TNewChannelForm::CheckDone);
      form.NextBtn->click();
      // No event loop has run since the click, so the label still shows the progress note and the
      // page has not changed.
      QCOMPARE(form.InfoLabel->text(), QString::fromUtf8("正在验证频道地址......"));
      QCOMPARE(form.Notebook->currentIndex(), 0);
      QVERIFY2(done.wait(10000), c.url.c_str());
      QCOMPARE(form.InfoLabel->text(), QString::fromUtf8(c.info));
      QCOMPARE(form.Notebook->currentIndex(), c.page);
      if (c.page == 1) QCOMPARE(form.ChannelNameEdit->text(), QString("Good Feed"));
      QVERIFY(!FileExists(CacheFeedPath()));
      QVERIFY(!FileExists(GetIconFolder() + "cache.ico"));
    }
  }

  // Two checks at once (Next pressed twice) each download into a file of
  // their own; the feed checked becomes the new channel's stored feed, unless
  // the address was changed after the check. No download is left behind.
  void CheckedFeedIsTheChannelsFirstFeed() {
    TempHome home;
    WriteAll(ChannelsFilePath(), kChannels);
    LoopbackHttpServer server;
    server.ServeText("/good.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Good</title>"
                     "<link>http://x/</link><description>d</description>"
                     "<item><title>One</title><link>http://x/1</link><description>a</description></item>"
                     "<item><title>Two</title><link>http://x/2</link><description>b</description></item>"
                     "</channel></rss>\n");
    struct Case {
      const char* name;
      bool editAfterCheck;
    };
    for (const Case& c : {Case{"Kept", false}, Case{"Edited", true}}) {
      {
        // The form lives in a block of its own, so it is already destroyed when the feeds folder
        // is searched for leftover downloads.
        TNewChannelForm form;
        form.SetUp(ChannelsFilePath(), "", QString::fromStdString(server.Url("/good.xml")));
        form.show();
        QSignalSpy done(&form, &TNewChannelForm::CheckDone);
        form.NextBtn->click();
        // No events are processed between the two clicks, so the second check starts while the
        // first is still pending.
        form.NextBtn->click();
        // QSignalSpy::wait returns after one further signal; polling the count makes sure that
        // both checks have ended.
        QVERIFY(QTest::qWaitFor([&] { return done.count() == 2; }, 10000));
        QCOMPARE(form.Notebook->currentIndex(), 1);
        // The new address differs from the checked one by its query alone, which is enough for the
        // downloaded feed not to be used.
        if (c.editAfterCheck) form.UrlEdit->setText(QString::fromStdString(server.Url("/good.xml?other")));
        form.ChannelNameEdit->setText(c.name);
        form.FinishBtn->click();
        QCOMPARE(form.Tag, 1);
      }
      std::string path = QuoteOutlineName(c.name);
      // The lid attribute names the stored feed: its file is the lid plus ".xml" in the feeds
      // folder. An empty lid means that no feed was stored.
      std::string lid = Unwrap(GetOutlineAttr(ChannelsFilePath(), path, "lid"));
      if (c.editAfterCheck) {
        QVERIFY(lid.empty());
      } else {
        QVERIFY(!lid.empty());
        QCOMPARE(CountItems(FeedsFolder() + lid + ".xml", false), 2);
        QCOMPARE(Unwrap(GetOutlineAttr(ChannelsFilePath(), path, "allinfo")), std::string("2"));
        // Nothing has been read yet, so the unread count equals the total: 2 items, 2 unread.
        QCOMPARE(Unwrap(GetOutlineAttr(ChannelsFilePath(), path, "unreadinfo")), std::string("2"));
      }
      // Comparing rfind(prefix, 0) with 0 tests whether the name starts with the prefix, here the
      // one of temporary downloads.
      for (const auto& entry : std::filesystem::directory_iterator(FeedsFolder()))
        QVERIFY2(entry.path().filename().string().rfind("check-", 0) != 0, entry.path().c_str());
    }
  }

  // A web page in place of a feed: the feeds its <link rel="alternate"> elements
  // announce are found; one is taken, several are offered, none fails the check.
  void WebPageAddressFindsTheFeedsItAnnounces() {
    TempHome home;
    WriteAll(ChannelsFilePath(), kChannels);
    LoopbackHttpServer server;
    const std::string feed =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
        "<title>Blog Posts</title><link>http://x/</link><description>d</description>"
        "</channel></rss>\n";
    const std::string atom =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">"
        "<title>Blog Atom</title><id>urn:x</id><updated>2024-01-02T03:04:05Z</updated></feed>\n";
    server.ServeText("/blog/feed.xml", feed);
    server.ServeText("/atom.xml", atom);
    // The body of each page carries an ordinary link called rss, which must not be mistaken for an
    // announced feed.
    auto page = [](const std::string& links) {
      return "<!DOCTYPE html>\n<html><head><title>A blog</title>" + links +
             "</head><body><p>Hello <a href=\"/rss-archive\">rss</a></p></body></html>\n";
    };
    server.ServeText("/none.html", page("<link rel=\"stylesheet\" href=\"s.css\">"), "text/html; charset=utf-8");
    // The relative href is resolved against the page: /one.html with blog/feed.xml gives
    // /blog/feed.xml.
    server.ServeText("/one.html", page("<link rel=\"alternate\" type=\"application/rss+xml\" href=\"blog/feed.xml\">"),
                     "text/html");
    server.ServeText(
        "/two.html",
        page("<link rel=\"alternate\" type=\"application/rss+xml\" title=\"Posts\" href=\"/blog/feed.xml\">"
             "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"Atom\" href=\"atom.xml\">"),
        "text/html");
    // A page announcing another page is not followed further.
    server.ServeText("/loop.html", page("<link rel=\"alternate\" type=\"application/rss+xml\" href=\"one.html\">"),
                     "text/html");
    // Shows that links are resolved against the address after the redirect. From /blog/one.html,
    // feed.xml becomes /blog/feed.xml; from /moved it would become /feed.xml, which is not served.
    server.Redirect("/moved", server.Url("/blog/one.html"));
    server.ServeText("/blog/one.html", page("<link rel=\"alternate\" type=\"application/rss+xml\" href=\"feed.xml\">"),
                     "text/html");
    const QString notAFeed =
        QString::fromUtf8("这个地址给出的不是频道文件（RSS 或 Atom），可能是网页或错误页。请检查频道地址。");
    // The address edit follows the search even when the check fails: /loop.html announces
    // /one.html, which is taken, turns out to be a page too, and stays in the edit.
    struct Case {
      const char* path;
      QString info;
      int page;
      std::string finalUrl;  // UrlEdit after the check
      QStringList offered;   // FeedListBox rows
    } cases[] = {
        {"/none.html", notAFeed, 0, server.Url("/none.html"), {}},
        {"/one.html", QString::fromUtf8("有效的频道地址。"), 1, server.Url("/blog/feed.xml"), {}},
        {"/moved", QString::fromUtf8("有效的频道地址。"), 1, server.Url("/blog/feed.xml"), {}},
        {"/loop.html", notAFeed, 0, server.Url("/one.html"), {}},
        {"/two.html",
         QString::fromUtf8("该网页提供了多个频道，请选择其中一个，然后点击“下一步”。"),
         0,
         server.Url("/blog/feed.xml"),
         {QString::fromStdString("Posts  (" + server.Url("/blog/feed.xml") + ")"),
          QString::fromStdString("Atom  (" + server.Url("/atom.xml") + ")")}},
    };
    for (const Case& c : cases) {
      TNewChannelForm form;
      form.SetUp(ChannelsFilePath(), "", QString::fromStdString(server.Url(c.path)));
      form.show();
      QSignalSpy done(&form, &TNewChannelForm::CheckDone);
      form.NextBtn->click();
      QVERIFY2(done.wait(10000), c.path);
      // Reading the page and then the feed it announces counts as one check, with one CheckDone.
      QCOMPARE(done.count(), 1);
      QCOMPARE(form.InfoLabel->text(), c.info);
      QCOMPARE(form.Notebook->currentIndex(), c.page);
      QCOMPARE(form.UrlEdit->text().toStdString(), c.finalUrl);
      QStringList rows;
      for (int i = 0; i < form.FeedListBox->count(); ++i) rows << form.FeedListBox->item(i)->text();
      QCOMPARE(rows, c.offered);
      // isVisible is true just when the parents are visible too, so the form has to be shown
      // first.
      QCOMPARE(form.FeedListBox->isVisible(), !c.offered.isEmpty());
      if (c.page == 1) QCOMPARE(form.ChannelNameEdit->text(), QString("Blog Posts"));
      QVERIFY(!FileExists(CacheFeedPath()));
      if (c.offered.isEmpty()) continue;
      // Choosing the second feed and going on checks that one.
      form.FeedListBox->setCurrentRow(1);
      // Choosing a row puts its address into the edit, and Next then checks what the edit holds.
      QCOMPARE(form.UrlEdit->text().toStdString(), server.Url("/atom.xml"));
      form.NextBtn->click();
      QVERIFY(done.wait(10000));
      QCOMPARE(form.Notebook->currentIndex(), 1);
      QCOMPARE(form.ChannelNameEdit->text(), QString("Blog Atom"));
      QVERIFY(!form.FeedListBox->isVisible());
      form.FinishBtn->click();
      QCOMPARE(form.Tag, 1);
      QCOMPARE(Unwrap(GetOutlineAttr(ChannelsFilePath(), QuoteOutlineName("Blog Atom"), "xmlUrl")),
               server.Url("/atom.xml"));
    }
    // The /moved case is the one that leads here, and it must download the page once: the links
    // are taken from the answer already received.
    QCOMPARE(server.RequestCount("/blog/one.html"), 1);
  }

  // The language setting is stored before the form is constructed, and the captions are already
  // translated without a call to SetUp.
  void EnglishTexts() {
    TempHome home;
    Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + "English.lng"));
    TNewChannelForm form;
    QCOMPARE(form.windowTitle(), QString("Add a New Channel"));
    QCOMPARE(form.Label4->text(), QString("Check the channel address"));
    QCOMPARE(form.Label5->text(), QString("Every"));
    QCOMPARE(form.FeedListBox->toolTip(), QString("Channels offered by the web page"));
  }

  // The box's caption and the note are black and blue on a light desktop and
  // light on a dark one, where black and blue could not be read.
  void CaptionsFollowTheDesktop() {
    TempHome home;
    const QPalette original = QApplication::palette(), dark = apptest::DarkPalette(original);
    for (bool darkDesktop : {false, true}) {
      // The palette is set before the form is built, so the labels choose their colours under the
      // desktop being tested.
      QApplication::setPalette(darkDesktop ? dark : original);
      TNewChannelForm form;
      form.show();
      for (QLabel* label : {form.Label4, form.InfoLabel}) {
        // Makes the style finish with the label, so the palette read next is the final one.
        label->ensurePolished();
        const QColor text = label->palette().color(QPalette::WindowText);
        // Lightness runs from 0 to 255. Black has 0 and pure blue about 127, so both light desktop
        // colours would fail a bound of 140.
        if (darkDesktop)
          QVERIFY2(text.lightness() > 140, qPrintable(label->objectName() + " " + text.name()));
        else
          QCOMPARE(text, QColor(label == form.Label4 ? Qt::black : Qt::blue));
      }
    }
    // The palette belongs to the whole application and would otherwise carry over to later forms.
    QApplication::setPalette(original);
  }
};

QTEST_MAIN(NewChannelFrmTest)
#include "NewChannelFrm_test.moc"
