// The window as a desktop program: a menu bar that reaches every command of
// the tool bars and context menus with the usual shortcuts, controls that take
// the keyboard focus and carry accessible names, texts that all follow the
// language file, and colours that follow a dark desktop.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QWidgetAction>
#include <memory>

#include "AppTestSupport.h"
#include "ResultCheck.h"
#include "app/platform/NubraLibrary.h"
#include "app/reader/ExploreFram.h"
#include "app/reader/StylePluginHost.h"
#include "app/window/CommandBars.h"
#include "app/window/MainForm.h"
#include "app/window/PageControl.h"
#include "app/window/ProgramWiring.h"
#include "app/window/TabArea.h"
#include "core/settings/FirstLanguage.h"
#include "core/settings/Settings.h"
#include "nubra/PaletteColours.h"

using namespace apptest;

namespace {
// Every action a menu shows, through its sub-menus.
void Collect(QMenu* menu, QSet<QAction*>& out) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || out.contains(a)) continue;
    out.insert(a);
    if (a->menu()) Collect(a->menu(), out);
  }
}

bool HasCjk(const QString& text) {
  static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{303F}\\x{4E00}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
  return text.contains(cjk);
}

// How far apart two colours are in lightness (0..255).
int Contrast(const QColor& a, const QColor& b) { return std::abs(a.lightness() - b.lightness()); }
}  // namespace

class MainFormMenuBarTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;

  std::unique_ptr<TVuvEzedMainForm> NewForm() {
    auto form = std::make_unique<TVuvEzedMainForm>();
    form->FormCreate();
    WireProgramDialogs(form.get());
    form->show();
    return form;
  }

 private slots:
  void init() {
    home_ = std::make_unique<TempHome>();
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home_->path() + "nolib")});
    WriteChannels(Channel("BBC", "http://127.0.0.1:1/bbc.xml"));
  }
  void cleanup() { home_.reset(); }

  void menuBarReachesEveryCommand() {
    auto form = NewForm();
    QMenuBar* bar = form->Bars().MenuBar();
    QVERIFY(bar);
    QStringList titles;
    QSet<QAction*> reachable;
    for (QAction* m : bar->actions()) {
      titles << m->menu()->objectName();
      Collect(m->menu(), reachable);
    }
    QCOMPARE(titles, QStringList({"FileBarMenu", "EditBarMenu", "ViewBarMenu", "ChannelBarMenu", "ItemBarMenu",
                                  "ToolsBarMenu", "HelpBarMenu"}));
    QSet<QString> reachableNames;
    for (QAction* a : reachable) reachableNames.insert(a->objectName());
    // The tool bar's twin of a menu command is reached through that command.
    const QHash<QString, QString> twins = {{"NewChannelToolBtn", "NewChannelMenu"},
                                           {"NewChannelBirBtn", "NewChannelDirMenu"},
                                           {"ReNameChannelBtn", "ReNameChannelMenu"},
                                           {"DelChannelBtn", "DelChannelMenu"},
                                           {"UpdateSelChannelBtn", "UpdateSelChannelMenu"},
                                           {"UpdateSelTypeAllChannelBtn", "UpdateSelTypeAllChannelMenu"},
                                           {"UpdateAllChannelBtn", "UpdateAllChannelMenu"},
                                           {"StopFreshThreadBtn", "StopFreshThreadMenu"},
                                           {"CloseBtn", "ExitMenu"},
                                           {"UpdateAllMenu", "UpdateAllChannelMenu"},
                                           {"RestoreMenu", "MinimizeMenu"}};
    QSet<QAction*> commands;
    for (const char* name : {"ToolsToolBar", "ExploreToolBar"})
      for (QAction* a : form->findChild<QToolBar*>(name)->actions())
        if (!a->isSeparator() && !qobject_cast<QWidgetAction*>(a)) commands.insert(a);
    for (const char* name : {"TreePopupMenu", "ChannelPopupMenu", "ExtendedPopupMenu", "TrayIconPopupMenu",
                             "PlugInPopupMenu", "HtmlStylePopupMenu"})
      Collect(form->findChild<QMenu*>(name), commands);
    QStringList missing;
    for (QAction* a : commands) {
      // A sub-menu is reached through its commands, which are checked themselves.
      if (a->objectName().isEmpty() || reachable.contains(a) || (a->menu() && a->menu()->actions().size())) continue;
      if (reachableNames.contains(twins.value(a->objectName()))) continue;
      missing << a->objectName();
    }
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(' ')));
  }

  void standardShortcuts() {
    auto form = NewForm();
    const struct {
      const char* action;
      QKeySequence keys;
    } cases[] = {
        {"UpdateAllChannelMenu", QKeySequence(Qt::Key_F5)},
        {"ExitMenu", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"HelpBtn", QKeySequence(Qt::Key_F1)},
        {"FilterBtn", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"NewChannelMenu", QKeySequence(Qt::CTRL | Qt::Key_N)},
    };
    for (const auto& c : cases) {
      QAction* a = form->findChild<QAction*>(c.action);
      QVERIFY2(a, c.action);
      QVERIFY2(a->shortcuts().contains(c.keys), c.action);
      // It works from the window, not only while a menu is open.
      QVERIFY2(form->actions().contains(a), c.action);
    }
    // No key is given to two commands of the window.
    QHash<QKeySequence, QString> owners;
    for (QAction* a : form->findChildren<QAction*>()) {
      if (a->shortcutContext() == Qt::WidgetShortcut || a->shortcutContext() == Qt::WidgetWithChildrenShortcut)
        continue;
      for (const QKeySequence& k : a->shortcuts()) {
        QVERIFY2(!owners.contains(k) || owners[k] == a->objectName(),
                 qPrintable(k.toString() + ": " + owners[k] + " and " + a->objectName()));
        owners[k] = a->objectName();
      }
    }
  }

  // Every visible control can take the focus from the keyboard and has a
  // name a screen reader can say; in English the names are English.
  void controlsTakeFocusAndHaveNames() {
    Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + EnglishLanguageName));
    auto form = NewForm();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QStringList unreachable, unnamed;
    for (QWidget* w : form->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(form.get())) continue;
      // Column headers are driven from their view, as elsewhere on the desktop.
      if (qobject_cast<QHeaderView*>(w)) continue;
      const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                           qobject_cast<QComboBox*>(w) ||
                           (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget()));
      if (!control) continue;
      const QString id = QString("%1(%2)").arg(w->metaObject()->className(), w->objectName());
      if (!(w->focusPolicy() & Qt::TabFocus)) unreachable << id;
      if (w->accessibleName().isEmpty() || HasCjk(w->accessibleName())) unnamed << id + "=" + w->accessibleName();
    }
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(' ')));
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(' ')));
  }

  // With the English language file no text of the window is Chinese: labels,
  // buttons, menus and their commands, the trees' roots, the status bar.
  void englishWindowHasNoChineseText() {
    Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + EnglishLanguageName));
    auto form = NewForm();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QStringList chinese;
    auto check = [&](const QString& where, const QString& text) {
      if (HasCjk(text)) chinese << where + ": " + text;
    };
    check("window", form->windowTitle());
    for (QLabel* l : form->findChildren<QLabel*>())
      if (l->isVisibleTo(form.get())) check(l->objectName(), l->text());
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>())
      if (b->isVisibleTo(form.get())) check(b->objectName(), b->text() + " " + b->toolTip());
    QSet<QAction*> actions;
    for (QAction* m : form->Bars().MenuBar()->actions()) {
      check(m->menu()->objectName(), m->text());
      Collect(m->menu(), actions);
    }
    for (QAction* a : actions)
      if (a->isVisible()) check(a->objectName(), a->text());
    for (QTreeView* tree : form->findChildren<QTreeView*>()) {
      QAbstractItemModel* model = tree->model();
      if (!model) continue;
      for (int r = 0; r < model->rowCount(); ++r) check(tree->objectName(), model->index(r, 0).data().toString());
    }
    for (QLabel* l : form->statusBar()->findChildren<QLabel*>()) check(l->objectName(), l->text());
    QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join('\n')));
  }

  // Under a dark desktop the default skin, the panel headers and the item
  // page are dark with light text; under a light one the other way round.
  void coloursFollowTheDesktop() {
    const QString plugin = QStringLiteral(PELINOR_BIN_DIR "/data/style/Glazeui.so");
    QVERIFY(QFile::exists(plugin));
    const QPalette original = QApplication::palette();
    const QPalette dark = apptest::DarkPalette(original);
    for (bool darkDesktop : {true, false}) {
      QApplication::setPalette(darkDesktop ? dark : original);
      QCOMPARE(IsDarkPalette(QApplication::palette()), darkDesktop);
      TStylePluginHost host;
      QVERIFY(host.LoadStylePlugin(plugin));
      auto form = NewForm();
      QVERIFY(QTest::qWaitForWindowExposed(form.get()));
      // What the user reads: text against the background it is drawn on.
      auto* tree = form->findChild<QTreeView*>("TreeView1");
      QPalette tp = tree->palette();
      QVERIFY2(Contrast(tp.color(QPalette::Text), tp.color(QPalette::Base)) > 100, darkDesktop ? "dark" : "light");
      QCOMPARE(tp.color(QPalette::Base).lightness() < 128, darkDesktop);
      // Every caption is light on a dark desktop and dark on a light one.
      for (QLabel* l : form->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(form.get()) || l->text().isEmpty()) continue;
        QVERIFY2((l->palette().color(QPalette::WindowText).lightness() > 128) == darkDesktop,
                 qPrintable(l->objectName() + " " + l->palette().color(QPalette::WindowText).name()));
      }
      form->RequestClose();
      form.reset();
      host.UnloadStylePlugin();
    }
    QApplication::setPalette(original);
  }

  // F1 opens the shipped help page of the interface's language in the reader.
  void helpIsTheShippedPage() {
    for (const char* language : {EnglishLanguageName, DefaultLanguageName}) {
      Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + language));
      auto form = NewForm();
      const QString page = form->HelpPagePath();
      QVERIFY2(QFile::exists(page), qPrintable(page));
      QVERIFY(page.endsWith(*language == 'E' ? "help-en.html" : "help-zh.html"));
      const int tabs = form->Tabs().Readers().size();
      form->findChild<QAction*>("HelpBtn")->trigger();
      QCOMPARE(form->Tabs().Readers().size(), tabs + 1);
      TExploreFrame* reader = form->Tabs().Readers().last();
      QTRY_VERIFY_WITH_TIMEOUT(reader->CurrentUrl.endsWith(QFileInfo(page).fileName()), 20000);
      // Its tab is named after the command, in the interface's language.
      TPageControl* pages = form->Tabs().ReaderPages();
      QCOMPARE(pages->currentWidget(), reader);
      QCOMPARE(pages->tabText(pages->currentIndex()), QString(*language == 'E' ? "Help" : "帮助"));
      form->RequestClose();
    }
  }
};

PELINOR_APP_TEST_MAIN(MainFormMenuBarTest)
#include "MainFormMenuBar_test.moc"
