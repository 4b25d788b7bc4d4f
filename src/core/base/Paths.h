// Where the program's files live. Every folder value ends in '/'; other paths are
// a folder plus a relative name.
#pragma once

#include <string>

// Resolves AppFolder (the folder that holds data/): $PELINOR_HOME when set;
// otherwise executableDir when it holds a writable data/ (portable use, the
// build tree); otherwise $XDG_DATA_HOME/pelinor/, filled on first start from the
// installed data (executableDir/../share/pelinor/data). Called once at start;
// tests call it again after changing PELINOR_HOME.
void InitAppFolder(const std::string& executableDir);

// The folder of the running executable (where libnubra.so and pelinor-handoff lie).
const std::string& ProgramFolder();
const std::string& AppFolder();
std::string DataFolder();  // AppFolder + "data/"
std::string ViewStylesFolder();
std::string StyleFolder();
std::string LanguageFolder();
std::string ExtendedFolder();
std::string FeedsFolder();

inline constexpr const char* NewsBinExt = ".bin";
inline constexpr const char* WatchExt = ".wah";

// Fixed files under AppFolder.
std::string ConfigFilePath();    // data/config.xml
std::string ChannelsFilePath();  // data/channels.opml
std::string MsgFilePath();       // data/msg.dat
std::string VersionTmpPath();    // data/version.tmp
std::string HandoffFilePath();   // data/~tmp.tmp
std::string CacheFeedPath();     // data/feeds/cache.xml

// $XDG_CACHE_HOME/pelinor/ (default ~/.cache/pelinor/): the user's own folder
// for temporary and icon files.
std::string CacheFolder();
// CacheFolder(), created with mode 0700 when missing. When it cannot be used
// (not a folder of the user's own), a new folder of this process alone in the
// system temporary folder; "" when not even that can be made. Never a shared
// folder: files there may have fixed names.
std::string GetTempFolder();
// GetTempFolder() + "Icon/", made private the same way; GetTempFolder() when it
// cannot be.
std::string GetIconFolder();

// $HOME/ (/tmp/ when unset); $XDG_CONFIG_HOME/ (default ~/.config/) and
// $XDG_DATA_HOME/ (default ~/.local/share/), each ending in '/'.
std::string HomeFolder();
std::string UserConfigHome();
std::string UserDataHome();
// $XDG_CONFIG_HOME/Torvane/ (default ~/.config/Torvane/), created when missing.
std::string ConfigFolder();
// $XDG_STATE_HOME/pelinor/pelinor.log (default ~/.local/state/pelinor/); the
// folder is not created here.
std::string LogFilePath();
// The INI files that stand for the two registry keys holding "InstallPath":
// the program's own key and the key the companion library reads.
std::string ProgramKeyFile();
std::string LibraryKeyFile();
// Writes InstallPath = AppFolder under both keys.
void RecordInstallPath();
// Reads InstallPath from the library's key; empty when not recorded.
std::string ReadInstallPath();

// Writes a minimal INI file with one [General] section (QSettings reads it).
bool WriteIniValue(const std::string& file, const std::string& key, const std::string& value);
std::string ReadIniValue(const std::string& file, const std::string& key);

// Sets AppFolder directly (the companion library uses the recorded install path).
void SetAppFolder(const std::string& folder);
// Ensures a trailing '/'.
std::string WithSlash(const std::string& folder);
