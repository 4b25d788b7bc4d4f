/*
 * Typed access to the settings: section, name and fallback come from a SettingKey and go to the
 * string-keyed functions of Settings.h.
 */
#include "core/settings/SettingsKeys.h"

#include <charconv>

std::string SearchHostSetting(char engineCode, const std::string& defaultHost) {
  return ReadSettingOr(MainSetting, std::string("SearchHost") + engineCode, defaultHost);
}

std::string Setting(const SettingKey& key) { return ReadSetting(key.section, key.name); }

std::string SettingOr(const SettingKey& key) { return ReadSettingOr(key.section, key.name, key.fallback); }

int SettingNumber(const SettingKey& key) {
  // The fallback is parsed as strictly as a stored value: "8080" gives 8080, while "" or digits
  // followed by other characters give 0.
  std::string fallback = key.fallback;
  int number = 0;
  auto [p, ec] = std::from_chars(fallback.data(), fallback.data() + fallback.size(), number);
  if (ec != std::errc() || p != fallback.data() + fallback.size()) number = 0;
  return ReadSettingInt(key.section, key.name, number);
}

bool SettingIsYes(const SettingKey& key) { return Setting(key) == "Y"; }

Result<> StoreSetting(const SettingKey& key, const std::string& value) {
  return StoreSettingValue(key.section, key.name, value);
}
