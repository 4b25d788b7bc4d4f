/*
 * Gives tests a throwaway home folder and a chosen locale by changing environment variables, and
 * adds helpers that locate, read and write files. The variables belong to the whole process, so
 * code running in it and child programs started later see them. File helpers that cannot do their
 * work throw, while the lookups return an empty result.
 */
#include "TestSupport.h"

#include <dirent.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"

namespace fs = std::filesystem;

namespace {
// The system temporary folder as it was when the tests started: each TempHome
// points TMPDIR into itself, so later ones must not ask the environment.
const std::string& BaseTempFolder() {
  // Evaluated once, on the first call, which the first TempHome makes before it changes TMPDIR.
  static const std::string base = [] {
    const char* t = std::getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp");
  }();
  return base;
}
}  // namespace

TempHome::TempHome() {
  // mkdtemp overwrites the six X's in place, so tmpl holds the real folder name afterwards.
  std::string tmpl = BaseTempFolder() + "/pelinor-test-XXXXXX";
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl + "/";
  for (const char* sub :
       {"data/feeds", "data/Extended", "data/style", "data/ViewStyles", "data/Language", "tmp", "config", "share"})
    fs::create_directories(path_ + sub);
  // Errors of the copy land in ec and are not looked at, whereas a failure to create the folders
  // above throws.
  std::error_code ec;
  fs::copy(std::string(PELINOR_SOURCE_DIR) + "/data/Language", path_ + "data/Language",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  ::setenv("PELINOR_HOME", path_.c_str(), 1);
  ::setenv("TMPDIR", (path_ + "tmp").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (path_ + "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (path_ + "share").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (path_ + "state").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (path_ + "cache").c_str(), 1);
  // Runs after the variables are set, so that it can see the new home.
  InitAppFolder(PELINOR_BIN_DIR);
}

TempHome::~TempHome() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

namespace {
void Restore(const char* name, bool set, const std::string& value) {
  if (set)
    ::setenv(name, value.c_str(), 1);
  else
    ::unsetenv(name);
}
}  // namespace

DesktopLocale::DesktopLocale(const std::string& locale) {
  const char* language = std::getenv("LANGUAGE");
  const char* lang = std::getenv("LANG");
  // The value is copied because the setenv calls below may invalidate getenv's pointer; set keeps
  // an unset variable distinct from an empty one.
  language_ = {language != nullptr, language ? language : ""};
  lang_ = {lang != nullptr, lang ? lang : ""};
  ::setenv("LANGUAGE", locale.c_str(), 1);
  ::setenv("LANG", locale.c_str(), 1);
}

DesktopLocale::~DesktopLocale() {
  Restore("LANGUAGE", language_.set, language_.value);
  Restore("LANG", lang_.set, lang_.value);
}

std::string FixturePath(const std::string& name) { return std::string(PELINOR_FIXTURES) + "/" + name; }

std::string CorpusFolder() {
  std::string c = PELINOR_CORPUS;
  return FolderExists(c) ? WithSlash(c) : std::string();
}

std::vector<std::string> KeptCopies(const std::string& path) {
  // For "/a/b.xml" the folder is "/a/" and the prefix "b.xml.broken-". Without a slash the folder
  // is empty, opendir fails and the list stays empty.
  std::string folder = path.substr(0, path.rfind('/') + 1), prefix = path.substr(folder.size()) + ".broken-";
  std::vector<std::string> out;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name).rfind(prefix, 0) == 0) out.push_back(folder + e->d_name);
    ::closedir(d);
  }
  // Names come in readdir's order, which is not sorted.
  return out;
}

std::string ReadAll(const std::string& path) {
  std::string b;
  if (!ReadFileBytes(path, b)) throw std::runtime_error("cannot read " + path);
  return b;
}

void WriteAll(const std::string& path, const std::string& bytes) {
  if (!WriteFileAtomic(path, bytes)) throw std::runtime_error("cannot write " + path);
}
