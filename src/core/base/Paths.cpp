#include "core/base/Paths.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "core/base/FileIo.h"
#include "core/base/PrivateFiles.h"
#include "core/base/Utils.h"

namespace fs = std::filesystem;

namespace {
std::string g_appFolder;
std::string g_programFolder;
std::mutex g_pathMutex;

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

std::string HomeFolder() { return WithSlash(EnvOr("HOME", "/tmp")); }

bool WritableFolder(const std::string& path) { return FolderExists(path) && ::access(path.c_str(), W_OK) == 0; }

void CopyMissing(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  for (const auto& entry : fs::recursive_directory_iterator(from, ec)) {
    fs::path target = to / fs::relative(entry.path(), from, ec);
    if (entry.is_directory()) {
      fs::create_directories(target, ec);
    } else if (!fs::exists(target)) {
      fs::copy_file(entry.path(), target, ec);
    }
  }
}
}  // namespace

std::string WithSlash(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + "/";
}

void SetAppFolder(const std::string& folder) {
  std::lock_guard lock(g_pathMutex);
  g_appFolder = WithSlash(folder);
}

void InitAppFolder(const std::string& executableDir) {
  std::string exe = WithSlash(executableDir);
  {
    std::lock_guard lock(g_pathMutex);
    g_programFolder = exe;
  }
  if (const char* home = std::getenv("PELINOR_HOME"); home && *home) {
    MakeFolders(std::string(home) + "/data");
    SetAppFolder(home);
    return;
  }
  if (WritableFolder(exe + "data")) {
    SetAppFolder(exe);
    return;
  }
  std::string user = WithSlash(EnvOr("XDG_DATA_HOME", HomeFolder() + ".local/share")) + "pelinor/";
  fs::path installed = fs::path(exe) / ".." / "share" / "pelinor" / "data";
  std::error_code ec;
  if (fs::is_directory(installed, ec)) CopyMissing(installed, fs::path(user) / "data");
  MakeFolders(user + "data");
  SetAppFolder(user);
}

const std::string& ProgramFolder() { return g_programFolder; }
const std::string& AppFolder() { return g_appFolder; }
std::string DataFolder() { return AppFolder() + "data/"; }
std::string ViewStylesFolder() { return AppFolder() + "data/ViewStyles/"; }
std::string StyleFolder() { return AppFolder() + "data/style/"; }
std::string LanguageFolder() { return AppFolder() + "data/Language/"; }
std::string ExtendedFolder() { return AppFolder() + "data/Extended/"; }
std::string FeedsFolder() { return AppFolder() + "data/feeds/"; }

std::string ConfigFilePath() { return AppFolder() + "data/config.xml"; }
std::string ChannelsFilePath() { return AppFolder() + "data/channels.opml"; }
std::string MsgFilePath() { return AppFolder() + "data/msg.dat"; }
std::string VersionTmpPath() { return AppFolder() + "data/version.tmp"; }
std::string HandoffFilePath() { return AppFolder() + "data/~tmp.tmp"; }
std::string CacheFeedPath() { return AppFolder() + "data/feeds/cache.xml"; }

namespace {
std::string SystemTempFolder() { return WithSlash(EnvOr("TMPDIR", "/tmp")); }

// A folder of this process alone in the system temporary folder (a new unique
// name, mode 0700), made once when the cache folder cannot be used.
std::string ProcessTempFolder() {
  static std::mutex m;
  static std::string folder;
  std::lock_guard lock(m);
  if (!folder.empty() && IsPrivateFolder(folder)) return folder;
  std::string tmpl = SystemTempFolder() + "pelinor-XXXXXX";
  if (::mkdtemp(tmpl.data())) {
    folder = WithSlash(tmpl);
    return folder;
  }
  folder.clear();
  return {};
}
}  // namespace

std::string CacheFolder() {
  // Only an absolute $XDG_CACHE_HOME counts.
  std::string base = EnvOr("XDG_CACHE_HOME", "");
  if (base.empty() || base[0] != '/') base = HomeFolder() + ".cache";
  return WithSlash(base) + "pelinor/";
}

namespace {
// A folder found private once is checked again with one look (it may have
// been removed or replaced since), not made again.
std::string CheckedPrivate(const std::string& folder, std::string& last) {
  static std::mutex m;
  std::lock_guard lock(m);
  if (!last.empty() && last == folder && IsPrivateFolder(folder)) return folder;
  last.clear();
  if (!EnsurePrivateFolder(folder)) return {};
  last = folder;
  return folder;
}
}  // namespace

std::string GetTempFolder() {
  static std::string last;
  std::string folder = CheckedPrivate(CacheFolder(), last);
  return folder.empty() ? ProcessTempFolder() : folder;
}

std::string GetIconFolder() {
  static std::string last;
  std::string temp = GetTempFolder();
  if (temp.empty()) return temp;
  std::string folder = CheckedPrivate(temp + "Icon/", last);
  return folder.empty() ? temp : folder;
}

std::string LogFilePath() {
  return WithSlash(EnvOr("XDG_STATE_HOME", HomeFolder() + ".local/state")) + "pelinor/pelinor.log";
}

std::string ConfigFolder() {
  std::string folder = WithSlash(EnvOr("XDG_CONFIG_HOME", HomeFolder() + ".config")) + "Torvane/";
  MakeFolders(folder);
  return folder;
}

std::string ProgramKeyFile() { return ConfigFolder() + "Pelinor.conf"; }
std::string LibraryKeyFile() { return ConfigFolder() + "Torvane studio/Pelinor.conf"; }

namespace {
std::string IniQuote(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
}  // namespace

bool WriteIniValue(const std::string& file, const std::string& key, const std::string& value) {
  MakeFolders(fs::path(file).parent_path().string());
  // Keep other keys of the file.
  std::string old, out = "[General]\n";
  if (ReadFileBytes(file, old)) {
    for (const std::string& line : SplitLines(old)) {
      if (line.empty() || line[0] == '[') continue;
      if (line.compare(0, key.size() + 1, key + "=") == 0) continue;
      out += line + "\n";
    }
  }
  out += key + "=" + IniQuote(value) + "\n";
  return WriteFileAtomic(file, out);
}

std::string ReadIniValue(const std::string& file, const std::string& key) {
  std::string text;
  if (!ReadFileBytes(file, text)) return {};
  for (const std::string& line : SplitLines(text)) {
    if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::string v = line.substr(key.size() + 1);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
      std::string out;
      for (size_t i = 1; i + 1 < v.size(); ++i) {
        if (v[i] == '\\' && i + 2 < v.size()) ++i;
        out += v[i];
      }
      return out;
    }
    return v;
  }
  return {};
}

void RecordInstallPath() {
  WriteIniValue(ProgramKeyFile(), "InstallPath", AppFolder());
  WriteIniValue(LibraryKeyFile(), "InstallPath", AppFolder());
}

std::string ReadInstallPath() { return ReadIniValue(LibraryKeyFile(), "InstallPath"); }
