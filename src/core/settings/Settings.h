// The settings store: data/config.xml, sections of keys whose text is the value.
// No cache: every read parses the file, every write loads, changes and saves it.
#pragma once

#include <string>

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
// first. Throws XmlFileError when the file cannot be read or written.
void WriteSetting(const std::string& section, const std::string& key, const std::string& value);

// ReadSetting, with fallback when the value is empty.
std::string ReadSettingOr(const std::string& section, const std::string& key, const std::string& fallback);
// A whole-number setting; fallback when empty or not a number.
int ReadSettingInt(const std::string& section, const std::string& key, int fallback);

// Settings beyond the classic table, with their defaults: read through
// ReadSettingOr(MainSetting, key, default).
inline constexpr const char* ConnectivityTestHostKey = "ConnectivityTestHost";  // default "": the feed's own host
inline constexpr const char* MaxFeedBytesKey = "MaxFeedBytes";                  // default 33554432
inline constexpr const char* LocalCodePageKey = "LocalCodePage";                // default "GBK"
inline constexpr const char* HistoryReadDaysKey =
    "HistoryReadDays";                                      // default 30: days a read item stays after it left its feed
inline constexpr const char* DateFormatKey = "DateFormat";  // default "yyyy-MM-dd HH:mm": dates shown, local time
inline constexpr const char* HistoryReadMaxKey = "HistoryReadMax";  // default 1000: read items kept so per channel

// The protection of ProxyPsw: libsodium secret-box with a per-user key file
// (mode 0600) in ConfigFolder(); text form "enc1:" + base64(nonce + box).
std::string ProtectSecret(const std::string& plain);
// Decrypts a protected value; a value that is not one (or does not decrypt) is
// returned unchanged.
std::string UnprotectSecret(const std::string& stored);
