// Qt's own texts (file dialogs, Yes/No/OK buttons, context menus of text
// fields) in the language of the program's language file.
#pragma once

#include <QString>
#include <string>

// The locale whose Qt translations go with a language file: Chinese for the
// Chinese file, otherwise none ("": Qt's texts are English already).
QString QtLocaleForLanguageFile(const std::string& languageFile);

// Installs Qt's translations for languageFile on the application, replacing
// those installed before. False when the language needs some and none were
// found (Qt then stays in English).
bool ApplyQtTranslations(const std::string& languageFile);
