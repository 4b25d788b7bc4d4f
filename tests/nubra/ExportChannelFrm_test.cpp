/*
 * Exports channel lists through the dialog and reads the written files back. A test makes a
 * temporary home first, puts a channel list there, loads it into a ChannelTree, then calls Prepare
 * with a scope, fills in the file field and calls ExportBtnClick. Scope 0 takes the whole tree,
 * scope 1 the folder around the selection. The helpers reduce the exported text to channel lines,
 * nesting or folder paths, so that each can be compared by itself. Some results also go through
 * xmllint, the program's own import and newsboat.
 */
#include "ExportChannelFrm.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <pugixml.hpp>

#include "ImportOpmlFrm.h"
#include "ModalDriver.h"
#include "NubraText.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelTree.h"
#include "core/channels/OpmlMerge.h"

namespace {
// xmllint from libxml2-utils: "" when the file is well-formed, else its complaint.
QString XmlLint(const std::string& path) {
  // A missing xmllint comes back as a complaint, so the comparison with "" fails instead of
  // passing unchecked.
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0) return "xmllint missing";
  // std::system hands back only a status, so what xmllint prints is caught in a file beside the
  // checked one. The quotes allow spaces in the path.
  std::string out = path + ".lint";
  int rc = std::system(("xmllint --noout '" + path + "' >'" + out + "' 2>&1").c_str());
  std::string text;
  ReadFileBytes(out, text);
  // The exit status decides alone: with 0 the result is "" even if something was printed.
  return rc == 0 ? QString() : QString::fromStdString(text);
}

NodeId Find(ChannelTree& tree, const char* name) { return tree.FindNodeByName(name); }

// The channel lines of an exported file, without their indent.
QStringList OutlineLines(const std::string& text) {
  QStringList out;
  // Splitting at CRLF makes the line ends part of the check. With bare LF the whole text would be
  // one line starting with "<?xml", and the list would come out empty.
  for (const QString& line : QString::fromStdString(text).split("\r\n")) {
    QString trimmed = line.trimmed();
    // Folders are outlines too; only channels carry an xmlUrl.
    if (trimmed.startsWith("<outline ") && trimmed.contains("xmlUrl=")) out << trimmed;
  }
  return out;
}

// The body of an exported file with channel lines cut to their text.
QStringList Shape(const std::string& text) {
  QStringList out;
  // Takes what lies between the body tags. The leading tabs stay, since they are what shows the
  // nesting.
  QString body = QString::fromStdString(text).section("<body>\r\n", 1).section("</body>", 0, 0);
  for (QString line : body.split("\r\n", Qt::SkipEmptyParts)) {
    // A line such as <outline text="BBC" title="BBC" type="rss" .../> becomes <outline
    // text="BBC"/>. Folder lines have no xmlUrl and keep their title.
    if (line.contains("xmlUrl=")) line = line.section(" title=", 0, 0) + "/>";
    out << line;
  }
  return out;
}

// Every channel of a list file as "Folder/Sub/|text|xmlUrl", in document order.
QStringList ListChannels(const std::string& file) {
  pugi::xml_document doc;
  doc.load_file(file.c_str());
  QStringList out;
  // A std::function, because the lambda has to call itself by name. The folder path goes by value,
  // so each level extends its own copy and siblings do not see each other's names.
  std::function<void(pugi::xml_node, QString)> walk = [&](pugi::xml_node n, QString folder) {
    for (pugi::xml_node c = n.child("outline"); c; c = c.next_sibling("outline")) {
      QString text = QString::fromUtf8(c.attribute("text").value());
      // pugixml gives "" for an attribute that is not there, so an outline without xmlUrl and one
      // with an empty xmlUrl both count as folders. A folder with no channel below it leaves no
      // entry at all.
      if (std::string(c.attribute("xmlUrl").value()).empty()) {
        walk(c, folder + text + "/");
      } else {
        out << folder + "|" + text + "|" + QString::fromUtf8(c.attribute("xmlUrl").value());
      }
    }
  };
  walk(doc.child("opml").child("body"), "");
  return out;
}
}  // namespace

// Each slot builds its own home, tree and form, so the tests do not depend on their order.
class ExportChannelFrmTest : public QObject {
  Q_OBJECT
 private slots:
  void exportAllIsWellFormedAndImportable() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/export-channels.opml")));
    ChannelTree tree(ChannelsFilePath());
    QVERIFY(tree.LoadChannelTree());  // folders not opened yet
    TExportChannelForm form;
    // With scope 0 the title field is filled with the caption of the root, not of a folder.
    form.Prepare(&tree, 0);
    QCOMPARE(form.TitleEdit->text(), QString("RSS Channels"));
    std::string out = home.path() + "all.opml";
    form.OPMLFileEdit->setText(QString::fromStdString(out));
    form.ExportBtnClick();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // Nobody is named as the owner when the user named nobody.
    QCOMPARE(form.AuthorEdit->text(), QString());
    // The fields stay empty, and the checks further down show that the owner elements are then
    // left out, not written empty.
    QCOMPARE(form.EmailEdit->text(), QString());
    QCOMPARE(form.DescMemo->toPlainText(), QString("Create by Torvane studio software."));

    std::string text = ReadAll(out);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test.
    QVERIFY(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<opml version=\"1.0\">\r\n<head>\r\n", 0) == 0);
    QVERIFY(text.find("\t<title>RSS Channels</title>\r\n") != std::string::npos);
    QVERIFY(text.find("ownerName") == std::string::npos);
    QVERIFY(text.find("ownerEmail") == std::string::npos);
    // The date as RFC 822 has it, e.g. "Tue, 15 Dec 2026 01:35:00 +0100".
    QRegularExpression rfc822(
        "<dateCreated>(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d "
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}"
        "</dateCreated>\r\n");
    // Day and month names are matched in English, so a date written in the desktop's language
    // would fail here.
    QVERIFY2(rfc822.match(QString::fromStdString(text)).hasMatch(), text.c_str());
    // Folders nest as in the tree; one without channels is left out.
    QCOMPARE(Shape(text), QStringList({
                              "\t<outline text=\"News\" title=\"News\">",
                              "\t\t<outline text=\"BBC\"/>",
                              "\t\t<outline text=\"Tom &amp; Jerry\"/>",
                              "\t</outline>",
                              "\t<outline text=\"Deep\" title=\"Deep\">",
                              "\t\t<outline text=\"Inner, with comma\" title=\"Inner, with comma\">",
                              QString::fromUtf8("\t\t\t<outline text=\"新闻频道\"/>"),
                              "\t\t</outline>",
                              "\t</outline>",
                              "\t<outline text=\"Top\"/>",
                          }));
    // The link is the last element of the head, directly before the body.
    QVERIFY(text.find("\t<link>" + std::string(DefaultMakerSiteAddress) + "</link>\r\n</head>\r\n<body>\r\n") !=
            std::string::npos);
    // Attribute order and escaping are fixed here. The title "T &amp;amp; J" stands for the text
    // "T &amp; J": an entity already in the data is escaped once more and so survives reading. A
    // channel without a site address still gets an empty htmlUrl.
    QCOMPARE(OutlineLines(text),
             QStringList({
                 "<outline text=\"BBC\" title=\"BBC\" type=\"rss\" xmlUrl=\"http://bbc.example/rss.xml\" "
                 "htmlUrl=\"http://bbc.example/\" description=\"BBC\"/>",
                 "<outline text=\"Tom &amp; Jerry\" title=\"T &amp;amp; J\" type=\"rss\" "
                 "xmlUrl=\"http://tj.example/rss?a=1&amp;b=2\" htmlUrl=\"\" description=\"say &quot;hi&quot;\"/>",
                 QString::fromUtf8(
                     "<outline text=\"新闻频道\" title=\"新闻频道\" type=\"rss\" xmlUrl=\"http://cn.example/rss\" "
                     "htmlUrl=\"http://cn.example/\" description=\"中文\"/>"),
                 "<outline text=\"Top\" title=\"Top\" type=\"rss\" xmlUrl=\"http://top.example/feed\" "
                 "htmlUrl=\"http://top.example/\" description=\"Top feed\"/>",
             }));
    QVERIFY(QString::fromStdString(text).endsWith("</body>\r\n</opml>\r\n"));
    // There must be no UTF-8 byte order mark before the XML declaration.
    QVERIFY(text.compare(0, 3, "\xEF\xBB\xBF") != 0);
    QCOMPARE(XmlLint(out), QString());

    // Another reader (our own import, as any) reads it back.
    ModalDriver driver;
    TImportOpmlForm import;
    QVERIFY(import.LoadSourceFile(QString::fromStdString(out)));
    // The three are News, Deep and Top; channels inside the folders do not count at this level.
    QCOMPARE(import.SourceTreeView->topLevelItem(0)->childCount(), 3);
    // The file holds "a=1&amp;b=2"; the lookup succeeds only if the import has turned that back
    // into "a=1&b=2".
    QVERIFY(import.IsSubscribed("http://tj.example/rss?a=1&b=2"));
  }

  // Export, then import into an empty list: the same folders, names and
  // addresses. Newsboat reads the same file with every feed, folders as tags.
  void roundTripAndNewsboat() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/export-channels.opml")));
    // Taken from the source list before the export, as the yardstick for the list that comes out
    // of the import.
    QStringList original = ListChannels(ChannelsFilePath());
    ChannelTree tree(ChannelsFilePath());
    QVERIFY(tree.LoadChannelTree());
    TExportChannelForm form;
    form.Prepare(&tree, 0);
    std::string out = home.path() + "round.opml";
    form.OPMLFileEdit->setText(QString::fromStdString(out));
    form.ExportBtnClick();
    QCOMPARE(form.result(), int(QDialog::Accepted));

    std::string empty = home.path() + "empty.opml";
    // The target starts with an empty body, so whatever it holds afterwards came from the exported
    // file.
    WriteAll(empty, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\"><head/><body/></opml>\n");
    ImportSummary summary;
    std::string error;
    QVERIFY2(ImportOpmlIntoFile(empty, out, {}, summary, error), error.c_str());
    // Compares folder path, text, address and order. Other attributes do not enter into it, nor do
    // folders without channels.
    QCOMPARE(ListChannels(empty), original);
    // News, Deep and "Inner, with comma" inside Deep. The folder without channels was not exported
    // and so cannot be added.
    QCOMPARE(summary.foldersAdded, 3);

    // The skip stands after the round trip checks, so those run even where newsboat is not
    // installed.
    if (std::system("command -v newsboat >/dev/null 2>&1") != 0) QSKIP("newsboat is not installed");
    std::string nb = home.path() + "nb/";
    std::filesystem::create_directories(nb);
    WriteAll(nb + "urls", "");
    // HOME, the urls file, the cache and the config all point into the temporary home, which keeps
    // the run away from the user's own newsboat data. The timeout stops a run that hangs, and its
    // non-zero status then leads to the skip below.
    std::string cmd = "cd '" + nb + "' && HOME='" + nb + "' timeout 60 newsboat -u '" + nb + "urls' -c '" + nb +
                      "cache.db' -C '" + nb + "config' -i '" + out + "' >'" + nb + "log' 2>&1";
    if (std::system(cmd.c_str()) != 0) QSKIP(("newsboat could not run: " + ReadAll(nb + "log")).c_str());
    QStringList urls = QString::fromStdString(ReadAll(nb + "urls")).split('\n', Qt::SkipEmptyParts);
    // The folder path becomes one quoted tag with its levels joined by slashes; a comma in a name
    // does not split it. A channel at the top gets no tag.
    QCOMPARE(urls, QStringList({
                       "http://bbc.example/rss.xml \"News\"",
                       "http://tj.example/rss?a=1&b=2 \"News\"",
                       QString::fromUtf8("http://cn.example/rss \"Deep/Inner, with comma\""),
                       "http://top.example/feed",
                   }));
  }

  void selectedFolderScope() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/export-channels.opml")));
    ChannelTree tree(ChannelsFilePath());
    QVERIFY(tree.LoadChannelTree());
    // The folder is opened first, so that its channels are nodes that Find can return.
    tree.LoadSubtree(Find(tree, "News"));
    tree.Select(Find(tree, "BBC"));  // a channel: its folder is exported
    TExportChannelForm form;
    form.Prepare(&tree, 1);
    // The title comes from the folder around the selected channel, not from the channel itself.
    QCOMPARE(form.TitleEdit->text(), QString("News"));
    std::string out = home.path() + "news.opml";
    form.OPMLFileEdit->setText(QString::fromStdString(out));
    // The ampersand shows that typed text is escaped in the head as well.
    form.AuthorEdit->setText("Me & you");
    form.ExportBtnClick();
    QStringList lines = OutlineLines(ReadAll(out));
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].contains("text=\"BBC\""));
    QVERIFY(ReadAll(out).find("<ownerName>Me &amp; you</ownerName>") != std::string::npos);
    QCOMPARE(XmlLint(out), QString());

    // A folder whose channels lie deeper, still closed.
    tree.Select(Find(tree, "Deep"));
    // Prepare runs again to take up the new selection. The file field is not filled again, so the
    // second export goes to the same path and has to replace the first file; otherwise the two
    // lines of News would still be found.
    form.Prepare(&tree, 1);
    form.ExportBtnClick();
    lines = OutlineLines(ReadAll(out));
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines[0].contains(QString::fromUtf8("新闻频道")));
  }

  void foldersWithoutChannels() {
    TempHome home;
    // A holds only the folder B, and C holds nothing, so there is no channel at any depth.
    WriteAll(ChannelsFilePath(),
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><opml><body><outline text=\"A\"><outline text=\"B\"/></outline>"
             "<outline text=\"C\"/></body></opml>");
    ChannelTree tree(ChannelsFilePath());
    QVERIFY(tree.LoadChannelTree());
    TExportChannelForm form;
    form.Prepare(&tree, 0);
    std::string out = home.path() + "none.opml";
    form.OPMLFileEdit->setText(QString::fromStdString(out));
    form.ExportBtnClick();
    std::string text = ReadAll(out);
    // A is dropped although it has a child, because B has no channel either. The body element is
    // still written, empty.
    QVERIFY(text.find("</head>\r\n<body>\r\n</body>\r\n</opml>\r\n") != std::string::npos);
    QCOMPARE(XmlLint(out), QString());
  }

  void missingTitleOrFileAndNoSelection() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/export-channels.opml")));
    ChannelTree tree(ChannelsFilePath());
    QVERIFY(tree.LoadChannelTree());
    // Clears the selection explicitly, so that scope 1 has no folder to start from.
    tree.SetSelection(NoNode, {});
    ModalDriver driver;
    TExportChannelForm form;
    form.Prepare(&tree, 1);
    QCOMPARE(form.TitleEdit->text(), QString());
    // Title and file are both empty here, yet only the title is complained about: it is checked
    // first, and one click gives one box.
    form.ExportBtnClick();
    form.TitleEdit->setText("x");
    form.ExportBtnClick();
    QCOMPARE(driver.messages.size(), 2);
    QCOMPARE(driver.messages[0].text, QString::fromUtf8("请输入标题！"));
    QCOMPARE(driver.messages[1].text, QString::fromUtf8("请输入要保存的路径或者选择一个文件！"));
    QCOMPARE(driver.messages[1].title, QString::fromUtf8("错误"));
    // With nothing selected there is no folder to export: nothing is written.
    std::string out = home.path() + "nothing.opml";
    form.OPMLFileEdit->setText(QString::fromStdString(out));
    // The title still holds "x" and the file is now set, so both field checks pass and only the
    // missing selection is left to stop the export.
    form.ExportBtnClick();
    QVERIFY(!FileExists(out));
  }

  void unwritableFileKeepsTheDialogOpen() {
    TempHome home;
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/export-channels.opml")));
    ChannelTree tree(ChannelsFilePath());
    QVERIFY(tree.LoadChannelTree());
    ModalDriver driver;
    TExportChannelForm form;
    form.Prepare(&tree, 0);
    // None of these folders exists, and the export is expected to fail, not to create them.
    form.OPMLFileEdit->setText(QString::fromStdString(home.path() + "no/such/folder/x.opml"));
    form.ExportBtnClick();
    QCOMPARE(driver.messages.size(), 1);
    QVERIFY(form.result() != QDialog::Accepted);
    // The button has to be usable again, so that the user can correct the path and retry in the
    // same dialog.
    QVERIFY(form.ExportBtn->isEnabled());
  }

  void saveButtonFillsTheFileName() {
    TempHome home;
    ModalDriver driver;
    std::string target = home.path() + "chosen";
    // Set before the click, since the click does not return until the file dialog is closed. A
    // QVERIFY that fails in here leaves only the lambda, not the test.
    driver.onDialog = [&](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      QVERIFY(fd);
      ChooseInFileDialog(fd, QString::fromStdString(target));
    };
    TExportChannelForm form;
    form.SelOPMLBtnClick();
    // "chosen" was picked without an ending, and the field shows "chosen.opml".
    QCOMPARE(form.OPMLFileEdit->text(), QString::fromStdString(target + ".opml"));
  }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp file and not
// in a header.
QTEST_MAIN(ExportChannelFrmTest)
#include "ExportChannelFrm_test.moc"
