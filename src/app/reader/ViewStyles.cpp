/*
 * Fills the two style menus of the main window and applies, stores and restores what the user
 * picks in them. The constructor looks up menus and actions by object name, so the window must
 * have built them first; a missing one is skipped. The menus are filled when they are about to
 * show. Picking an interface entry loads its library through host_ and saves the path; picking a
 * view entry saves its name and calls viewStyleChanged. FaceStylePath decides which interface
 * entry starts out checked.
 */
#include "app/reader/ViewStyles.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSet>
#include <QToolButton>
#include <QWidget>

#include "core/base/InstallFolders.h"
#include "core/base/Paths.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"

namespace {

QString Text(const SettingKey& key) { return QString::fromStdString(Setting(key)); }

void Store(const SettingKey& key, const QString& value) {
  // A broken settings file is reported where it is read; the choice still applies now.
  (void)StoreSetting(key, value.toStdString());
}

}  // namespace

TViewStyles::TViewStyles(QWidget* window, ReaderWindowLinks links)
    : QObject(window),
      window_(window),
      links_(std::move(links)),
      pluginGroup_(new QActionGroup(this)),
      viewGroup_(new QActionGroup(this)) {
  // Checking one action of an exclusive group unchecks the others, so the normal style and the
  // plug-ins need to share one group.
  pluginGroup_->setExclusive(true);
  viewGroup_->setExclusive(true);
  if (QMenu* m = Menu("PlugInPopupMenu")) connect(m, &QMenu::aboutToShow, this, &TViewStyles::PlugInPopupMenuPopup);
  if (QMenu* m = Menu("HtmlStylePopupMenu"))
    connect(m, &QMenu::aboutToShow, this, &TViewStyles::HtmlStylePopupMenuPopup);
  if (QAction* normal = Action("NomalStyleMenu")) {
    normal->setCheckable(true);
    pluginGroup_->addAction(normal);
    connect(normal, &QAction::triggered, this, &TViewStyles::NormalStyleActionExecute);
  }
  if (QAction* a = Action("StyleManagerMenu"))
    connect(a, &QAction::triggered, this, &TViewStyles::StyleManagerMenuClick);
  if (QAction* a = Action("DownLoadNewStyleMenu"))
    connect(a, &QAction::triggered, this, &TViewStyles::DownLoadNewStyleMenuClick);
  // A click on StyleBtn or ChangesBtn opens its drop-down, like a click on its arrow.
  for (auto [button, menu] :
       {std::pair{"StyleBtn", "HtmlStylePopupMenu"}, std::pair{"ChangesBtn", "PlugInPopupMenu"}}) {
    QAction* a = Action(button);
    QMenu* m = Menu(menu);
    if (!a || !m) continue;
    for (QToolButton* b : window_->findChildren<QToolButton*>()) {
      // The buttons are found by the action they show, not by name. A menu a button already has is
      // kept.
      if (b->defaultAction() != a) continue;
      if (!b->menu()) b->setMenu(m);
      b->setPopupMode(QToolButton::InstantPopup);
    }
  }
}

TViewStyles::~TViewStyles() { host_.UnloadStylePlugin(); }

QMenu* TViewStyles::Menu(const char* name) const { return window_->findChild<QMenu*>(QLatin1String(name)); }

// More than one action can carry the same name. One without a sub-menu is preferred, since that is
// the one a click triggers; the last line falls back to whatever has the name.
QAction* TViewStyles::Action(const char* name) const {
  for (QAction* a : window_->findChildren<QAction*>(QLatin1String(name)))
    if (!a->menu()) return a;
  return window_->findChild<QAction*>(QLatin1String(name));
}

// --- interface plug-ins ------------------------------------------------------

void TViewStyles::LoadFaceStyle() {
  // Empty and "N" differ: empty means nothing was chosen and leads to the default skin, "N" is
  // what NormalStyleActionExecute stores for no plug-in.
  FaceStylePath = Text(Key::FaceStyle);
  if (FaceStylePath.isEmpty()) {
    // The default skin: the installed one, built with the Qt it runs on (a
    // copy left in the user's folder by an older version may not be);
    // without an install the one in the data folder.
    const QString installed = QString::fromStdString(InstalledPluginFolder());
    // Folder and file name are joined without a separator, so the folder string has to end with a
    // slash.
    FaceStylePath =
        (installed.isEmpty() ? QString::fromStdString(StyleFolder()) : installed) + QStringLiteral("Glazeui.so");
  }
  if (FaceStylePath != QLatin1String("N")) LoadStylePlugin(FaceStylePath);
}

void TViewStyles::LoadStylePlugin(const QString& path) { host_.LoadStylePlugin(path); }

void TViewStyles::UnloadStylePlugin() { host_.UnloadStylePlugin(); }

void TViewStyles::FillStylePluginMenu() {
  QMenu* menu = Menu("InterfaceStyleMenu");
  if (!menu) return;
  QList<QAction*> fixed = menu->actions();
  // New entries go above the last two fixed ones: with three fixed actions the anchor is the one
  // at index 1. With fewer than two the anchor is null and insertAction appends.
  QAction* before = fixed.size() >= 2 ? fixed.at(fixed.size() - 2) : nullptr;
  // The installed plug-ins, then the user's own; of a name in both the
  // installed one (a copy an older version left may not fit this Qt).
  QList<StylePluginEntry> plugins;
  if (const std::string installed = InstalledPluginFolder(); !installed.empty())
    plugins = TStylePluginHost::ListPlugins(QString::fromStdString(installed));
  QSet<QString> names;
  // Duplicates are told by file name alone, whatever the display name, and case counts.
  for (const StylePluginEntry& p : plugins) names.insert(QFileInfo(p.path).fileName());
  for (const StylePluginEntry& p : TStylePluginHost::ListPlugins(QString::fromStdString(StyleFolder())))
    if (!names.contains(QFileInfo(p.path).fileName())) plugins << p;
  for (const StylePluginEntry& p : plugins) {
    auto* entry = new QAction(p.name, menu);
    entry->setObjectName(QStringLiteral("StylePlugin_") + QFileInfo(p.path).completeBaseName());
    entry->setToolTip(p.path);
    entry->setStatusTip(p.path);
    entry->setData(p.path);
    entry->setCheckable(true);
    // The entry joins the group before it is checked, so that checking it unchecks the others.
    pluginGroup_->addAction(entry);
    entry->setChecked(p.path.compare(FaceStylePath, Qt::CaseInsensitive) == 0);
    // The lambda captures the entry itself, as one slot serves all plug-ins; the path travels in
    // the entry's data.
    connect(entry, &QAction::triggered, this, [this, entry] { SelectFaceStyle(entry); });
    menu->insertAction(before, entry);
  }
  // Both values mean no plug-in: "N" as read from the settings at start, empty after
  // NormalStyleActionExecute.
  if (QAction* normal = Action("NomalStyleMenu"))
    if (FaceStylePath == QLatin1String("N") || FaceStylePath.isEmpty()) normal->setChecked(true);
}

void TViewStyles::PlugInPopupMenuPopup() {
  // A second fill would insert the same entries again. Libraries added to the folders later do not
  // show up by reopening the menu.
  if (pluginMenuFilled_) return;
  pluginMenuFilled_ = true;
  FillStylePluginMenu();
  if (fillLanguageMenu) fillLanguageMenu();
}

void TViewStyles::SelectFaceStyle(QAction* entry) {
  // A click has checked the entry already; this covers a direct call.
  entry->setChecked(true);
  FaceStylePath = entry->data().toString();
  LoadStylePlugin(FaceStylePath);
  Store(Key::FaceStyle, FaceStylePath);
}

void TViewStyles::NormalStyleActionExecute() {
  UnloadStylePlugin();
  FaceStylePath.clear();
  if (QAction* normal = Action("NomalStyleMenu")) normal->setChecked(true);
  // An empty value here would bring the default skin back at the next start.
  Store(Key::FaceStyle, QStringLiteral("N"));
}

// --- view styles -------------------------------------------------------------

void TViewStyles::FillViewStyleMenu() {
  QMenu* menu = Menu("HtmlStylePopupMenu");
  if (!menu) return;
  QString last = Text(Key::LastStyle);
  if (last.isEmpty()) last = QStringLiteral("default");
  QList<QAction*> fixed = menu->actions();
  // The styles go above the last three fixed actions. With exactly three the anchor is index 0, so
  // they head the menu.
  QAction* before = fixed.size() >= 3 ? fixed.at(fixed.size() - 3) : nullptr;
  QDir dir(QString::fromStdString(ViewStylesFolder()));
  for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.html")}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
    // Takes off the five characters of ".html": "default.html" gives "default".
    QString name = f.fileName().chopped(5);
    if (name.isEmpty()) continue;
    auto* entry = new QAction(name, menu);
    entry->setObjectName(QStringLiteral("ViewStyle_") + name);
    entry->setToolTip(name);
    entry->setData(name);
    entry->setCheckable(true);
    viewGroup_->addAction(entry);
    // If the stored style has no file, no entry ends up checked and CurrentViewStyle goes on using
    // the setting.
    entry->setChecked(name.compare(last, Qt::CaseInsensitive) == 0);
    connect(entry, &QAction::triggered, this, [this, entry] { SelectViewStyle(entry); });
    menu->insertAction(before, entry);
  }
}

void TViewStyles::HtmlStylePopupMenuPopup() {
  QMenu* menu = Menu("HtmlStylePopupMenu");
  // Up to three actions means only the fixed ones are there. If no template was found the count
  // stays the same, and the folder is read again at the next opening.
  if (menu && menu->actions().size() <= 3) FillViewStyleMenu();
}

void TViewStyles::SelectViewStyle(QAction* entry) {
  entry->setChecked(true);
  Store(Key::LastStyle, entry->text());
  // The items on show take the new style at once.
  if (viewStyleChanged) viewStyleChanged();
}

QString TViewStyles::CurrentViewStyle() const {
  // Before the menu is first filled the group is empty, so the answer comes from the setting.
  for (QAction* a : viewGroup_->actions())
    if (a->isChecked()) return a->data().toString();
  QString last = Text(Key::LastStyle);
  return last.isEmpty() ? QStringLiteral("default") : last;
}

void TViewStyles::StyleManagerMenuClick() { ReaderDesktopOpen(QString::fromStdString(ViewStylesFolder())); }

void TViewStyles::DownLoadNewStyleMenuClick() {
  QString site = Text(Key::StyleDownloadSite);
  if (site.isEmpty()) site = Text(Key::MakerHomePage);
  if (site.isEmpty()) return;  // no maker's site configured
  while (site.endsWith('/')) site.chop(1);
  // Trailing slashes are gone by now, so the joined address has just one before rss.
  ReaderDesktopOpen(site + QStringLiteral("/rss/"));
}
