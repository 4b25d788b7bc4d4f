/*
 * Puts the texts of a language file on the window's controls and lets the user switch between the
 * language files found in the language folder. The text table pairs each caption and hint with
 * receiver names, which are looked up as object names under the window and then written according
 * to the kind of object found. Each menu entry carries its file name, from which the switch builds
 * the full path. That path must reach the window before the texts are applied again, because
 * applying them asks the window for the file in use.
 */
#include "app/reader/LanguageMenu.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QWidget>

#include "app/platform/QtTranslations.h"
#include "app/reader/ExploreFram.h"
#include "app/window/MainWindowTexts.h"
#include "core/base/Paths.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"

namespace {

// Menus, labels and buttons are widgets too, so the plain widget case comes last; tried earlier,
// it would set their window title instead of the visible text. With captionOnly an existing hint
// stays as it was, and an object of some other kind is left alone.
void ApplyTo(QObject* o, const QString& caption, const QString& hint, bool captionOnly) {
  if (auto* a = qobject_cast<QAction*>(o)) {
    a->setText(caption);
    if (!captionOnly) {
      a->setToolTip(hint);
      a->setStatusTip(hint);
    }
  } else if (auto* m = qobject_cast<QMenu*>(o)) {
    m->setTitle(caption);
    if (!captionOnly) m->setToolTip(hint);
  } else if (auto* l = qobject_cast<QLabel*>(o)) {
    l->setText(caption);
    if (!captionOnly) l->setToolTip(hint);
  } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
    auto* tb = qobject_cast<QToolButton*>(b);
    if (tb && tb->defaultAction()) return;  // the button shows its action's texts
    b->setText(caption);
    if (!captionOnly) b->setToolTip(hint);
  } else if (auto* w = qobject_cast<QWidget*>(o)) {
    w->setWindowTitle(caption);
    if (!captionOnly) w->setToolTip(hint);
  }
}

}  // namespace

TLanguageMenu::TLanguageMenu(QWidget* window, ReaderWindowLinks links)
    : QObject(window), window_(window), links_(std::move(links)), group_(new QActionGroup(this)) {
  group_->setExclusive(true);
}

void TLanguageMenu::ApplyTextsTo(QWidget* window, const std::string& languageFile) {
  for (const WindowText& t : LookupMainWindowTexts(languageFile)) {
    QString caption = QString::fromStdString(t.caption);
    QString hint = QString::fromStdString(t.hint);
    for (const char* receiver : t.row->receivers) {
      QString name = QString::fromLatin1(receiver);
      if (name == QLatin1String(ApplicationTitleReceiver)) {
        qApp->setProperty("Title", caption);
        continue;
      }
      if (name == QLatin1String(WindowCaptionReceiver)) {
        window->setWindowTitle(caption);
        continue;
      }
      if (name == QLatin1String(TrayHintReceiver)) {
        // A tray icon has no caption to show, so the row's caption becomes its tooltip and the
        // hint is not used.
        for (QSystemTrayIcon* tray : window->findChildren<QSystemTrayIcon*>()) tray->setToolTip(caption);
        continue;
      }
      // A panel header shows its caption on a label of its own (the panel
      // itself has no text to show).
      QList<QObject*> targets = window->findChildren<QObject*>(name + QStringLiteral("Caption"));
      // The search goes through all levels below the window and returns every match, so controls
      // sharing a name all get the text, and a name without a match is passed over.
      if (targets.isEmpty()) targets = window->findChildren<QObject*>(name);
      for (QObject* o : targets) ApplyTo(o, caption, hint, t.row->captionOnly);
    }
  }
}

void TLanguageMenu::ApplyLanguageTexts() {
  ApplyTextsTo(window_, links_.languageFile ? links_.languageFile() : std::string());
}

void TLanguageMenu::FillLanguageMenu() {
  if (filled_) return;
  // Set before the menu is looked up, so a second call neither doubles the entries nor searches
  // again.
  filled_ = true;
  QMenu* menu = window_->findChild<QMenu*>(QStringLiteral("LanguageMenu"));
  if (!menu) return;
  QString folder = QString::fromStdString(LanguageFolder());
  QString current = links_.languageFile ? QString::fromStdString(links_.languageFile()) : QString();
  for (const QFileInfo& f :
       QDir(folder).entryInfoList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
    // Cuts off the extension: "English.lng" gives "English". A file called just ".lng" would leave
    // no caption and is skipped.
    QString caption = f.fileName().chopped(4);
    if (caption.isEmpty()) continue;
    auto* entry = new QAction(caption, menu);
    entry->setObjectName(QStringLiteral("Language_") + caption);
    entry->setToolTip(f.fileName());
    entry->setData(f.fileName());
    entry->setCheckable(true);
    group_->addAction(entry);
    // The folder and name are joined just as in SelectLanguage, so a path chosen there is
    // recognised here. Setting the check mark does not emit triggered, so filling the menu
    // switches no language.
    entry->setChecked((folder + f.fileName()).compare(current, Qt::CaseInsensitive) == 0);
    connect(entry, &QAction::triggered, this, [this, entry] { SelectLanguage(entry); });
    menu->addAction(entry);
  }
}

void TLanguageMenu::SelectLanguage(QAction* entry) {
  // Needed when the call does not come from a click; the exclusive group then unchecks the
  // previous entry.
  entry->setChecked(true);
  std::string file = LanguageFolder() + entry->data().toString().toStdString();
  if (links_.setLanguageFile) links_.setLanguageFile(file);
  // The switch applies for this run even when the settings file cannot keep it
  // (the file's trouble is told where it is read).
  (void)StoreSetting(Key::LanguagePath, file);
  ApplyQtTranslations(file);
  ApplyLanguageTexts();
  if (links_.languageChanged) links_.languageChanged(file);
  // Each reader keeps its own copy of the path, so those already open have to be told.
  if (links_.readers)
    for (TExploreFrame* r : links_.readers()) r->LanguagePath = QString::fromStdString(file);
}
