#include "core/desktop/InstanceProtocol.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "core/base/Paths.h"

std::string InstanceSocketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder =
      (runtime && *runtime) ? WithSlash(runtime) + "pelinor/" : "/tmp/pelinor-" + std::to_string(::getuid()) + "/";
  ::mkdir(folder.c_str(), 0700);
  ::chmod(folder.c_str(), 0700);
  size_t h = std::hash<std::string>{}(AppFolder());
  char buf[32];
  snprintf(buf, sizeof buf, "%08zx", h & 0xffffffffu);
  return folder + "pelinor-" + buf + ".sock";
}
