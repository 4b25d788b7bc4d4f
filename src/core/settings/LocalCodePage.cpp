/*
 * Conversions between UTF-8 and the code page in the LocalCodePage setting, which is read again on
 * each call; text that does not convert comes back unchanged.
 */
#include "core/settings/LocalCodePage.h"

#include "core/base/Encoding.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"

std::string LocalCodePage() { return SettingOr(Key::LocalCodePage); }

std::string Utf8ToLocalCodePage(const std::string& text) {
  std::string out;
  if (!FromUtf8Plain(text, LocalCodePage(), out)) return text;
  return out;
}

std::string LocalCodePageToUtf8(const std::string& text) {
  std::string out;
  if (!ToUtf8(text, LocalCodePage(), out)) return text;
  return out;
}
