// The language of a first start: the one of the desktop's locale.
#pragma once

#include <string>

#include "core/settings/Language.h"

inline constexpr const char* EnglishLanguageName = "English.lng";

// The language file for a locale or language name ("zh_CN.UTF-8", "zh-Hant-TW",
// "en-US", "C"): the Chinese file for Chinese, English for every other.
std::string LanguageFileForLocale(const std::string& locale);

// The language file of what a start says before the window chose one (errors of
// the start, the command line's help): the user's choice, or on a first start
// the file for locale.
std::string StartLanguageFile(const std::string& locale);

// A first start (setting LanguagePath empty) records the file for locale as the
// user's language; a choice already made stays. True when it chose now. A
// settings file that cannot be written leaves the choice to the next start.
bool ChooseFirstStartLanguage(const std::string& locale);
