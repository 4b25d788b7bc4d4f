#include "ImportOpmlFrm.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <pugixml.hpp>

#include "ModalDriver.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"

namespace {
const QString Present = QString::fromUtf8("所选择的频道已经存在了，无法添加。");

QTreeWidgetItem* Find(QTreeWidget* tree, const QString& caption) {
  QList<QTreeWidgetItem*> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.first();
}

QStringList Children(QTreeWidgetItem* item) {
  QStringList out;
  for (int i = 0; i < item->childCount(); ++i) out << item->child(i)->text(0);
  return out;
}

// "name|attributes in order" for every outline with an xmlUrl.
QStringList Channels(const std::string& path) {
  pugi::xml_document doc;
  doc.load_file(path.c_str());
  QStringList out;
  for (pugi::xpath_node n : doc.select_nodes("//outline[@xmlUrl]")) {
    QStringList attrs;
    for (pugi::xml_attribute a : n.node().attributes()) attrs << a.name();
    out << QString::fromUtf8(n.node().attribute("text").value()) + "|" + attrs.join(",");
  }
  return out;
}
}  // namespace

class ImportOpmlFrmTest : public QObject {
  Q_OBJECT
 private slots:
  void treesLoadLazily() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/foreign-channels.opml")));
    TImportOpmlForm form;
    QVERIFY(FileExists(ChannelsFilePath() + "_"));
    QTreeWidgetItem* root = form.DestTreeView->topLevelItem(0);
    QCOMPARE(root->text(0), QString("RSS Channels"));
    QCOMPARE(Children(root), QStringList({"Tech", "Top level", "Empty folder"}));
    QTreeWidgetItem* tech = root->child(0);
    QCOMPARE(Children(tech), QStringList({"tempchild"}));
    tech->setExpanded(true);
    QCOMPARE(Children(tech), QStringList({"A & B", "B", "Deeper"}));
    QCOMPARE(Children(tech->child(2)), QStringList({"tempchild"}));

    // Another encoding; a title without text; elements other than outline skipped.
    QVERIFY(form.LoadSourceFile(QString::fromStdString(FixturePath("nubra/gb2312.opml"))));
    QTreeWidgetItem* src = form.SourceTreeView->topLevelItem(0);
    QCOMPARE(Children(src), QStringList({QString::fromUtf8("新闻"), QString::fromUtf8("科技 & 互联网")}));
    src->child(0)->setExpanded(true);
    QCOMPARE(Children(src->child(0)), QStringList({QString::fromUtf8("人民网"), QString::fromUtf8("只有标题")}));
    QVERIFY(form.LoadSourceFile(QString::fromStdString(FixturePath("nubra/import-source.opml"))));
    QCOMPARE(Children(form.SourceTreeView->topLevelItem(0)), QStringList({"Mixed, folder", "New \"Three\""}));
  }

  void singleChannelThenOk() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/foreign-channels.opml")));
    std::string before = ReadAll(ChannelsFilePath());
    ModalDriver driver;
    TImportOpmlForm form;
    QVERIFY(!form.OKBtn->isEnabled());
    QVERIFY(form.LoadSourceFile(QString::fromStdString(FixturePath("nubra/import-source.opml"))));
    QTreeWidgetItem* three = Find(form.SourceTreeView, "New \"Three\"");
    form.SourceTreeView->setCurrentItem(three);
    QTreeWidgetItem* tech = Find(form.DestTreeView, "Tech");
    form.DestTreeView->setCurrentItem(tech);  // a folder not opened yet
    form.SingleBtn->click();
    QVERIFY(driver.messages.isEmpty());
    QVERIFY(form.OKBtn->isEnabled());
    QVERIFY(ReadAll(ChannelsFilePath()) == before);  // only the working copy changed
    QVERIFY(Channels(ChannelsFilePath() + "_").contains("New \"Three\"|text,title,xmlUrl,htmlUrl,description,type"));
    tech->setExpanded(true);
    QCOMPARE(Children(tech), QStringList({"A & B", "B", "Deeper", "New \"Three\""}));
    // A second try is a duplicate.
    form.SingleBtn->click();
    QCOMPARE(driver.messages.size(), 1);
    QCOMPARE(driver.messages[0].text, Present);
    form.OKBtnClick();
    QCOMPARE(form.Tag, 1);
    QVERIFY(!FileExists(ChannelsFilePath() + "_"));
    pugi::xml_document doc;
    QVERIFY(doc.load_file(ChannelsFilePath().c_str()));
    pugi::xml_node added = doc.select_node("//outline[@text='Tech']/outline[@xmlUrl='http://new3.example/rss']").node();
    QVERIFY(added);
    QCOMPARE(QString(added.attribute("description").value()), QString("third <one>"));
  }

  void duplicateTestReadsNamesAsParsedIgnoringCase() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/foreign-channels.opml")));
    TImportOpmlForm form;
    QVERIFY(form.IsPresent("a & b"));
    QVERIFY(form.IsPresent("C \"QUOTED\""));
    QVERIFY(form.IsPresent("deeper"));  // a folder name counts too
    QVERIFY(!form.IsPresent("A &amp; B"));
    QVERIFY(!form.IsPresent("A"));
  }

  void selectionMessages() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/foreign-channels.opml")));
    ModalDriver driver;
    TImportOpmlForm form;
    form.SingleBtn->click();  // no source at all
    QVERIFY(form.LoadSourceFile(QString::fromStdString(FixturePath("nubra/import-source.opml"))));
    form.SourceTreeView->setCurrentItem(Find(form.SourceTreeView, "Mixed, folder"));
    form.SingleBtn->click();  // a folder has no address
    QTreeWidgetItem* folder = Find(form.SourceTreeView, "Mixed, folder");
    form.SourceTreeView->setCurrentItem(folder->child(0));  // the placeholder: nothing happens
    form.SingleBtn->click();
    QCOMPARE(driver.messages.size(), 2);
    QCOMPARE(driver.messages[0].text, QString::fromUtf8("请先选择源频道和目标频道！"));
    QCOMPARE(driver.messages[1].text, QString::fromUtf8("所选择的频道没有相应的RSS频道地址，无法添加。"));
    QCOMPARE(driver.messages[1].title, QString::fromUtf8("错误"));
    QVERIFY(!form.OKBtn->isEnabled());
  }

  void allChannelsCancelAndNesting() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/foreign-channels.opml")));
    std::string before = ReadAll(ChannelsFilePath());
    ModalDriver driver;
    {
      TImportOpmlForm form;
      QVERIFY(form.LoadSourceFile(QString::fromStdString(FixturePath("nubra/import-source.opml"))));
      QTreeWidgetItem* top = Find(form.DestTreeView, "Top level");  // a channel as destination
      form.DestTreeView->setCurrentItem(top);
      form.AllBtn->click();
      QCOMPARE(driver.messages.size(), 2);  // "a & b" and "TOP LEVEL" are present
      QCOMPARE(Children(top), QStringList({"New One", "New Two", "New \"Three\""}));
      QVERIFY(form.OKBtn->isEnabled());
      pugi::xml_document doc;
      doc.load_file((ChannelsFilePath() + "_").c_str());
      QCOMPARE(int(doc.select_nodes("//outline[@text='Top level']/outline").size()), 3);
      form.reject();
      QCOMPARE(form.Tag, 2);
    }
    QVERIFY(ReadAll(ChannelsFilePath()) == before);
    QVERIFY(!FileExists(ChannelsFilePath() + "_"));
  }

  void missingChannelListStartsEmpty() {
    TempHome home;
    RemoveFile(ChannelsFilePath());
    ModalDriver driver;
    TImportOpmlForm form;
    QVERIFY(form.LoadSourceFile(QString::fromStdString(FixturePath("nubra/gb2312.opml"))));
    form.AllBtn->click();
    QVERIFY(driver.messages.isEmpty());
    form.OKBtnClick();
    QCOMPARE(form.Tag, 1);
    QStringList channels = Channels(ChannelsFilePath());
    QCOMPARE(channels.size(), 3);
    QVERIFY(channels.contains(QString::fromUtf8("只有标题|text,title,xmlUrl,htmlUrl,description,type")));
  }

  void failedOkLeavesTheChannelListAsItWas() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/foreign-channels.opml")));
    ModalDriver driver;
    TImportOpmlForm form;
    QVERIFY(form.LoadSourceFile(QString::fromStdString(FixturePath("nubra/gb2312.opml"))));
    form.AllBtn->click();
    // The channel list's place cannot be written: a folder stands there now.
    std::filesystem::remove(ChannelsFilePath());
    std::filesystem::create_directory(ChannelsFilePath());
    std::filesystem::create_directory(ChannelsFilePath() + "/keep");
    form.OKBtnClick();
    QCOMPARE(form.Tag, 2);
    QCOMPARE(driver.messages.size(), 1);
    QVERIFY(std::filesystem::is_directory(ChannelsFilePath() + "/keep"));
  }

  void brokenSourceLeavesTheTree() {
    TempHome home;
    ModalDriver driver;
    TImportOpmlForm form;
    QVERIFY(form.LoadSourceFile(QString::fromStdString(FixturePath("nubra/gb2312.opml"))));
    WriteAll(home.path() + "broken.opml", "<opml><body><outline text='x'></body></opml>");
    QVERIFY(!form.LoadSourceFile(QString::fromStdString(home.path() + "broken.opml")));
    QCOMPARE(driver.messages.size(), 1);
    QCOMPARE(form.SourceTreeView->topLevelItem(0)->childCount(), 2);
  }

  void openButtonUsesTheFileDialog() {
    TempHome home;
    ModalDriver driver;
    driver.onDialog = [](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      QVERIFY(fd);
      fd->selectFile(QString::fromStdString(FixturePath("nubra/import-source.opml")));
      QMetaObject::invokeMethod(fd, "accept");
    };
    TImportOpmlForm form;
    form.OpenOpmlBtn->click();
    QCOMPARE(form.SourceTreeView->topLevelItem(0)->childCount(), 2);
  }

  void statusLineShowsHints() {
    TempHome home;
    TImportOpmlForm form;
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(form.AllBtn, &enter);
    QCOMPARE(form.Label3->text(), QString::fromUtf8("添加所有的频道"));
  }

  // Every OPML file of other readers in the corpus: well-formed ones import
  // every channel once (by name), malformed ones are refused.
  void corpusFiles() {
    std::string corpus = CorpusFolder();
    if (corpus.empty()) QSKIP("corpus not present");
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus + "opml")) {
      if (entry.path().extension() != ".opml") continue;
      TempHome home;
      RemoveFile(ChannelsFilePath());
      ModalDriver driver;
      TImportOpmlForm form;
      pugi::xml_document raw;
      bool wellFormed = raw.load_file(entry.path().c_str());
      QCOMPARE(form.LoadSourceFile(QString::fromStdString(entry.path().string())), wellFormed);
      if (!wellFormed) continue;
      ++files;
      QSet<QString> names;
      int withUrl = 0;
      for (pugi::xpath_node n : raw.select_nodes("//body//outline[@xmlUrl!='']")) {
        QString text = QString::fromUtf8(n.node().attribute("text").value());
        if (text.isEmpty()) text = QString::fromUtf8(n.node().attribute("title").value());
        names.insert(text.toCaseFolded());
        ++withUrl;
      }
      form.AllBtn->click();
      QCOMPARE(driver.messages.size(), withUrl - names.size());
      if (withUrl > 0) {
        form.OKBtnClick();
        QCOMPARE(form.Tag, 1);
        QCOMPARE(Channels(ChannelsFilePath()).size(), names.size());
      }
    }
    QVERIFY(files > 10);
  }
};

QTEST_MAIN(ImportOpmlFrmTest)
#include "ImportOpmlFrm_test.moc"
