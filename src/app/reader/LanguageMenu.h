// The language menu of the main window and the texts the window applies from
// the language file in use.
#pragma once

#include <QObject>
#include <string>

#include "app/reader/ReaderWindowLinks.h"

class QAction;
class QActionGroup;
class QWidget;

class TLanguageMenu : public QObject {
  Q_OBJECT
 public:
  TLanguageMenu(QWidget* window, ReaderWindowLinks links);

  // Applies the whole text table with the window's language file.
  void ApplyLanguageTexts();
  // Entries for the *.lng files of the language folder (once per run).
  void FillLanguageMenu();
  // The language switch.
  void SelectLanguage(QAction* entry);

  // Applies the table with languageFile to the controls under window (by their
  // design names) and to the application, tray icon and window caption.
  static void ApplyTextsTo(QWidget* window, const std::string& languageFile);

 private:
  QWidget* window_;
  ReaderWindowLinks links_;
  QActionGroup* group_;
  bool filled_ = false;
};
