// With the English language file chosen, no text the program shows in its
// window, menus or dialogs is Chinese: every visible text comes from the
// language file, none is written into the code.
#include <QMenu>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <algorithm>
#include <memory>

#include "../app/AppTestSupport.h"
#include "ResultCheck.h"
#include "VisibleTexts.h"
#include "app/dialogs/AboutFram.h"
#include "app/dialogs/ExtendedFrm.h"
#include "app/dialogs/NewChannelFrm.h"
#include "app/dialogs/PropertyFram.h"
#include "app/lists/ListViewFram.h"
#include "app/platform/NubraLibrary.h"
#include "app/reader/ExploreFram.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/window/MainForm.h"
#include "app/window/TabArea.h"
#include "app/window/VersionCheck.h"
#include "core/settings/Settings.h"

using namespace apptest;

namespace {
const char* kLid = "{AAAAAAAA-0000-0000-0000-00000000000A}";
}

class EnglishTextsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;
  std::unique_ptr<TVuvEzedMainForm> form_;
  QStringList found_;

  // Adds what root shows in Chinese to the findings, under a heading.
  void Walk(const QString& heading, QWidget* root) {
    for (const QString& line : visibletexts::WithCjk(root)) found_ << heading + ": " + line;
  }
  void Report() {
    QStringList found = found_;
    found_.clear();
    found.removeDuplicates();
    QVERIFY2(found.isEmpty(), qPrintable("\n" + found.join('\n')));
  }

 private slots:
  void init() {
    home_ = std::make_unique<TempHome>();
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + "English.lng"));
    WriteChannels(Channel("Alpha", "http://127.0.0.1:1/a.xml", kLid, " allinfo=\"3\" unreadinfo=\"3\"") +
                  "<outline text=\"Folder\" title=\"Folder\">\n" + Channel("Inner", "http://127.0.0.1:1/i.xml") +
                  "</outline>\n");
    WriteFeed(kLid, Feed("Alpha feed", 3));
  }
  void cleanup() {
    form_.reset();
    home_.reset();
  }

  void mainWindowMenusAndTabs() {
    QVERIFY(ShowNewForm(form_));
    // A channel's list and an item in the reader, so their tabs and menus exist.
    TChannelTreeModel* m = form_->TreeModel();
    QModelIndex alpha =
        m->match(m->index(0, 0), Qt::DisplayRole, "Alpha", 1, Qt::MatchStartsWith | Qt::MatchRecursive).value(0);
    QVERIFY(alpha.isValid());
    form_->TreeView()->setCurrentIndex(alpha);
    TListViewFrame* list = form_->Tabs().ActiveList();
    QVERIFY(list);
    list->ListView()->setCurrentIndex(list->Model()->index(0, 1));
    QVERIFY(WaitFor([&] { return form_->Tabs().ActiveReader() != nullptr; }));
    // The notice of a newer version, open beside the window.
    const std::string version = home_->path() + "version.xml";
    WriteAll(version,
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>v</title>"
             "<item><title>Ver</title><Version>9.0</Version></item>"
             "<item><title>Message</title><Message>Version 9 is out.</Message></item></channel></rss>");
    form_->VersionCheck().Done(version);
    QVERIFY(form_->findChild<QWidget*>("NewVersionBox"));
    // Menus filled when they open are opened once.
    list->OperPopupMenuPopup();
    for (QMenu* menu : form_->findChildren<QMenu*>()) menu->close();
    Walk("main window", form_.get());
    for (QMenu* menu : form_->findChildren<QMenu*>()) Walk("menu", menu);
    Report();
  }

  void theWalkSeesTheChineseOfTheChineseFile() {
    // The same walk under the Chinese language file finds its texts: a walk
    // that saw nothing would pass the checks above whatever the window shows.
    Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + "Chinese (Simplified).lng"));
    QVERIFY(ShowNewForm(form_));
    QStringList found = visibletexts::WithCjk(form_.get());
    for (const char* name : {"NewChannelMenu.text", "TreeView1.accessibleName", "QAction.text"})
      QVERIFY2(std::any_of(found.begin(), found.end(), [&](const QString& f) { return f.startsWith(name); }), name);
    TAboutForm about(nullptr);
    QVERIFY(!visibletexts::WithCjk(&about).isEmpty());
  }

  void channelDialogs() {
    TAboutForm about(nullptr);
    Walk("about", &about);

    TNewChannelForm wizard(nullptr);
    wizard.SetUp(ChannelsFilePath(), "", "http://127.0.0.1:1/new.xml");
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    Walk("new channel", &wizard);
    wizard.close();

    TREE_INFO_OPMLSTRUCT record;
    record.text = record.title = "Alpha";
    record.xmlUrl = "http://127.0.0.1:1/a.xml";
    record.lid = kLid;
    TPropertyForm properties(nullptr);
    properties.ShowChannel(record);
    properties.show();
    QVERIFY(QTest::qWaitForWindowExposed(&properties));
    Walk("properties", &properties);
    properties.close();
    Report();
  }

  void binAndWatchDialogs() {
    const struct {
      TExtendedFunForm::Mode mode;
      const char* name;
    } cases[] = {
        {TExtendedFunForm::NewNewsBin, "new news bin"},
        {TExtendedFunForm::NewWatch, "new watch"},
        {TExtendedFunForm::ChangeWatch, "change watch"},
    };
    for (const auto& c : cases) {
      TExtendedFunForm form(nullptr);
      form.mode = c.mode;
      if (c.mode == TExtendedFunForm::ChangeWatch) {
        EXTENDED_TREE_INFO_STRUCT watch;
        watch.text = "Watch";
        form.LoadWatch(watch);
      }
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      Walk(c.name, &form);
      form.close();
    }
    Report();
  }
};

PELINOR_APP_TEST_MAIN(EnglishTextsTest)
#include "EnglishTexts_test.moc"
