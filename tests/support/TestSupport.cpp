#include "TestSupport.h"

#include "FileIo.h"
#include "Paths.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

TempHome::TempHome() {
  // The system temporary folder as it was before any TempHome pointed TMPDIR
  // into itself (a later TempHome must not look for it in a removed home).
  static const fs::path systemTemp = fs::temp_directory_path();
  std::string tmpl = (systemTemp / "pelinor-test-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl + "/";
  for (const char* sub : {"data/feeds", "data/Extended", "data/style", "data/ViewStyles", "data/Language", "tmp",
                          "config", "share"})
    fs::create_directories(path_ + sub);
  std::error_code ec;
  fs::copy(std::string(PELINOR_SOURCE_DIR) + "/data/Language", path_ + "data/Language",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  ::setenv("PELINOR_HOME", path_.c_str(), 1);
  ::setenv("TMPDIR", (path_ + "tmp").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (path_ + "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (path_ + "share").c_str(), 1);
  InitAppFolder(PELINOR_BIN_DIR);
}

TempHome::~TempHome() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string FixturePath(const std::string& name) { return std::string(PELINOR_FIXTURES) + "/" + name; }

std::string CorpusFolder() {
  std::string c = PELINOR_CORPUS;
  return FolderExists(c) ? WithSlash(c) : std::string();
}

std::string ReadAll(const std::string& path) {
  std::string b;
  if (!ReadFileBytes(path, b)) throw std::runtime_error("cannot read " + path);
  return b;
}

void WriteAll(const std::string& path, const std::string& bytes) {
  if (!WriteFileAtomic(path, bytes)) throw std::runtime_error("cannot write " + path);
}
