// The channel dialogs through the real window, with channels that share a name:
// a download that ends while the properties dialog is open keeps its results,
// and the wizard adds a channel beside same-named siblings without touching
// them.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "../app/AppTestSupport.h"
#include "LoopbackHttpServer.h"
#include "app/dialogs/NewChannelFrm.h"
#include "app/dialogs/PropertyFram.h"
#include "app/platform/NubraLibrary.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/tree/TreePane.h"
#include "app/update/UpdateGlue.h"
#include "app/window/MainForm.h"
#include "app/window/ProgramWiring.h"
#include "core/xml/XmlFile.h"

using namespace apptest;

namespace {
// The attributes of the outline carrying xmlUrl url.
std::map<std::string, std::string> OutlineOf(const std::string& url) {
  pugi::xml_document doc;
  std::string enc, err;
  LoadXmlFile(ChannelsFilePath(), doc, enc, err);
  std::map<std::string, std::string> out;
  pugi::xml_node n = doc.find_node([&](pugi::xml_node x) { return url == x.attribute("xmlUrl").value(); });
  for (pugi::xml_attribute a : n.attributes()) out[a.name()] = a.value();
  return out;
}
int OutlinesNamed(const std::string& name) {
  pugi::xml_document doc;
  std::string enc, err;
  LoadXmlFile(ChannelsFilePath(), doc, enc, err);
  return static_cast<int>(doc.select_nodes(("//outline[@text='" + name + "']").c_str()).size());
}
}  // namespace

class ChannelDialogsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;
  std::unique_ptr<LoopbackHttpServer> server_;
  std::unique_ptr<TVuvEzedMainForm> form_;

  QModelIndex Nth(const QString& caption, int n) {
    TChannelTreeModel* m = form_->TreeModel();
    return m->match(m->index(0, 0), Qt::DisplayRole, caption, n + 1, Qt::MatchStartsWith | Qt::MatchRecursive).value(n);
  }
  bool Idle() {
    return !form_->Updates()->Scheduler().BatchRunning() && form_->Updates()->Scheduler().RunningUpdates() == 0 &&
           !form_->Updates()->Timer(SchedulerTimer::ThreadCheck)->isActive();
  }

 private slots:
  void init() {
    home_ = std::make_unique<TempHome>();
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    server_ = std::make_unique<LoopbackHttpServer>();
    server_->ServeText("/a.xml", Feed("Feed A", 2));
    server_->ServeConditional("/b.xml", Feed("Feed B", 4), "\"tag-b\"", "Tue, 10 Jun 2003 04:00:00 GMT");
    WriteChannels(Channel("Twin", server_->Url("/a.xml")) + Channel("Twin", server_->Url("/b.xml")) +
                  "<outline text=\"Twin\" title=\"Twin\">\n" + Channel("Inner", server_->Url("/i.xml")) +
                  "</outline>\n");
    QVERIFY(ShowNewForm(form_, WireProgramDialogs));
  }
  void cleanup() {
    form_.reset();
    server_.reset();
    home_.reset();
  }

  // The second of two same-named channels: its download ends while its
  // properties are open; OK renames it and keeps what the download stored.
  void propertiesKeepWhatADownloadStoredMeanwhile() {
    const std::string a = server_->Url("/a.xml"), b = server_->Url("/b.xml");
    form_->TreeView()->setCurrentIndex(Nth("Twin", 1));
    bool drove = false;
    QTimer::singleShot(0, this, [&] {
      auto* dialog = qobject_cast<TPropertyForm*>(QApplication::activeModalWidget());
      QVERIFY(dialog);
      QCOMPARE(dialog->UrlEdit->text().toStdString(), b);
      form_->Updates()->Scheduler().UpdateSelChannelMenuClick();
      QVERIFY(WaitFor([&] { return Idle(); }, 15000));
      QCOMPARE(OutlineOf(b)["allinfo"], std::string("4"));
      dialog->NameEdit->clear();
      QTest::keyClicks(dialog->NameEdit, "Bee");
      dialog->AutoUpdateCheckBox->click();
      dialog->UpdateTimeComboBox->setCurrentText("30");
      dialog->OKBtn->click();
      drove = true;
    });
    form_->Tree().ChannelPropertyMenuClick();
    QVERIFY(drove);
    std::map<std::string, std::string> mine = OutlineOf(b);
    QCOMPARE(mine["text"], std::string("Bee"));
    QCOMPARE(mine["title"], std::string("Bee"));
    QCOMPARE(mine["autoupdate"], std::string("Y"));
    QCOMPARE(mine["updateinterval"], std::string("30"));
    QCOMPARE(mine["allinfo"], std::string("4"));
    QCOMPARE(mine["unreadinfo"], std::string("4"));
    QCOMPARE(mine["ETag"], std::string("\"tag-b\""));
    QVERIFY(!mine["lid"].empty());
    QVERIFY(!mine["LastFreshTime"].empty());
    // The other channel of that name is as it was.
    std::map<std::string, std::string> other = OutlineOf(a);
    QCOMPARE(other["text"], std::string("Twin"));
    QVERIFY(other.count("lid") == 0 && other.count("allinfo") == 0 && other.count("autoupdate") == 0);
    QCOMPARE(Nth("Bee", 0).data().toString(), QString("Bee(4/4)"));
  }

  // Updating both twins and renaming one by the label: each write stays on
  // its own outline.
  void twinsUpdateAndRenameApart() {
    const std::string a = server_->Url("/a.xml"), b = server_->Url("/b.xml");
    form_->Updates()->Scheduler().UpdateAllChannelMenuClick();
    QVERIFY(WaitFor([&] { return Idle(); }, 20000));
    QCOMPARE(OutlineOf(a)["allinfo"], std::string("2"));
    QCOMPARE(OutlineOf(b)["allinfo"], std::string("4"));
    QVERIFY(OutlineOf(a)["lid"] != OutlineOf(b)["lid"]);
    QVERIFY(OutlineOf(a).count("ETag") == 0);
    form_->Tree().RenameNode(Nth("Twin", 0), "Ay");
    QCOMPARE(OutlineOf(a)["text"], std::string("Ay"));
    QCOMPARE(OutlineOf(b)["text"], std::string("Twin"));
    // The folder named like them still holds its own channel.
    QModelIndex folder = Nth("Twin", 1);
    form_->TreeView()->expand(folder);
    QCOMPARE(form_->TreeModel()->index(0, 0, folder).data().toString(), QString("Inner"));
  }

  // The wizard adds a channel named like its siblings below the selected
  // folder (itself named like them); the siblings keep their attributes.
  void wizardAddsBesideSameNamedSiblings() {
    const std::string a = server_->Url("/a.xml"), b = server_->Url("/b.xml");
    const std::string added = "http://127.0.0.1:9/new.xml";
    form_->TreeView()->setCurrentIndex(Nth("Twin", 2));  // the folder
    bool drove = false;
    QTimer::singleShot(0, this, [&] {
      auto* wizard = qobject_cast<TNewChannelForm*>(QApplication::activeModalWidget());
      QVERIFY(wizard);
      wizard->UrlEdit->setText(QString::fromStdString(added));
      wizard->CheckCheckBox->setChecked(false);
      wizard->NextBtn->click();
      wizard->ChannelNameEdit->setText("Twin");
      wizard->AutoUpdateCheckBox->click();
      wizard->UpdateTimeComboBox->setCurrentText("60");
      wizard->FinishBtn->click();
      drove = true;
    });
    form_->Tree().NewChannelMenuClick();
    QVERIFY(drove);
    QCOMPARE(OutlinesNamed("Twin"), 4);
    std::map<std::string, std::string> mine = OutlineOf(added);
    QCOMPARE(mine["text"], std::string("Twin"));
    QCOMPARE(mine["autoupdate"], std::string("Y"));
    QCOMPARE(mine["updateinterval"], std::string("60"));
    QVERIFY(OutlineOf(a).count("autoupdate") == 0);
    QVERIFY(OutlineOf(b).count("autoupdate") == 0);
    pugi::xml_document doc;
    std::string enc, err;
    LoadXmlFile(ChannelsFilePath(), doc, enc, err);
    QVERIFY(doc.select_node(("//outline[@text='Twin' and not(@xmlUrl)]/outline[@xmlUrl='" + added + "']").c_str()));
    // The tree shows it at once, where it was added.
    QModelIndex folder = Nth("Twin", 2);
    QCOMPARE(form_->TreeModel()->rowCount(folder), 2);
  }
};

PELINOR_APP_TEST_MAIN(ChannelDialogsTest)
#include "ChannelDialogs_test.moc"
