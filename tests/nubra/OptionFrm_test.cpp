/*
 * Drives the options dialog through its widgets and checks what it leaves behind: settings, the
 * channel list, reader menu entries, desktop files and the process-wide proxy. The usual path is
 * to store settings in a temporary home, build a form that loads them, change widgets, press OK
 * and read the results back. The order matters, because a form built before the settings are
 * stored would show other values. Where a message box is expected, a ModalDriver is created first
 * to answer it from inside the box's event loop. Tag tells how the dialog ended: 1 after a
 * successful OK, 2 after Cancel or a failed save.
 */
#include "nubra/OptionFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkProxy>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>
#include <pugixml.hpp>

#include "ModalDriver.h"
#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/desktop/DesktopEntry.h"
#include "core/reader/ReaderMenuExt.h"
#include "core/settings/Settings.h"
#include "nubra/ColorBox.h"
#include "nubra/NubraApi.h"
#include "nubra/NubraText.h"

namespace {
// Reads one value of the main settings section from the store, so tests see what was written and
// not what the widgets show.
std::string Main(const char* key) { return ReadSetting(MainSetting, key); }

// Channel outlines (with an xmlUrl) of a file: "text autoupdate updateinterval" each.
QStringList ChannelUpdates(const std::string& path) {
  // The XPath test on xmlUrl leaves folders out. A channel "A & B" with autoupdate N and interval
  // 30 gives "A & B N 30", with XML entities already decoded. A missing attribute reads as an
  // empty string, and a missing file gives an empty list, so either one fails the comparison.
  pugi::xml_document doc;
  doc.load_file(path.c_str());
  QStringList out;
  for (pugi::xpath_node n : doc.select_nodes("//outline[@xmlUrl]")) {
    pugi::xml_node o = n.node();
    out << QString::fromUtf8(o.attribute("text").value()) + " " + o.attribute("autoupdate").value() + " " +
               o.attribute("updateinterval").value();
  }
  return out;
}

// Takes the place of the main window and counts the colour-change events it receives.
class EventCounter : public QWidget {
 public:
  int listColorEvents = 0;
  // Counting only observes: the event still goes to QWidget, so the widget behaves as usual.
  bool event(QEvent* e) override {
    if (e->type() == static_cast<QEvent::Type>(ListColorsChangedEventType)) ++listColorEvents;
    return QWidget::event(e);
  }
};
}  // namespace

class OptionFrmTest : public QObject {
  Q_OBJECT
 private slots:
  // Runs before each test and each data row. The application proxy belongs to the whole process
  // and OK can change it, so without this reset one test's proxy would leak into the next.
  void init() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }

  void threadCount_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("written");
    // The list starts at one thread, so a stored "5" selects index 4. Empty or non-numeric text
    // falls back to index 1, which is two threads. Numbers outside the list, such as "9" and "0",
    // select nothing (-1), and OK then writes "2".
    QTest::newRow("empty") << "" << 1 << "2";
    QTest::newRow("one") << "1" << 0 << "1";
    QTest::newRow("five") << "5" << 4 << "5";
    QTest::newRow("nine") << "9" << -1 << "2";
    QTest::newRow("zero") << "0" << -1 << "2";
    QTest::newRow("not a number") << "abc" << 1 << "2";
  }
  void threadCount() {
    QFETCH(QString, stored);
    QFETCH(int, selected);
    QFETCH(QString, written);
    TempHome home;
    // Stored before the form is built, because the form loads its widgets while it is being
    // constructed.
    Unwrap(StoreSettingValue(MainSetting, "ThreadCount", stored.toStdString()));
    TOptionForm form;
    QCOMPARE(form.ThreadCountComboBox->currentIndex(), selected);
    form.OkBtnClick();
    QCOMPARE(form.Tag, 1);
    QCOMPARE(QString::fromStdString(Main("ThreadCount")), written);
  }

  void radioSettings_data() {
    QTest::addColumn<QString>("tray");
    QTest::addColumn<QString>("trayWritten");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("infoWritten");
    // Tray values "" and "0" both come back as "1", while "2" and "3" are kept. The info type is
    // compared with case: only "DIRECT" counts as direct, so "direct" is written back as
    // "NODIRECT".
    QTest::newRow("defaults") << ""
                              << "1"
                              << ""
                              << "NODIRECT";
    QTest::newRow("zero, lower-case direct") << "0"
                                             << "1"
                                             << "direct"
                                             << "NODIRECT";
    QTest::newRow("always, DIRECT") << "2"
                                    << "2"
                                    << "DIRECT"
                                    << "DIRECT";
    QTest::newRow("never") << "3"
                           << "3"
                           << "NODIRECT"
                           << "NODIRECT";
  }
  void radioSettings() {
    QFETCH(QString, tray);
    QFETCH(QString, trayWritten);
    QFETCH(QString, info);
    QFETCH(QString, infoWritten);
    TempHome home;
    Unwrap(StoreSettingValue(MainSetting, "ShowTrayType", tray.toStdString()));
    Unwrap(StoreSettingValue(MainSetting, "ShowInfoType", info.toStdString()));
    TOptionForm form;
    // The value expected after OK also tells which button must be checked at load, since the form
    // normalises on reading.
    QCOMPARE(form.TrayMiniBtn->isChecked(), trayWritten == "1");
    QCOMPARE(form.DriectRadioButton->isChecked(), infoWritten == "DIRECT");
    form.OkBtnClick();
    QCOMPARE(QString::fromStdString(Main("ShowTrayType")), trayWritten);
    QCOMPARE(QString::fromStdString(Main("ShowInfoType")), infoWritten);
  }

  void switchesAndTextsRoundTrip() {
    TempHome home;
    // Every switch starts as "Y", so a checkbox tied to the wrong key shows up as unchecked.
    for (const char* key : {"DropNeedShift", "GetNewWhileNoneFile", "AutoUpdateAtStart", "AutoCheckNewVersion",
                            "AutoUpdateChannel", "UseProxy"})
      Unwrap(StoreSettingValue(MainSetting, key, "Y"));
    Unwrap(StoreSettingValue(ChannelListItemSetting, "ShowHideItem", "Y"));
    Unwrap(StoreSettingValue(MainSetting, "StarPage", "https://start.example/"));
    Unwrap(StoreSettingValue(MainSetting, "ChannelViewTitleLength", "12"));
    Unwrap(StoreSettingValue(MainSetting, "ProxySvr", "proxy.example.org"));
    Unwrap(StoreSettingValue(MainSetting, "ProxyPort", "3128"));
    Unwrap(StoreSettingValue(MainSetting, "MsgColorType", "7"));
    TOptionForm form;
    for (QCheckBox* c :
         {form.DragNeedShitfCheckBox, form.NoneForUpdateCheckBox, form.UpdateAtStartCheckBox, form.CheckNewVerCheckBox,
          form.AutoUpdateChannnelCheckBox, form.UserProxyCheckBox, form.ShowListHideCheckBox})
      QVERIFY2(c->isChecked(), qPrintable(c->objectName()));
    QVERIFY(form.ProxyPanel->isEnabled());
    QCOMPARE(form.DefaultPageEdit->text(), QString("https://start.example/"));
    QCOMPARE(form.TabTitleLengthEdit->text(), QString("12"));
    QCOMPARE(form.AlterColorComboBox->currentIndex(), 7);
    // Loading the settings must not count as a change to the reader menu entries.
    QVERIFY(!form.IEApplyBtn->isEnabled());
    form.DragNeedShitfCheckBox->setChecked(false);
    form.ShowListHideCheckBox->setChecked(false);
    form.TabTitleLengthEdit->setText("8");
    // No selection is a value of its own: it is stored as "-1" and the former 7 does not survive.
    form.AlterColorComboBox->setCurrentIndex(-1);
    form.OkBtnClick();
    QCOMPARE(Main("DropNeedShift"), "N");
    QCOMPARE(ReadSetting(ChannelListItemSetting, "ShowHideItem"), "N");
    QCOMPARE(Main("AutoUpdateAtStart"), "Y");
    QCOMPARE(Main("ChannelViewTitleLength"), "8");
    QCOMPARE(Main("MsgColorType"), "-1");
    // The date format and the history of items that left their feed.
    QCOMPARE(form.HistoryDaysSpin->value(), 30);
    // This test stored no history settings, so 30 days and 1000 items are what the form uses by
    // default.
    QCOMPARE(form.HistoryMaxSpin->value(), 1000);
    QVERIFY(form.DateFormatEdit->text().isEmpty());
    form.DateFormatEdit->setText(" dd.MM.yyyy HH:mm ");
    form.HistoryDaysSpin->setValue(7);
    // Zero is a real setting here and must not be replaced by the default of 1000.
    form.HistoryMaxSpin->setValue(0);
    form.OkBtnClick();
    // The blanks typed around the format are trimmed before it is stored.
    QCOMPARE(Main(DateFormatKey), "dd.MM.yyyy HH:mm");
    QCOMPARE(Main(HistoryReadDaysKey), "7");
    QCOMPARE(Main(HistoryReadMaxKey), "0");
    // A second form has to read everything from the store, which proves the round trip
    // independently of the first form's widgets.
    TOptionForm again;
    QCOMPARE(again.HistoryDaysSpin->value(), 7);
    QCOMPARE(again.HistoryMaxSpin->value(), 0);
    QCOMPARE(again.DateFormatEdit->text(), QString("dd.MM.yyyy HH:mm"));
    QCOMPARE(again.findChild<QLabel*>("HistoryDaysLabel")->text().isEmpty(), false);
    // The tab title accepts two digits at most.
    QTest::keyClicks(form.TabTitleLengthEdit, "a123");
    // The field still holds "8" when the letter and three digits are typed.
    QVERIFY(form.TabTitleLengthEdit->text().size() <= 2);
  }

  void proxyPasswordIsStoredProtectedAndApplied() {
    TempHome home;
    // Creates the element, so that the replacements below have something to fill.
    Unwrap(StoreSettingValue(MainSetting, "ProxyPsw", ""));
    // A plain password left in an older file is still read.
    std::string config = ReadAll(ConfigFilePath());
    // An empty element can be written in two ways. Both are handled, and whichever is present is
    // replaced once.
    config = ReplaceAll(config, "<ProxyPsw />", "<ProxyPsw>plain-old</ProxyPsw>");
    config = ReplaceAll(config, "<ProxyPsw></ProxyPsw>", "<ProxyPsw>plain-old</ProxyPsw>");
    WriteAll(ConfigFilePath(), config);
    QCOMPARE(Main("ProxyPsw"), "plain-old");
    TOptionForm form;
    QCOMPARE(form.UserPWDEdit->echoMode(), QLineEdit::Password);
    QCOMPARE(form.UserPWDEdit->text(), QString("plain-old"));
    form.UserProxyCheckBox->setChecked(true);
    // The address is typed with a scheme, yet the proxy's host name checked below is without it.
    form.ProxySvrEdit->setText("http://proxy.example.org");
    form.ProxyPortEdit->setText("3128");
    form.UserNameEdit->setText("me");
    form.UserPWDEdit->setText("s3cret!");
    form.OkBtnClick();
    QCOMPARE(form.Tag, 1);
    // Reads the raw file, because ReadSetting would return the password already decoded. Neither
    // the new password nor the old plain one may remain in the text.
    std::string stored = ReadAll(ConfigFilePath());
    QVERIFY(stored.find("s3cret!") == std::string::npos);
    QVERIFY(stored.find("plain-old") == std::string::npos);
    QVERIFY(stored.find("<ProxyPsw>enc1:") != std::string::npos);
    // The stored form is reversible: reading the setting gives the typed password back.
    QCOMPARE(Main("ProxyPsw"), "s3cret!");
    // OK also puts the proxy to use for the whole process, not just in the settings.
    QNetworkProxy p = QNetworkProxy::applicationProxy();
    QCOMPARE(p.type(), QNetworkProxy::HttpProxy);
    QCOMPARE(p.hostName(), QString("proxy.example.org"));
    QCOMPARE(p.port(), quint16(3128));
    QCOMPARE(p.user(), QString("me"));
    QCOMPARE(p.password(), QString("s3cret!"));
  }

  void shortProxyServerWarnsAndOkStillCloses() {
    TempHome home;
    // Must exist before OK: the warning runs its own event loop inside OkBtnClick, which would not
    // return until something answered the box.
    ModalDriver driver;
    TOptionForm form;
    form.UserProxyCheckBox->setChecked(true);
    form.ProxySvrEdit->setText("abc");
    form.OkBtnClick();
    QCOMPARE(form.Tag, 1);
    QCOMPARE(driver.messages.size(), 1);
    QCOMPARE(driver.messages[0].text, QString::fromUtf8("请先设置代理服务器的地址！"));
    QCOMPARE(driver.messages[0].title, QString::fromUtf8("错误"));
    // The warning does not stop OK from saving, but no proxy is applied and the one set by init
    // stays.
    QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
  }

  void okWithoutUpdateChangesLeavesChannelListAlone() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(std::string(PELINOR_SOURCE_DIR) + "/data/channels.opml"));
    // The stored state equals what the form will show, box ticked and 60 minutes, so OK finds no
    // difference to apply.
    Unwrap(StoreSettingValue(MainSetting, "ChangeAllUpdateTime", "Y"));
    Unwrap(StoreSettingValue(MainSetting, "AllUpdateTime", "60"));
    std::string before = ReadAll(ChannelsFilePath());
    TOptionForm form;
    form.OkBtnClick();
    QCOMPARE(form.Tag, 1);
    // Compares bytes, so even loading and saving the list again with other formatting would be
    // noticed.
    QVERIFY(ReadAll(ChannelsFilePath()) == before);
  }

  void uncheckingChangeAllSetsEveryChannelOfAForeignFile() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/foreign-channels.opml")));
    Unwrap(StoreSettingValue(MainSetting, "ChangeAllUpdateTime", "Y"));
    Unwrap(StoreSettingValue(MainSetting, "AllUpdateTime", "30"));
    TOptionForm form;
    QVERIFY(form.AllNewTimeCheckBox->isChecked());
    QVERIFY(form.AllNewComboBox->isEnabled());
    QCOMPARE(form.AllNewComboBox->currentText(), QString("30"));
    // No ModalDriver runs in this test, so an unexpected question would hang it instead of passing
    // unseen.
    form.AllNewTimeCheckBox->click();  // unchecking asks nothing
    QVERIFY(!form.AllNewComboBox->isEnabled());
    form.OkBtnClick();
    // Unticking still reaches every channel, inside folders and at top level: automatic update
    // becomes N and the interval shown, 30, is written to each.
    QCOMPARE(ChannelUpdates(ChannelsFilePath()),
             QStringList({"A & B N 30", "B N 30", "C \"quoted\" N 30", "Top level N 30"}));
    QCOMPARE(Main("ChangeAllUpdateTime"), "N");
    // Folders keep their attributes as they were.
    pugi::xml_document doc;
    doc.load_file(ChannelsFilePath().c_str());
    // A missing pugixml attribute converts to false, so these checks hold only if nothing was
    // added to the folders.
    QVERIFY(!doc.select_node("//outline[@text='Tech']").node().attribute("autoupdate"));
    QVERIFY(!doc.select_node("//outline[@text='Empty folder']").node().attribute("updateinterval"));
  }

  void checkingChangeAllAsksFirst() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/foreign-channels.opml")));
    ModalDriver driver;
    // Answering No has to put the box back to unticked and leave the interval list disabled.
    driver.answer = QMessageBox::No;
    TOptionForm form;
    form.AllNewTimeCheckBox->click();
    QVERIFY(!form.AllNewTimeCheckBox->isChecked());
    QVERIFY(!form.AllNewComboBox->isEnabled());
    QCOMPARE(driver.messages.size(), 1);
    QCOMPARE(driver.messages[0].text, QString::fromUtf8("您确认要修改所有的频道的更新时间吗？"));
    QCOMPARE(driver.messages[0].title, QString::fromUtf8("确认"));
    // The driver reads answer when it meets a box, so changing it here affects only the next
    // question.
    driver.answer = QMessageBox::Yes;
    form.AllNewTimeCheckBox->click();
    QVERIFY(form.AllNewTimeCheckBox->isChecked());
    QVERIFY(form.AllNewComboBox->isEnabled());
    form.AllNewComboBox->setCurrentText("120");
    form.OkBtnClick();
    // Ticked, the same channels now get Y together with the interval chosen in the dialog.
    QCOMPARE(ChannelUpdates(ChannelsFilePath()),
             QStringList({"A & B Y 120", "B Y 120", "C \"quoted\" Y 120", "Top level Y 120"}));
    QCOMPARE(Main("AllUpdateTime"), "120");
  }

  void unreadableChannelListKeepsTheDialogOpen() {
    TempHome home;
    // The outline is never closed, so the list cannot be parsed as XML.
    WriteAll(ChannelsFilePath(), "<opml><body><outline text='x' xmlUrl='u'></body>");
    std::string before = ReadAll(ChannelsFilePath());
    ModalDriver driver;
    TOptionForm form;
    // setChecked does not emit clicked, unlike the click() in the test above. The single message
    // counted below is therefore the failed save and not the confirmation question.
    form.AllNewTimeCheckBox->setChecked(true);
    form.OkBtnClick();
    // Tag 2 with the file unchanged means the failure was noticed before anything was written over
    // the user's list.
    QCOMPARE(form.Tag, 2);
    QCOMPARE(driver.messages.size(), 1);
    QVERIFY(ReadAll(ChannelsFilePath()) == before);
  }

  void readerMenuEntries() {
    TempHome home;
    ModalDriver driver;
    {
      TOptionForm form;
      QVERIFY(!form.IEApplyBtn->isEnabled());
      // A change enables the apply button, and applying disables it again until the next change.
      form.SelLinkCheckBox->click();
      QVERIFY(form.IEApplyBtn->isEnabled());
      form.IEApplyBtn->click();
      QVERIFY(!form.IEApplyBtn->isEnabled());
      QCOMPARE(driver.messages.size(), 1);
      QCOMPARE(driver.messages[0].text, QString::fromUtf8("请关闭IE后再打开IE即可看到效果。"));
      auto entries = ReadReaderMenuEntries();
      QCOMPARE(entries.size(), size_t(1));
      QCOMPARE(QString::fromStdString(entries[0].caption), QString::fromUtf8("保存所选链接到《Pelinor》"));
      QVERIFY(QString::fromStdString(entries[0].address).endsWith("/RT_HTML/335"));
      QCOMPARE(entries[0].contexts, 32);
      form.reject();  // Cancel does not undo the entries
    }
    // A new form takes its ticks from the stored entries: only the link entry exists so far.
    TOptionForm form;
    QVERIFY(form.SelLinkCheckBox->isChecked());
    QVERIFY(!form.ADDHtmlCheckBox->isChecked());
    // This click unticks the link entry. Applying must remove it as well as add the two others,
    // which leaves two entries and not three.
    form.SelLinkCheckBox->click();
    form.ADDHtmlCheckBox->click();
    form.SearchRSSCheckBox->click();
    form.IEApplyBtn->click();
    auto entries = ReadReaderMenuEntries();
    QCOMPARE(entries.size(), size_t(2));
    QCOMPARE(entries[0].Action(), MenuExtSavePage);
    QCOMPARE(entries[0].contexts, 0);
    QCOMPARE(entries[1].Action(), MenuExtFindRssLinks);
  }

  void applyColoursPostsToTheMainWindowAndSurvivesCancel() {
    TempHome home;
    // Declared before the form that takes it as parent, so the form is destroyed first. In the
    // opposite order the parent would try to delete a form on the stack.
    EventCounter mainWindow;
    mainWindow.setObjectName("TVuvEzedMainForm");
    TOptionForm form(&mainWindow);
    QVERIFY(form.FontNameComBox->count() > 0);
    QCOMPARE(form.FontNameComBox->currentIndex(), -1);  // nothing stored
    form.FontNameComBox->setCurrentIndex(0);
    // The installed fonts differ between machines, so the expected name is taken from the list
    // itself.
    QString font = form.FontNameComBox->currentText();
    form.UnReadColorBox->setColor(QColor(255, 0, 0));
    form.ReadColorBox->setColor(QColor(0x12, 0x34, 0x56));
    form.ApplyColorBtn->click();
    // The event is posted, not sent, and arrives only when the queue is processed. One Apply gives
    // one event, although a font and two colours were changed.
    QCoreApplication::processEvents();
    QCOMPARE(mainWindow.listColorEvents, 1);
    form.reject();
    QCOMPARE(form.Tag, 2);
    QCOMPARE(QString::fromStdString(ReadSetting(ChannelListItemSetting, "ListFontName")), font);
    // Colours are stored as decimal numbers with red in the lowest byte and blue in the highest.
    // Pure red is therefore 255, and red 0x12, green 0x34, blue 0x56 becomes 0x563412, which is
    // 5649426.
    QCOMPARE(ReadSetting(ChannelListItemSetting, "ListFontUnreadColor"), "255");
    QCOMPARE(ReadSetting(ChannelListItemSetting, "ListFontReadColor"), std::to_string(0x563412));
    TOptionForm again;
    QCOMPARE(again.FontNameComBox->currentText(), font);
    QCOMPARE(again.UnReadColorBox->color(), QColor(255, 0, 0));
    QCOMPARE(again.ReadColorBox->color(), QColor(0x12, 0x34, 0x56));
  }

  void colourSettingsReadAsNumbers() {
    TempHome home;
    // The fraction is cut off: 8388608 is 0x800000, which is blue 128 alone. Rounding up to
    // 8388609 would add red 1 and the colour would no longer be Navy.
    Unwrap(StoreSettingValue(ChannelListItemSetting, "ListFontUnreadColor", "8388608.7"));  // navy, as a float
    // Text that is not a number reads as 0, which is black.
    Unwrap(StoreSettingValue(ChannelListItemSetting, "ListFontReadColor", "grey"));
    TOptionForm form;
    QCOMPARE(form.UnReadColorBox->color(), QColor(0, 0, 128));
    QCOMPARE(form.ReadColorBox->color(), QColor(0, 0, 0));
    QCOMPARE(form.UnReadColorBox->currentText(), QString("Navy"));
  }

  void shortcuts() {
    TempHome home;
    // The Desktop folder is looked for under HOME, so the variable has to point to the temporary
    // home before a button is pressed.
    qputenv("HOME", QByteArray::fromStdString(home.path()));
    // The shortcut is named and described by the application's language texts.
    LangText app = NubraText("Application", "Caption", "?", "?");
    std::string name = app.caption.toStdString() + ".desktop";
    TOptionForm form;
    form.CreatFastLinkBtn->click();
    QCOMPARE(form.LastShortcutFile, QString::fromStdString(home.path() + "Desktop/" + name));
    QVERIFY(ReadAll(form.LastShortcutFile.toStdString())
                .find("Exec=" + QCoreApplication::applicationFilePath().toStdString()) != std::string::npos);
    form.Button2->click();
    QCOMPARE(form.LastShortcutFile, QString::fromStdString(ApplicationsFolder() + name));
    // Button3 writes to the same file as Button2, so the path stays the same.
    form.Button3->click();
    QCOMPARE(form.LastShortcutFile, QString::fromStdString(ApplicationsFolder() + name));
    // The autostart entry has the same file name but goes to its own folder.
    form.Button4->click();
    QCOMPARE(form.LastShortcutFile, QString::fromStdString(AutostartFolder() + name));
    QVERIFY(ReadAll(form.LastShortcutFile.toStdString()).find("Comment=" + app.hint.toStdString() + "\n") !=
            std::string::npos);
  }

  // The shortcuts page tells whether feed links open with Pelinor; its button
  // says why when it cannot make Pelinor their default.
  void defaultHandlerState() {
    TempHome home;
    {
      TOptionForm form;
      QVERIFY(form.MakeDefaultHandlerBtn->isEnabled());
      QCOMPARE(form.HandlerStateLabel->text(), QString::fromUtf8("feed: 链接和 RSS、Atom 文件现在不由 Pelinor 打开。"));
      // The test program has no pelinor-handoff beside it.
      ModalDriver driver;
      form.MakeDefaultHandlerBtn->click();
      QCOMPARE(driver.messages.size(), 1);
      QVERIFY2(driver.messages[0].text.contains("pelinor-handoff"), qPrintable(driver.messages[0].text));
      // A refused attempt must not leave a half-made list of defaults behind.
      QVERIFY(!FileExists(MimeAppsFile()));
    }
    // With a handler registered, a newly built form shows the other state and disables the button,
    // as there is nothing left to do.
    QVERIFY(RegisterHandoffHandler("/usr/bin/pelinor-handoff", true).ok());
    TOptionForm form;
    QCOMPARE(form.HandlerStateLabel->text(), QString::fromUtf8("Pelinor 打开 feed: 链接和 RSS、Atom 文件。"));
    QVERIFY(!form.MakeDefaultHandlerBtn->isEnabled());
  }

  void desktopProxyAndStartPage() {
    TempHome home;
    qputenv("HOME", QByteArray::fromStdString(home.path()));
    // The environment is one of the sources for the desktop's proxy. The address carries a user
    // and password, to show that only host and port are taken.
    qputenv("http_proxy", "http://user:pw@proxy.desktop.test:3128/");
    TOptionForm form;
    form.GetIEProxyBtn->click();
    QCOMPARE(form.ProxySvrEdit->text(), QString("proxy.desktop.test"));
    QCOMPARE(form.ProxyPortEdit->text(), QString("3128"));
    QCOMPARE(form.UserPWDEdit->text(), QString());  // credentials are not taken over
    // Removed so that the next click has to find the proxy in the KDE file. The variable belongs
    // to the whole process and would also reach later tests.
    qunsetenv("http_proxy");
    // KDE writes the port after a blank, not after a colon, and the form has to split the two.
    WriteAll(home.path() + "config/kioslaverc", "[Proxy Settings]\nProxyType=1\nhttpProxy=http://kde.test 8118\n");
    form.GetIEProxyBtn->click();
    // GNOME's settings win over KDE's when GNOME names a manual proxy; on a test machine it names none.
    QCOMPARE(form.ProxySvrEdit->text(), QString("kde.test"));
    QCOMPARE(form.ProxyPortEdit->text(), QString("8118"));
    // With no source left, the click must empty the fields and not keep kde.test from the click
    // before.
    RemoveFile(home.path() + "config/kioslaverc");
    form.GetIEProxyBtn->click();
    QCOMPARE(form.ProxySvrEdit->text(), QString());
    QCOMPARE(form.ProxyPortEdit->text(), QString());

    qputenv("WWW_HOME", "https://home.desktop.test/");
    form.UseIEPageBtn->click();
    QCOMPARE(form.DefaultPageEdit->text(), QString("https://home.desktop.test/"));
    qunsetenv("WWW_HOME");
    // The same rule for the start page: when the desktop names none, the old address is cleared.
    form.UseIEPageBtn->click();
    QCOMPARE(form.DefaultPageEdit->text(), QString());
  }

  void pagesAndLanguage() {
    TempHome home;
    // The language file is chosen before the form is built, since the captions are checked without
    // any further step.
    Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + "English.lng"));
    TOptionForm form;
    QCOMPARE(form.windowTitle(), QString("Options"));
    QCOMPARE(form.OptionListBox->count(), 7);
    QCOMPARE(form.OptionListBox->item(0)->text(), QString("Browser"));
    QCOMPARE(form.OptionListBox->item(6)->text(), QString("Online accounts"));
    QCOMPARE(form.TestLoginBtn->text(), QString("Test login"));
    QCOMPARE(form.OptionListBox->currentRow(), 0);
    QCOMPARE(form.Notebook1->currentIndex(), 0);
    // Selecting a row turns the page: list rows and notebook pages share the same index.
    form.OptionListBox->setCurrentRow(3);
    QCOMPARE(form.Notebook1->currentIndex(), 3);
    QCOMPARE(form.OkBtn->text(), QString("OK"));
    QCOMPARE(form.Button4->text(), QString("Start with the desktop session"));
    QCOMPARE(form.GroupBox2->title(), QString("Proxy server settings:"));
  }

  // A settings file broken under the dialog is kept aside and the options are
  // saved into a fresh one; one that cannot be written at all fails the save
  // with one message and Tag 2.
  void brokenOrUnwritableSettingsFile() {
    {
      TempHome home;
      ModalDriver driver;
      TOptionForm form;
      // Written after the form has loaded, so the broken file is first met when OK saves. Both
      // elements are left open, which makes it invalid XML.
      const std::string broken = "<VuvEzeder_Torvane_software><MainSetting>";
      WriteAll(ConfigFilePath(), broken);
      form.OkBtnClick();
      QCOMPARE(form.Tag, 1);
      QCOMPARE(driver.messages.size(), 0);
      // The name of the kept copy has a variable ending, so it is searched for by pattern. Exactly
      // one copy with the broken bytes must exist, and the user sees no message.
      QStringList kept = QDir(QString::fromStdString(DataFolder())).entryList({"config.xml.broken-*"});
      QCOMPARE(kept.size(), 1);
      QCOMPARE(ReadAll(DataFolder() + kept[0].toStdString()), broken);
    }
    {
      TempHome home;
      ModalDriver driver;
      TOptionForm form;
      // Any file at this path has to go first, because a folder cannot be created over it.
      RemoveFile(ConfigFilePath());
      MakeFolders(ConfigFilePath());  // a folder where the file should be
      form.OkBtnClick();
      QCOMPARE(form.Tag, 2);
      QCOMPARE(driver.messages.size(), 1);
    }
  }

 private:
  // Works on its own copy of s and continues the search behind the inserted text, so a replacement
  // that contains the searched text does not loop forever. from must not be empty, as an empty
  // string matches at every position.
  static std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
      s.replace(p, from.size(), to);
    return s;
  }
};

// The tests need the QApplication that this macro creates, since they build real widgets.
QTEST_MAIN(OptionFrmTest)
#include "OptionFrm_test.moc"
