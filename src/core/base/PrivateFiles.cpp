/*
 * Makes and checks folders that only the current user can enter, and creates new files under
 * unique names. Both folder functions strip trailing slashes and look with lstat, so that a link
 * itself is judged and not its target. EnsurePrivateFolder creates or narrows the folder and then
 * leaves the verdict to IsPrivateFolder, so one rule decides in both. CreateUniqueFile checks only
 * that its folder name is not empty.
 */
#include "core/base/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
std::string Describe(const std::string& path, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return path + " is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
  if (st.st_uid != ::geteuid()) return path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return path + " may be used by other users (mode " + mode + ")";
}

// With a trailing slash lstat would follow a link to its target, so the slash must go before the
// checks. A lone "/" stays.
std::string WithoutSlash(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// Works upward to the nearest existing ancestor and creates folders on the way back: for /a/b/c
// with only /a present it makes /a/b and leaves c to the caller.
bool MakeParents(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return true;
  std::string parent = path.substr(0, slash);
  struct stat st {};
  if (::stat(parent.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (!MakeParents(parent)) return false;
  // EEXIST means that another process made it in the meantime.
  return ::mkdir(parent.c_str(), 0700) == 0 || errno == EEXIST;
}
}  // namespace

bool IsPrivateFolder(const std::string& folder, std::string* problem) {
  std::string path = WithoutSlash(folder);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (problem) *problem = path + ": " + std::strerror(errno);
    return false;
  }
  // The mask 07777 takes in the set-id and sticky bits, so mode 01700 is refused as well as 0755.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) {
    if (problem) *problem = Describe(path, st);
    return false;
  }
  return true;
}

bool EnsurePrivateFolder(const std::string& folder, std::string* problem) {
  std::string path = WithoutSlash(folder);
  MakeParents(path);
  if (::mkdir(path.c_str(), 0700) == 0) {
    // The mask may have taken more than the others' rights.
    ::chmod(path.c_str(), 0700);
    return IsPrivateFolder(path, problem);
  }
  if (errno != EEXIST) {
    if (problem) *problem = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    if (problem) *problem = Describe(path, st);
    return false;
  }
  if ((st.st_mode & 07777) != 0700) {
    // Our own folder: narrowed through a descriptor of the folder itself, so a
    // link put in its place meanwhile is not followed.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::fchmod(fd, 0700) != 0) {
      if (fd >= 0) ::close(fd);
      if (problem) *problem = Describe(path, st);
      return false;
    }
    ::close(fd);
  }
  return IsPrivateFolder(path, problem);
}

bool CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                      const std::string& bytes, std::string& path) {
  if (folder.empty()) return false;  // never a name relative to the working folder
  std::string base = folder;
  if (base.back() != '/') base += '/';
  std::string name = base + prefix + "XXXXXX" + suffix;
  // mkstemps fills in the six X characters in place, so it needs a writable copy with a
  // terminator.
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  // mkstemps opens with O_CREAT | O_EXCL and mode 0600.
  int fd = ::mkstemps(buf.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return false;
  std::string made(buf.data());
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      ::unlink(made.c_str());
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // A write error may surface only at close, so path is set only after close succeeds.
  if (::close(fd) != 0) {
    ::unlink(made.c_str());
    return false;
  }
  path = made;
  return true;
}
