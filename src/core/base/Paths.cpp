#include "core/base/Paths.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "core/base/FileIo.h"
#include "core/base/InstallFolders.h"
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

bool WritableFolder(const std::string& path) { return FolderExists(path) && ::access(path.c_str(), W_OK) == 0; }

// A digest of a file's bytes (FNV-1a, 64 bits) that tells whether a copy
// still holds what was shipped; "" when the file cannot be read.
std::string Digest(const fs::path& file) {
  std::string bytes;
  if (!ReadFileBytes(file.string(), bytes)) return {};
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  // Room for 16 hex digits and the terminator. These digests are kept in .shipped and compared on
  // later starts, so a change to the computation makes noted copies look edited and stops their
  // upgrades.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// Fills the user's data folder from the installed one. A file missing there
// is copied; a copy the user has not changed since (its digest is the one
// noted when it was copied) is replaced by a newer installed one, so that an
// upgrade's language files, styles and help arrive; a file the user or the
// program changed is kept. The digests are noted in to/.shipped.
void SyncShipped(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  const fs::path notes = to / ".shipped";
  std::map<std::string, std::string> noted;
  std::string text;
  if (ReadFileBytes(notes.string(), text)) {
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(pos, end - pos);
      pos = end + 1;
      size_t tab = line.find('\t');
      // Each line is digest, tab, name. The split is at the first tab, which a hex digest cannot
      // hold, and a line without a tab is ignored.
      if (tab != std::string::npos) noted[line.substr(tab + 1)] = line.substr(0, tab);
    }
  }
  bool changed = false;
  for (const auto& entry : fs::recursive_directory_iterator(from, ec)) {
    const fs::path relative = fs::relative(entry.path(), from, ec);
    const fs::path target = to / relative;
    if (entry.is_directory()) {
      fs::create_directories(target, ec);
      continue;
    }
    const std::string name = relative.generic_string();
    const std::string shipped = Digest(entry.path());
    if (shipped.empty()) continue;
    if (!fs::exists(target)) {
      if (!fs::copy_file(entry.path(), target, ec)) continue;
    } else {
      const std::string current = Digest(target);
      // With A noted and B shipped, a copy that is still A is replaced and B is noted; a copy that
      // reads C is kept and the note stays A, so it goes on counting as changed.
      auto note = noted.find(name);
      // Unchanged since it was copied (or, without a note, the same as shipped).
      const bool untouched = note != noted.end() ? current == note->second : current == shipped;
      if (!untouched) continue;
      if (current != shipped && !fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, ec))
        continue;
    }
    // A name without a note yields an empty string here, which never equals a digest, so new files
    // are noted as well.
    if (noted[name] != shipped) {
      noted[name] = shipped;
      changed = true;
    }
  }
  if (!changed) return;
  std::string out;
  for (const auto& [name, digest] : noted) out += digest + "\t" + name + "\n";
  WriteFileAtomic(notes.string(), out);
}
}  // namespace

std::string WithSlash(const std::string& folder) {
  // An empty value stays empty, so that a missing folder does not turn into the root folder.
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + "/";
}

std::string HomeFolder() { return WithSlash(EnvOr("HOME", "/tmp")); }
std::string UserConfigHome() { return WithSlash(EnvOr("XDG_CONFIG_HOME", HomeFolder() + ".config")); }
std::string UserDataHome() { return WithSlash(EnvOr("XDG_DATA_HOME", HomeFolder() + ".local/share")); }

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
  // An installed program's shipped data/ fills the folder it uses.
  const fs::path installed = fs::path(exe) / ".." / "share" / "pelinor" / "data";
  std::error_code ec;
  const bool isInstalled = fs::is_directory(installed, ec);
  if (const char* home = std::getenv("PELINOR_HOME"); home && *home) {
    if (isInstalled) SyncShipped(installed, fs::path(home) / "data");
    MakeFolders(std::string(home) + "/data");
    SetAppFolder(home);
    return;
  }
  if (WritableFolder(exe + "data")) {
    SetAppFolder(exe);
    return;
  }
  std::string user = UserDataHome() + "pelinor/";
  if (isInstalled) SyncShipped(installed, fs::path(user) / "data");
  MakeFolders(user + "data");
  SetAppFolder(user);
}

const std::string& ProgramFolder() { return g_programFolder; }
const std::string& AppFolder() { return g_appFolder; }
std::string DataFolder() { return AppFolder() + "data/"; }
std::string ViewStylesFolder() { return AppFolder() + "data/ViewStyles/"; }
std::string StyleFolder() { return AppFolder() + "data/style/"; }

std::string InstalledPluginFolder() {
  // <prefix>/bin/pelinor beside <prefix>/lib[/<arch>]/pelinor/style/.
  const fs::path lib = fs::path(ProgramFolder()) / ".." / "lib";
  std::error_code ec;
  if (fs::is_directory(lib / "pelinor" / "style", ec))
    return WithSlash((lib / "pelinor" / "style").lexically_normal().string());
  // Looks one level down for an architecture folder. The order of the entries is unspecified, so
  // with several matches it is open which one wins. The lexical clean-up turns
  // /usr/bin/../lib/x/pelinor/style into /usr/lib/x/pelinor/style without consulting the disk.
  for (const auto& arch : fs::directory_iterator(lib, ec)) {
    const fs::path folder = arch.path() / "pelinor" / "style";
    if (fs::is_directory(folder, ec)) return WithSlash(folder.lexically_normal().string());
  }
  return {};
}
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
  // mkdtemp replaces the six X characters in tmpl itself, so tmpl then holds the real name.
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
  // The comparison with folder matters when the environment changes between calls: the remembered
  // name then no longer applies. Each caller passes its own static last, guarded by the mutex
  // shared here.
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
  // Built on whatever GetTempFolder returned, so the icon folder moves along when the fallback is
  // in use.
  std::string folder = CheckedPrivate(temp + "Icon/", last);
  return folder.empty() ? temp : folder;
}

std::string LogFilePath() {
  return WithSlash(EnvOr("XDG_STATE_HOME", HomeFolder() + ".local/state")) + "pelinor/pelinor.log";
}

std::string ConfigFolder() {
  std::string folder = UserConfigHome() + "Torvane/";
  MakeFolders(folder);
  return folder;
}

std::string ProgramKeyFile() { return ConfigFolder() + "Pelinor.conf"; }
std::string LibraryKeyFile() { return ConfigFolder() + "Torvane studio/Pelinor.conf"; }

namespace {
std::string IniQuote(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    // The value a"b is stored as "a\"b"; ReadIniValue undoes this.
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
      // Section headers and blank lines are dropped, so the keys that remain end up under the one
      // [General] header written above, and the new value goes last.
      if (line.empty() || line[0] == '[') continue;
      // The '=' is part of the match, so writing Install leaves InstallPath alone.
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
        // The bound i + 2 keeps the closing quote from being taken as an escaped character. For
        // "a\"b" (six characters) the backslash at 2 is skipped, the quote at 3 is kept, and the
        // result is a"b.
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
