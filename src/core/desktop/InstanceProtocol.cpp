#include "core/desktop/InstanceProtocol.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "core/base/Paths.h"
#include "core/base/PrivateFiles.h"

std::string InstanceFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder =
      (runtime && *runtime) ? WithSlash(runtime) + "pelinor/" : "/tmp/pelinor-" + std::to_string(::getuid()) + "/";
  // Made when missing; an existing one is never changed (see InstanceFolderUsable).
  if (::mkdir(folder.c_str(), 0700) == 0) ::chmod(folder.c_str(), 0700);
  return folder;
}

bool InstanceFolderUsable(std::string* problem) { return IsPrivateFolder(InstanceFolder(), problem); }

std::string InstanceSocketPath() {
  std::string folder = InstanceFolder();
  size_t h = std::hash<std::string>{}(AppFolder());
  char buf[32];
  snprintf(buf, sizeof buf, "%08zx", h & 0xffffffffu);
  return folder + "pelinor-" + buf + ".sock";
}

std::string DataLockPath() { return DataFolder() + ".pelinor.lock"; }
std::string DataSocketNotePath() { return DataFolder() + ".pelinor.socket"; }
