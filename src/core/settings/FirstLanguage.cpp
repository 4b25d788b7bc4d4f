/*
 * Picks the Chinese or the English language file from a locale name, used as long as the
 * LanguagePath setting is empty.
 */
#include "core/settings/FirstLanguage.h"

#include "core/base/Paths.h"
#include "core/settings/SettingsKeys.h"

std::string LanguageFileForLocale(const std::string& locale) {
  // A longer name needs a separator third, so "zh" and "ZH-tw" count as Chinese but "zha" does
  // not; testing the size first keeps locale[2] within the text.
  const bool chinese = locale.size() >= 2 && (locale[0] == 'z' || locale[0] == 'Z') &&
                       (locale[1] == 'h' || locale[1] == 'H') &&
                       (locale.size() == 2 || locale[2] == '_' || locale[2] == '-' || locale[2] == '.');
  return LanguageFolder() + (chinese ? DefaultLanguageName : EnglishLanguageName);
}

std::string StartLanguageFile(const std::string& locale) {
  return SettingOr(Key::LanguagePath).empty() ? LanguageFileForLocale(locale) : CurrentLanguageFile();
}

bool ChooseFirstStartLanguage(const std::string& locale) {
  if (!SettingOr(Key::LanguagePath).empty()) return false;
  return StoreSetting(Key::LanguagePath, LanguageFileForLocale(locale)).ok();
}
