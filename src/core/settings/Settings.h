// The settings store: data/config.xml, sections of keys whose text is the value.
// No cache: every read parses the file, every write loads, changes and saves it.
// This is the file's own, string-keyed access; the program goes through the
// typed keys of SettingsKeys.h.
#pragma once

#include <string>

#include "core/base/Result.h"

inline constexpr const char* MainSetting = "MainSetting";
inline constexpr const char* ChannelListItemSetting = "ChannelListItemSetting";

// The file written, byte for byte, when data/config.xml is missing.
extern const char* const ConfigTemplate;

// The value, or "" when the file, section or key is missing or the key is empty.
// A file that is not well-formed is set aside (BrokenFile.h) and replaced by the
// template; one that cannot be read reads as the template. Never throws for the
// file's content. ProxyPsw is decrypted; a value that does not decrypt is
// returned as it stands.
std::string ReadSetting(const std::string& section, const std::string& key);

// Sets the value, creating the key element when missing; a missing section
// changes nothing (the file is saved again as it was). ProxyPsw is encrypted.
// A file that is not well-formed is set aside and the template takes its place
// first. When the file cannot be read or written the result says why
// ("path: reason") and the file is untouched.
Result<> StoreSettingValue(const std::string& section, const std::string& key, const std::string& value);

// ReadSetting, with fallback when the value is empty.
std::string ReadSettingOr(const std::string& section, const std::string& key, const std::string& fallback);
// A whole-number setting; fallback when empty or not a number.
int ReadSettingInt(const std::string& section, const std::string& key, int fallback);

// Every key with its type and default: SettingsKeys.h. (These names stay for
// the tests that write the file directly.)
inline constexpr const char* ConnectivityTestHostKey = "ConnectivityTestHost";
inline constexpr const char* MaxFeedBytesKey = "MaxFeedBytes";
inline constexpr const char* HistoryReadDaysKey = "HistoryReadDays";
inline constexpr const char* HistoryReadMaxKey = "HistoryReadMax";
inline constexpr const char* DateFormatKey = "DateFormat";

// The protection of ProxyPsw: libsodium secret-box with a per-user key file
// (mode 0600) in ConfigFolder(); text form "enc1:" + base64(nonce + box).
std::string ProtectSecret(const std::string& plain);
// Decrypts a protected value; a value that is not one (or does not decrypt) is
// returned unchanged.
std::string UnprotectSecret(const std::string& stored);
