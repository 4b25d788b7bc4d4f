/*
 * Checks how style plug-ins are listed, loaded and unloaded, judged by the application-wide style
 * sheet. Each test gets a temporary style folder with three libraries: the real Glazeui, a text
 * file posing as a library, and a real library without the plug-in exports. A host applies a
 * plug-in's look on loading and must bring back the earlier sheet on unloading.
 */
#include "app/reader/StylePluginHost.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <memory>

#include "TestSupport.h"
#include "core/base/Paths.h"

class StylePluginHostTest : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    home = std::make_unique<TempHome>();
    folder = QString::fromStdString(StyleFolder());
    QVERIFY(QFile::copy(QStringLiteral(PELINOR_BIN_DIR "/data/style/Glazeui.so"), folder + "Glazeui.so"));
    WriteAll(StyleFolder() + "Broken.so", "this is not a library");
    // A real library without the two exports.
    QVERIFY(QFile::copy(QStringLiteral("/usr/lib/x86_64-linux-gnu/libz.so.1"), folder + "NoExports.so") ||
            QFile::copy(QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1"), folder + "NoExports.so"));
    // The sheet outlives the hosts' tests, so each test starts from an empty one.
    qApp->setStyleSheet(QString());
  }
  void cleanup() { home.reset(); }

  void listsOnlyLibrariesWithAName() {
    QList<StylePluginEntry> list = TStylePluginHost::ListPlugins(folder);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].name, QString("Glazeui"));
    QCOMPARE(list[0].path, folder + "Glazeui.so");
    // Unreadable, unsuitable and absent files all give an empty name instead of an error.
    QCOMPARE(TStylePluginHost::GetPluginStyleName(folder + "Broken.so"), QString());
    QCOMPARE(TStylePluginHost::GetPluginStyleName(folder + "NoExports.so"), QString());
    QCOMPARE(TStylePluginHost::GetPluginStyleName(folder + "Missing.so"), QString());
  }

  void glazeuiRestylesAndGivesTheLookBack() {
    // A sheet set beforehand must come back after unloading, not just an empty one.
    qApp->setStyleSheet("QWidget { color: red; }");
    TStylePluginHost host;
    QVERIFY(host.LoadStylePlugin(folder + "Glazeui.so"));
    QVERIFY(host.Loaded());
    QVERIFY(qApp->styleSheet().contains("QToolBar"));
    host.UnloadStylePlugin();
    QVERIFY(!host.Loaded());
    QCOMPARE(qApp->styleSheet(), QString("QWidget { color: red; }"));
    // Loading it again works (the library was really unloaded and loaded).
    QVERIFY(host.LoadStylePlugin(folder + "Glazeui.so"));
    QVERIFY(qApp->styleSheet().contains("QToolBar"));
  }

  void listingWhileLoadedKeepsThePluginLoaded() {
    TStylePluginHost host;
    QVERIFY(host.LoadStylePlugin(folder + "Glazeui.so"));
    // Reading the name opens the library a second time; closing that handle must not take the
    // loaded plug-in away.
    QCOMPARE(TStylePluginHost::ListPlugins(folder).size(), 1);
    QCOMPARE(TStylePluginHost::GetPluginStyleName(folder + "Glazeui.so"), QString("Glazeui"));
    host.UnloadStylePlugin();
    QCOMPARE(qApp->styleSheet(), QString());
  }

  void badFilesLeaveTheNormalLook() {
    TStylePluginHost host;
    QVERIFY(!host.LoadStylePlugin(folder + "Broken.so"));
    QVERIFY(!host.Loaded());
    QVERIFY(!host.LoadStylePlugin(folder + "Missing.so"));
    // A library without StyleClassUI is loaded but never called.
    QVERIFY(host.LoadStylePlugin(folder + "NoExports.so"));
    QCOMPARE(qApp->styleSheet(), QString());
    // Replacing it by Glazeui and the normal look again.
    QVERIFY(host.LoadStylePlugin(folder + "Glazeui.so"));
    QVERIFY(!qApp->styleSheet().isEmpty());
    host.UnloadStylePlugin();
    QCOMPARE(qApp->styleSheet(), QString());
  }

 private:
  std::unique_ptr<TempHome> home;
  QString folder;
};

QTEST_MAIN(StylePluginHostTest)
#include "StylePluginHost_test.moc"
