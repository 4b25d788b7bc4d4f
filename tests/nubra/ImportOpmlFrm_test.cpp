/*
 * Drives the import dialog from loading a source file to OK or cancel. The form works on a copy of
 * the channel list, named with "_" at the end: the single and the all button merge outlines of the
 * source tree into that copy, OK brings the additions into the real list, and cancel drops them.
 * Tag tells the outcome, 1 when the list was updated and 2 when it was not. The list has to be in
 * place before the form is built, because the constructor makes the copy. The tests compare the
 * trees, both files and the message boxes that ModalDriver records.
 */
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
#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/OpmlFile.h"
#include "core/channels/OpmlMerge.h"

namespace {
const QString PresentHeading = QString::fromUtf8("已经订阅：");

// Searches all depths, but only among items that exist. The contents of a folder that was not
// opened yet are not found, and the result is then null.
QTreeWidgetItem* Find(QTreeWidget* tree, const QString& caption) {
  QList<QTreeWidgetItem*> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.first();
}

// Looks one level down only. A folder not opened yet shows its placeholder "tempchild" here.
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
  // The condition asks only that the attribute exists, so an outline with an empty xmlUrl is
  // listed as well.
  for (pugi::xpath_node n : doc.select_nodes("//outline[@xmlUrl]")) {
    QStringList attrs;
    // Names without values, in file order, which lets a test fix the exact set and order of
    // attributes that an import writes.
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
    // Constructing the form is enough to create the working copy.
    QVERIFY(FileExists(ChannelsFilePath() + "_"));
    QTreeWidgetItem* root = form.DestTreeView->topLevelItem(0);
    QCOMPARE(root->text(0), QString("RSS Channels"));
    QCOMPARE(Children(root), QStringList({"Tech", "Top level", "Empty folder"}));
    QTreeWidgetItem* tech = root->child(0);
    // The placeholder lets a closed folder be expanded before its contents are read.
    QCOMPARE(Children(tech), QStringList({"tempchild"}));
    tech->setExpanded(true);
    QCOMPARE(Children(tech), QStringList({"A & B", "B", "Deeper"}));
    // Opening Tech fills one level only; the folder inside it still has its placeholder.
    QCOMPARE(Children(tech->child(2)), QStringList({"tempchild"}));

    // Another encoding; a title without text; elements other than outline skipped.
    QVERIFY(form.LoadSourceFile(QString::fromStdString(FixturePath("nubra/gb2312.opml"))));
    QTreeWidgetItem* src = form.SourceTreeView->topLevelItem(0);
    QCOMPARE(Children(src), QStringList({QString::fromUtf8("新闻"), QString::fromUtf8("科技 & 互联网")}));
    src->child(0)->setExpanded(true);
    // The second channel has no text, so its title serves as the caption.
    QCOMPARE(Children(src->child(0)), QStringList({QString::fromUtf8("人民网"), QString::fromUtf8("只有标题")}));
    QVERIFY(form.LoadSourceFile(QString::fromStdString(FixturePath("nubra/import-source.opml"))));
    // Loading another file replaces the source tree; the folders of the file before are gone.
    QCOMPARE(Children(form.SourceTreeView->topLevelItem(0)), QStringList({"Mixed, folder", "New \"Three\""}));
  }

  void singleChannelThenOk() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/foreign-channels.opml")));
    std::string before = ReadAll(ChannelsFilePath());
    ModalDriver driver;
    TImportOpmlForm form;
    // OK stays off until something has been added.
    QVERIFY(!form.OKBtn->isEnabled());
    QVERIFY(form.LoadSourceFile(QString::fromStdString(FixturePath("nubra/import-source.opml"))));
    QTreeWidgetItem* three = Find(form.SourceTreeView, "New \"Three\"");
    // The single button works from the current item of both trees, so both are set before the
    // click.
    form.SourceTreeView->setCurrentItem(three);
    QTreeWidgetItem* tech = Find(form.DestTreeView, "Tech");
    form.DestTreeView->setCurrentItem(tech);  // a folder not opened yet
    form.SingleBtn->click();
    QVERIFY(driver.messages.isEmpty());
    QVERIFY(form.OKBtn->isEnabled());
    QVERIFY(ReadAll(ChannelsFilePath()) == before);  // only the working copy changed
    QVERIFY(Channels(ChannelsFilePath() + "_").contains("New \"Three\"|text,title,xmlUrl,htmlUrl,description,type"));
    // The folder was closed when the channel was added, so its contents are read only now, and the
    // new channel comes last.
    tech->setExpanded(true);
    QCOMPARE(Children(tech), QStringList({"A & B", "B", "Deeper", "New \"Three\""}));
    // A second try is a duplicate, said in one summary.
    form.SingleBtn->click();
    QCOMPARE(driver.messages.size(), 1);
    // The summary lists what was skipped under its heading, with name and address.
    QVERIFY(driver.messages[0].text.contains(PresentHeading + "\n  New \"Three\" <http://new3.example/rss>"));
    // A download finishing meanwhile writes the real channel list: OK keeps it.
    QVERIFY(Unwrap(SetOutlineAttrs(ChannelsFilePath(), "\"Top level\"",
                                   {{"lid", "{L}"}, {"unreadinfo", "7"}, {"ETag", "\"e\""}})));
    // The working copy dates from before those attributes were written. Putting it in place of the
    // list would lose them, so the additions have to be merged into the list as it is now.
    form.OKBtnClick();
    QCOMPARE(form.Tag, 1);
    QVERIFY(!FileExists(ChannelsFilePath() + "_"));
    pugi::xml_document doc;
    QVERIFY(doc.load_file(ChannelsFilePath().c_str()));
    // Looks below Tech by address, which proves the place as well as the presence.
    pugi::xml_node added = doc.select_node("//outline[@text='Tech']/outline[@xmlUrl='http://new3.example/rss']").node();
    QVERIFY(added);
    // The angle brackets have to come through reading and writing unchanged.
    QCOMPARE(QString(added.attribute("description").value()), QString("third <one>"));
    pugi::xml_node kept = doc.select_node("//outline[@text='Top level']").node();
    QCOMPARE(QString(kept.attribute("lid").value()), QString("{L}"));
    QCOMPARE(QString(kept.attribute("unreadinfo").value()), QString("7"));
    QCOMPARE(QString(kept.attribute("ETag").value()), QString("\"e\""));
  }

  void duplicatesAreJudgedByAddress() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/foreign-channels.opml")));
    TImportOpmlForm form;
    for (const char* present : {"HTTP://A.example:80/rss#top", "http://c.example/", "feed://b.example/atom"})
      QVERIFY2(form.IsSubscribed(present), present);
    // The case of the path does matter, and so does http against https. Names of folders or
    // channels are no addresses and never match.
    for (const char* absent : {"http://a.example/RSS", "https://a.example/rss", "http://Tech/", "A & B"})
      QVERIFY2(!form.IsSubscribed(absent), absent);
  }

  void selectionMessages() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/foreign-channels.opml")));
    WriteAll(home.path() + "bare.opml", "<opml><body><outline text=\"bare\"/></body></opml>");
    ModalDriver driver;
    TImportOpmlForm form;
    form.SingleBtn->click();  // no source at all
    QVERIFY(form.LoadSourceFile(QString::fromStdString(home.path() + "bare.opml")));
    form.SourceTreeView->setCurrentItem(Find(form.SourceTreeView, "bare"));
    form.SingleBtn->click();  // neither an address nor anything inside
    QVERIFY(form.LoadSourceFile(QString::fromStdString(FixturePath("nubra/import-source.opml"))));
    QTreeWidgetItem* folder = Find(form.SourceTreeView, "Mixed, folder");
    form.SourceTreeView->setCurrentItem(folder->child(0));  // the placeholder: nothing happens
    form.SingleBtn->click();
    // Three clicks but two boxes: the click on the placeholder is silent.
    QCOMPARE(driver.messages.size(), 2);
    QCOMPARE(driver.messages[0].text, QString::fromUtf8("请先选择源频道和目标频道！"));
    QCOMPARE(driver.messages[1].text, QString::fromUtf8("所选择的频道没有相应的RSS频道地址，无法添加。"));
    QCOMPARE(driver.messages[1].title, QString::fromUtf8("错误"));
    // None of the failed tries may turn OK on.
    QVERIFY(!form.OKBtn->isEnabled());
    // A folder comes with its nesting, under the chosen destination.
    form.SourceTreeView->setCurrentItem(folder);
    form.SingleBtn->click();
    QCOMPARE(driver.messages.size(), 2);  // everything was new: no box
    QVERIFY(form.OKBtn->isEnabled());
    QTreeWidgetItem* added = Find(form.DestTreeView, "Mixed, folder");
    QVERIFY(added);
    added->setExpanded(true);
    // "a & b" differs from the "A & B" of the list only in letter case, like "TOP LEVEL" from "Top
    // level" further down. Both are added all the same, since addresses decide and not names.
    QCOMPARE(Children(added), QStringList({"New One", "a & b", "Sub"}));
    added->child(2)->setExpanded(true);
    QCOMPARE(Children(added->child(2)), QStringList({"New Two", "TOP LEVEL"}));
  }

  void allChannelsCancelAndNesting() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/foreign-channels.opml")));
    std::string before = ReadAll(ChannelsFilePath());
    ModalDriver driver;
    {
      // The inner block destroys the form before the files are checked at the end.
      TImportOpmlForm form;
      QVERIFY(form.LoadSourceFile(QString::fromStdString(FixturePath("nubra/import-source.opml"))));
      // A channel can take children too: the outlines are put inside it.
      QTreeWidgetItem* top = Find(form.DestTreeView, "Top level");  // a channel as destination
      form.DestTreeView->setCurrentItem(top);
      form.AllBtn->click();
      QCOMPARE(driver.messages.size(), 1);  // one summary
      // The five are New One, a & b, New Two, TOP LEVEL and New "Three"; the two folders are
      // "Mixed, folder" and Sub.
      QVERIFY(driver.messages[0].text.startsWith(
          QString::fromUtf8("已添加 5 个频道，0 个已经订阅，跳过 0 个，新建 2 个目录。")));
      QCOMPARE(Children(top), QStringList({"Mixed, folder", "New \"Three\""}));
      QVERIFY(form.OKBtn->isEnabled());
      pugi::xml_document doc;
      doc.load_file((ChannelsFilePath() + "_").c_str());
      // The tree could show more than was saved, so the nesting is checked in the working copy as
      // well.
      QCOMPARE(int(doc.select_nodes("//outline[@text='Top level']/outline").size()), 2);
      QCOMPARE(int(doc.select_nodes("//outline[@text='Top level']/outline/outline[@text='Sub']/outline").size()), 2);
      // The same again: all present, still one box.
      form.AllBtn->click();
      QCOMPARE(driver.messages.size(), 2);
      QVERIFY(driver.messages[1].text.startsWith(QString::fromUtf8("已添加 0 个频道，5 个已经订阅")));
      // Cancel after additions: Tag becomes 2, the real list keeps its bytes and the working copy
      // is removed.
      form.reject();
      QCOMPARE(form.Tag, 2);
    }
    QVERIFY(ReadAll(ChannelsFilePath()) == before);
    QVERIFY(!FileExists(ChannelsFilePath() + "_"));
  }

  void missingChannelListStartsEmpty() {
    TempHome home;
    // The form must cope without any channel list, and OK then creates one.
    RemoveFile(ChannelsFilePath());
    ModalDriver driver;
    TImportOpmlForm form;
    QVERIFY(form.LoadSourceFile(QString::fromStdString(FixturePath("nubra/gb2312.opml"))));
    form.AllBtn->click();
    QCOMPARE(driver.messages.size(), 1);
    form.OKBtnClick();
    QCOMPARE(form.Tag, 1);
    QStringList channels = Channels(ChannelsFilePath());
    QCOMPARE(channels.size(), 3);
    // This channel had only a title in the source. The entry is built from the text attribute, so
    // the title has been written there too.
    QVERIFY(channels.contains(QString::fromUtf8("只有标题|text,title,xmlUrl,htmlUrl,description,type")));
  }

  void failedOkLeavesTheChannelListAsItWas() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/foreign-channels.opml")));
    ModalDriver driver;
    TImportOpmlForm form;
    QVERIFY(form.LoadSourceFile(QString::fromStdString(FixturePath("nubra/gb2312.opml"))));
    // Adds something while the list is still in order, so that OK has work to do when the write
    // fails.
    form.AllBtn->click();
    // The channel list's place cannot be written: a folder stands there now.
    std::filesystem::remove(ChannelsFilePath());
    std::filesystem::create_directory(ChannelsFilePath());
    // With something inside it, the folder cannot be replaced by a rename or removed as an empty
    // one.
    std::filesystem::create_directory(ChannelsFilePath() + "/keep");
    form.OKBtnClick();
    // A failed OK ends with the same Tag as a cancel.
    QCOMPARE(form.Tag, 2);
    QCOMPARE(driver.messages.size(), 2);  // the summary, then the failure
    QVERIFY(std::filesystem::is_directory(ChannelsFilePath() + "/keep"));
  }

  void brokenSourceLeavesTheTree() {
    TempHome home;
    ModalDriver driver;
    TImportOpmlForm form;
    QVERIFY(form.LoadSourceFile(QString::fromStdString(FixturePath("nubra/gb2312.opml"))));
    // The outline is never closed, so the end tag of the body does not match and the file is not
    // well-formed.
    WriteAll(home.path() + "broken.opml", "<opml><body><outline text='x'></body></opml>");
    QVERIFY(!form.LoadSourceFile(QString::fromStdString(home.path() + "broken.opml")));
    QCOMPARE(driver.messages.size(), 1);
    // The two folders of the file loaded before are still there: a failed load does not clear the
    // tree.
    QCOMPARE(form.SourceTreeView->topLevelItem(0)->childCount(), 2);
  }

  void openButtonUsesTheFileDialog() {
    TempHome home;
    ModalDriver driver;
    // Set before the click, which returns only when the file dialog has closed.
    driver.onDialog = [](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      QVERIFY(fd);
      ChooseInFileDialog(fd, QString::fromStdString(FixturePath("nubra/import-source.opml")));
    };
    TImportOpmlForm form;
    form.OpenOpmlBtn->click();
    QCOMPARE(form.SourceTreeView->topLevelItem(0)->childCount(), 2);
  }

  void statusLineShowsHints() {
    TempHome home;
    TImportOpmlForm form;
    QEvent enter(QEvent::Enter);
    // The event goes straight to the button, so the hint is tested without moving a real pointer.
    QApplication::sendEvent(form.AllBtn, &enter);
    QCOMPARE(form.Label3->text(), QString::fromUtf8("添加所有的频道"));
  }

  // Every OPML file of other readers in the corpus: well-formed ones import
  // every feed address once, with one summary each; files the reader cannot
  // make sense of are refused.
  void corpusFiles() {
    std::string corpus = CorpusFolder();
    if (corpus.empty()) QSKIP("corpus not present");
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus + "opml")) {
      if (entry.path().extension() != ".opml") continue;
      // Each file gets a home without a channel list. Nothing is subscribed beforehand, so the
      // number added must equal the number of different addresses in the file.
      TempHome home;
      RemoveFile(ChannelsFilePath());
      ModalDriver driver;
      TImportOpmlForm form;
      pugi::xml_document raw;
      bool readable = raw.load_file(entry.path().c_str());
      // A plain pugixml load decides what counts as readable, and the form has to agree in both
      // directions.
      QCOMPARE(form.LoadSourceFile(QString::fromStdString(entry.path().string())), readable);
      if (!readable) continue;
      ++files;
      QSet<QString> addresses;
      for (pugi::xpath_node n : raw.select_nodes("//body//outline[@xmlUrl!='']")) {
        std::string address = ImportableFeedAddress(n.node().attribute("xmlUrl").value());
        // The set holds comparison keys, so two spellings of one address count once, as they do in
        // the import. Addresses that cannot be imported come back empty and are not counted.
        if (!address.empty()) addresses.insert(QString::fromStdString(FeedAddressKey(address)));
      }
      form.AllBtn->click();
      QCOMPARE(driver.messages.size(), 1);
      QCOMPARE(int(form.LastSummary.added.size()), int(addresses.size()));
      // A file without usable addresses adds nothing, so OK is not tried for it.
      if (!addresses.isEmpty()) {
        form.OKBtnClick();
        QCOMPARE(form.Tag, 1);
        // Counts the outlines with an xmlUrl in the saved list, so a channel written twice would
        // show up.
        QCOMPARE(Channels(ChannelsFilePath()).size(), addresses.size());
      }
    }
    // Without this, a corpus folder with few or no readable files would pass with hardly anything
    // tested.
    QVERIFY(files > 10);
  }
};

QTEST_MAIN(ImportOpmlFrmTest)
#include "ImportOpmlFrm_test.moc"
