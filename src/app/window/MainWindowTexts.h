// The table of the main window's texts: which language entry gives the caption
// and hint of which controls, with the defaults used when the file lacks it.
#pragma once

#include <string>
#include <vector>

// Receivers that are not controls.
inline constexpr const char* ApplicationTitleReceiver = "@ApplicationTitle";
inline constexpr const char* WindowCaptionReceiver = "@WindowCaption";
inline constexpr const char* TrayHintReceiver = "@TrayHint";

struct WindowTextRow {
  const char* section;
  const char* key;
  const char* caption;                 // default caption
  const char* hint;                    // default hint
  std::vector<const char*> receivers;  // control design names (or the receivers above)
  bool captionOnly;
};

// The 56 rows, in the order they are applied.
const std::vector<WindowTextRow>& MainWindowTextRows();
// Texts of the window beyond that table (status panel, menu bar), applied first.
const std::vector<WindowTextRow>& MoreWindowTextRows();

struct WindowText {
  const WindowTextRow* row;
  std::string caption;
  std::string hint;
};

// Every row of both tables with the texts of languageFile (the defaults where
// the file has no entry, or when neither it nor the default file it falls back
// to can be used).
std::vector<WindowText> LookupMainWindowTexts(const std::string& languageFile);
