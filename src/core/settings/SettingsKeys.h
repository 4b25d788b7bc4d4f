// Every key of data/config.xml, in one place: its section, its type and the
// value an empty or missing entry stands for. The program reads and writes
// settings through these keys; the string-keyed functions of Settings.h are
// the file's own access underneath (the file format does not change).
#pragma once

#include <string>

#include "core/base/Result.h"
#include "core/settings/Settings.h"

enum class SettingType {
  Text,
  YesNo,   // "Y" or "N"
  Number,  // a whole number
};

struct SettingKey {
  const char* section;
  const char* name;
  SettingType type;
  // What an empty entry reads as through SettingOr and SettingNumber.
  const char* fallback;
};

// The fallback of a Number key as a number (0 when it has none), for
// defaults the program needs at compile time. Fallbacks of Number keys are
// plain decimal digits.
constexpr int FallbackNumber(const SettingKey& key) {
  int n = 0;
  for (const char* c = key.fallback; *c; ++c) n = n * 10 + (*c - '0');
  return n;
}

namespace Key {
constexpr SettingKey Main(const char* name, SettingType type, const char* fallback = "") {
  return {MainSetting, name, type, fallback};
}
constexpr SettingKey List(const char* name, SettingType type, const char* fallback = "") {
  return {ChannelListItemSetting, name, type, fallback};
}
using enum SettingType;

// Window placement.
inline constexpr SettingKey Left = Main("Left", Number, "20");
inline constexpr SettingKey Top = Main("Top", Number, "20");
inline constexpr SettingKey Width = Main("Width", Number, "1100");
inline constexpr SettingKey Height = Main("Height", Number, "750");
inline constexpr SettingKey Status = Main("Status", YesNo, "N");  // "Y": maximised
// Pane sizes in pixels ("": the layout's own).
inline constexpr SettingKey TreeWidth = Main("TreeWidth", Number);
inline constexpr SettingKey ListHeight = Main("ListHeight", Number);
inline constexpr SettingKey ExtendedHeight = Main("ExtendedHeight", Number);
// Start-up, pages and looks.
inline constexpr SettingKey LanguagePath = Main("LanguagePath", Text);  // "": the standard language file
inline constexpr SettingKey FaceStyle = Main("FaceStyle", Text);
inline constexpr SettingKey StarPage = Main("StarPage", Text);
inline constexpr SettingKey MakerHomePage = Main("MakerHomePage", Text);
inline constexpr SettingKey MakerSiteAddress = Main("MakerSiteAddress", Text, "https://www.torvane.example/");
inline constexpr SettingKey MakerMailAddress = Main("MakerMailAddress", Text, "support@torvane.example");
inline constexpr SettingKey MakerWebSite = Main("MakerWebSite", Text, "https://pelinor.example.org/");
inline constexpr SettingKey HelpServer = Main("HelpServer", Text);  // "": MakerHomePage
inline constexpr SettingKey UpdateServer = Main("UpdateServer", Text);
inline constexpr SettingKey AutoCheckNewVersion = Main("AutoCheckNewVersion", YesNo, "N");
inline constexpr SettingKey ShowTrayType = Main("ShowTrayType", Number, "1");  // 1 minimised, 2 always, 3 never
inline constexpr SettingKey ShowInfoType = Main("ShowInfoType", Text);         // "DIRECT" or "NODIRECT"
inline constexpr SettingKey MsgColorType = Main("MsgColorType", Number);
inline constexpr SettingKey ChannelViewTitleLength = Main("ChannelViewTitleLength", Number, "10");
inline constexpr SettingKey ShowNewExpOnFront = Main("ShowNewExpOnFront", YesNo, "N");
inline constexpr SettingKey DropNeedShift = Main("DropNeedShift", YesNo, "N");
inline constexpr SettingKey LastStyle = Main("LastStyle", Text);
inline constexpr SettingKey StyleDownloadSite = Main("StyleDownloadSite", Text);  // "": MakerHomePage
// Updates.
inline constexpr SettingKey ThreadCount = Main("ThreadCount", Number, "2");
inline constexpr SettingKey GetNewWhileNoneFile = Main("GetNewWhileNoneFile", YesNo, "N");
inline constexpr SettingKey AutoUpdateAtStart = Main("AutoUpdateAtStart", YesNo, "N");
inline constexpr SettingKey AutoUpdateChannel = Main("AutoUpdateChannel", YesNo, "N");
inline constexpr SettingKey ChangeAllUpdateTime = Main("ChangeAllUpdateTime", YesNo, "N");
inline constexpr SettingKey AllUpdateTime = Main("AllUpdateTime", Number);
inline constexpr SettingKey MaxFeedBytes = Main("MaxFeedBytes", Number, "33554432");
inline constexpr SettingKey ConnectivityTestHost = Main("ConnectivityTestHost", Text);  // "": the feed's own host
// History: days and count of read items kept after they left their feed.
inline constexpr SettingKey HistoryReadDays = Main("HistoryReadDays", Number, "30");
inline constexpr SettingKey HistoryReadMax = Main("HistoryReadMax", Number, "1000");
// Dates shown, in local time (Qt date-format text).
inline constexpr SettingKey DateFormat = Main("DateFormat", Text, "yyyy-MM-dd HH:mm");
// The proxy (ProxyPsw is kept encrypted in the file).
inline constexpr SettingKey UseProxy = Main("UseProxy", YesNo, "N");
inline constexpr SettingKey ProxySvr = Main("ProxySvr", Text);
inline constexpr SettingKey ProxyPort = Main("ProxyPort", Number, "8080");
inline constexpr SettingKey ProxyUser = Main("ProxyUser", Text);
inline constexpr SettingKey ProxyPsw = Main("ProxyPsw", Text);
// The legacy code page of search terms.
inline constexpr SettingKey LocalCodePage = Main("LocalCodePage", Text, "GBK");
// Item lists.
inline constexpr SettingKey ListFontName = List("ListFontName", Text);
inline constexpr SettingKey ListFontUnreadColor = List("ListFontUnreadColor", Number);
inline constexpr SettingKey ListFontReadColor = List("ListFontReadColor", Number);
inline constexpr SettingKey ShowHideItem = List("ShowHideItem", YesNo, "Y");
}  // namespace Key

// The host of a web search engine: key "SearchHost" + the engine's code letter,
// one per engine, each with the engine's own host as its default.
std::string SearchHostSetting(char engineCode, const std::string& defaultHost);

// The stored value; "" when the entry is missing or empty. Never throws: a
// settings file that cannot be used reads as the template (see ReadSetting).
std::string Setting(const SettingKey& key);
// The stored value, or the key's fallback when it is empty.
std::string SettingOr(const SettingKey& key);
// The stored whole number, or the key's fallback (0 when it has none) when
// the entry is empty or not a number.
int SettingNumber(const SettingKey& key);
// The entry is "Y" (exactly, as the options dialog writes it).
bool SettingIsYes(const SettingKey& key);
// Writes the value; when the file cannot be read or written the result says why.
Result<> StoreSetting(const SettingKey& key, const std::string& value);
