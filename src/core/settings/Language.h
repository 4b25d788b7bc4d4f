// Interface texts from the current language file (data/Language/*.lng).
#pragma once

#include <string>

inline constexpr const char* DefaultLanguageName = "Chinese (Simplified).lng";

// Overwrites hint and caption with the texts of section/key in filePath when the
// key is found, and leaves both unchanged otherwise. A missing Caption or Hint
// gives "" for it. When filePath does not exist the default language file is
// read instead. A file that does not load is set aside (BrokenFile.h) and the
// default file read instead; when no file can be used both texts stay. Parsed files
// are kept while unchanged on disk, so a changed file is seen at the next lookup.
void LookupText(const std::string& filePath, const std::string& section, const std::string& key, std::string& hint,
                std::string& caption);

// The current language file: setting LanguagePath, or the default file when that
// is empty or names a file that does not exist.
std::string CurrentLanguageFile();

struct TextPair {
  std::string caption;
  std::string hint;
};
// LookupText on the current language file with the given defaults.
TextPair LookupTexts(const std::string& section, const std::string& key, const std::string& defaultCaption,
                     const std::string& defaultHint = {});
// Just the caption (a message text or a control caption).
std::string Tr(const std::string& section, const std::string& key, const std::string& defaultCaption);
// The caption of section/key in filePath; defaultCaption when it is not there
// or filePath is "" (the built-in texts).
std::string CaptionIn(const std::string& filePath, const std::string& section, const std::string& key,
                      const std::string& defaultCaption);
