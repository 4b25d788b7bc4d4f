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

// ($TMPDIR or /tmp)/Torvane_RSS/, created when missing; the system temporary
// folder itself when it cannot be created.
std::string GetTempFolder();
// GetTempFolder() + "Icon/", created when missing; GetTempFolder() when it cannot be.
std::string GetIconFolder();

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
