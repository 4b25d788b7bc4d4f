/*
 * Keeps at most one Qt translator on the application, matched to the current language file.
 * ApplyQtTranslations drops the old translator, then loads the one for the locale that
 * QtLocaleForLanguageFile names, if there is one.
 */
#include "app/platform/QtTranslations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "core/settings/Language.h"

namespace {
std::unique_ptr<QTranslator>& Installed() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}
}  // namespace

QString QtLocaleForLanguageFile(const std::string& languageFile) {
  const QString name = QFileInfo(QString::fromStdString(languageFile)).fileName();
  // Only the file name counts, in any folder and in any case.
  if (name.compare(QString::fromLatin1(DefaultLanguageName), Qt::CaseInsensitive) == 0) return "zh_CN";
  return {};
}

bool ApplyQtTranslations(const std::string& languageFile) {
  if (Installed()) {
    // Taken off the application before it is destroyed, so that no text lookup reaches a deleted
    // translator.
    QCoreApplication::removeTranslator(Installed().get());
    Installed().reset();
  }
  const QString locale = QtLocaleForLanguageFile(languageFile);
  if (locale.isEmpty()) return true;
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // qt_<locale> gathers every Qt module's catalogue; qtbase_ alone where it is missing.
  if (!translator->load("qt_" + locale, folder) && !translator->load("qtbase_" + locale, folder)) return false;
  QCoreApplication::installTranslator(translator.get());
  Installed() = std::move(translator);
  return true;
}
