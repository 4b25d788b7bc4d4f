/*
 * Works out through dladdr where the library lies, then sets the data folder and looks up program
 * files from that place.
 */
#include "NubraPaths.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"

void InitNubraPaths() {
  std::string module = NubraModuleFile();
  // Keeps the trailing slash: "/opt/app/libnubra.so" gives "/opt/app/". Without a slash, npos + 1
  // wraps to 0 and the folder is empty.
  std::string folder = module.substr(0, module.rfind('/') + 1);
  std::string installed = ReadInstallPath();
  if (!installed.empty()) {
    // Keeps ProgramFolder() pointing at the library's own folder.
    InitAppFolder(folder);
    SetAppFolder(installed);
    return;
  }
  InitAppFolder(folder);
}

std::string NubraModuleFile() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&NubraModuleFile), &info) && info.dli_fname) {
    std::error_code ec;
    // Resolving symbolic links gives the real folder; if that fails, the loader's path is used as
    // it is.
    std::filesystem::path p = std::filesystem::canonical(info.dli_fname, ec);
    return ec ? std::string(info.dli_fname) : p.string();
  }
  return {};
}

std::string FindProgramBesideLibrary(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(NubraModuleFile()).parent_path();
  // Build tree and portable installs: side by side. Installed: <prefix>/lib[/<arch>]/pelinor/.
  for (fs::path candidate :
       {folder / name, folder / ".." / ".." / "bin" / name, folder / ".." / ".." / ".." / "bin" / name}) {
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
      return fs::weakly_canonical(candidate, ec).string();
  }
  return {};
}
