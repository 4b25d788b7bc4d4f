// A private PELINOR_HOME for a fuzz target, made once per process.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"

inline const std::string& FuzzHome() {
  static const std::string home = [] {
    std::string folder = "/tmp/pelinor-fuzz-" + std::to_string(::getpid()) + "/";
    for (const char* sub : {"data/feeds", "data/Extended", "data/Language", "tmp"}) MakeFolders(folder + sub);
    // The shipped language files, as an installed program has them.
    std::error_code ec;
    std::filesystem::copy(std::string(PELINOR_SOURCE_DIR) + "/data/Language", folder + "data/Language",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ec);
    // Gone when the fuzzer ends normally (a crash leaves it for a look).
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all("/tmp/pelinor-fuzz-" + std::to_string(::getpid()), ignored);
    });
    ::setenv("PELINOR_HOME", folder.c_str(), 1);
    ::setenv("TMPDIR", (folder + "tmp").c_str(), 1);
    InitAppFolder(folder);
    return folder;
  }();
  return home;
}
