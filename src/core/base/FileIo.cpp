/*
 * Reads whole files, replaces files so that a reader finds either the old content or the new, and
 * clears away temporary files whose process has ended. Both whole-file writers run through
 * AtomicFileWriter: its constructor opens path plus the process suffix, Write gathers pieces in a
 * buffer, and Commit flushes, optionally syncs, closes and renames, in that order. A failed write,
 * sync, close or rename records its reason and removes the temporary file. RemoveLeftoverFiles
 * recognises the same suffix, so TempFileSuffix and TempFileOwner must keep to one format.
 */
#include "core/base/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  bytes.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // The size only saves reallocations: the loop reads until end of file, so a file that grows, or
  // one that reports size 0, is still read whole.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      // bytes still holds what was read before the error, so the result must be checked before
      // using it.
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

namespace {
std::atomic<unsigned long> g_successfulWrites{0};

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  // Examples: "a.txt" gives ".", "/a.txt" gives "/", and "/x/a.txt" gives "/x".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename or a new name in folder last across a power cut.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool SyncFile(int fd) {
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    // Files on a file system that cannot sync (some pipes, special files) are
    // written all the same.
    return errno == EINVAL || errno == EROFS;
  }
  return true;
}
}  // namespace

std::string TempFileSuffix() { return ".tmp~" + std::to_string(::getpid()); }

namespace {
bool WriteWhole(const std::string& path, const std::string& bytes, std::string* error, bool durable) {
  AtomicFileWriter file(path);
  if (file.Write(bytes.data(), bytes.size()) && file.Commit(durable)) return true;
  if (error) *error = file.Error();
  return false;
}
}  // namespace

bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* error) {
  return WriteWhole(path, bytes, error, true);
}

bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string* error) {
  return WriteWhole(path, bytes, error, false);
}

namespace {
constexpr size_t WriterBufferBytes = 1 << 16;
}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path)), tmp_(path_ + TempFileSuffix()) {
  // A new file of our own: never an existing file or a link planted under that
  // name (one left by a crashed run with the same process id is removed).
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  fd_ = ::open(tmp_.c_str(), flags, 0644);
  if (fd_ < 0 && errno == EEXIST && ::unlink(tmp_.c_str()) == 0) fd_ = ::open(tmp_.c_str(), flags, 0644);
  if (fd_ < 0) {
    error_ = tmp_ + ": " + std::strerror(errno);
    failed_ = true;
  }
  buffer_.reserve(WriterBufferBytes);
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

// Closes and removes the unfinished file. fd_ doubles as the mark that one exists: Commit sets it
// to -1 before closing, so the destructor then finds nothing to do.
void AtomicFileWriter::Abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(tmp_.c_str());
}

bool AtomicFileWriter::WriteOut(const char* p, size_t left) {
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The reason is taken before Abandon, whose close and unlink can change errno.
      error_ = tmp_ + ": " + std::strerror(errno);
      failed_ = true;
      Abandon();
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

bool AtomicFileWriter::Flush() {
  if (!WriteOut(buffer_.data(), buffer_.size())) return false;
  buffer_.clear();
  return true;
}

bool AtomicFileWriter::Write(const char* data, size_t size) {
  if (failed_) return false;
  // With 60000 bytes held, a piece of 10000 would pass 65536, so the 60000 go out first and the
  // piece is then buffered. The same test empties the buffer before a piece that is written
  // directly, which keeps the bytes in order.
  if (buffer_.size() + size > WriterBufferBytes && !Flush()) return false;
  // A large piece goes out as it stands rather than through the buffer.
  if (size >= WriterBufferBytes) return WriteOut(data, size);
  buffer_.append(data, size);
  return true;
}

bool AtomicFileWriter::Commit(bool durable) {
  if (failed_ || !Flush()) return false;
  // The content must be on the disk before the rename; otherwise a power cut could leave the new
  // name pointing at incomplete data.
  if (durable && !SyncFile(fd_)) {
    error_ = tmp_ + ": " + std::strerror(errno);
    failed_ = true;
    Abandon();
    return false;
  }
  int fd = fd_;
  fd_ = -1;
  // Some file systems report a write error only at close, so the old file is replaced only after
  // close succeeds.
  if (::close(fd) != 0) {
    error_ = tmp_ + ": " + std::strerror(errno);
    failed_ = true;
    ::unlink(tmp_.c_str());
    return false;
  }
  if (::rename(tmp_.c_str(), path_.c_str()) != 0) {
    error_ = path_ + ": " + std::strerror(errno);
    failed_ = true;
    ::unlink(tmp_.c_str());
    return false;
  }
  if (!durable) return true;
  SyncFolder(FolderOf(path_));
  ++g_successfulWrites;
  return true;
}

unsigned long SuccessfulWriteCount() { return g_successfulWrites.load(); }

bool RenameFileDurably(const std::string& from, const std::string& to, std::string* error) {
  int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = from + ": " + std::strerror(errno);
    return false;
  }
  bool synced = SyncFile(fd);
  int syncErrno = errno;
  ::close(fd);
  if (!synced) {
    if (error) *error = from + ": " + std::strerror(syncErrno);
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    if (error) *error = to + ": " + std::strerror(errno);
    return false;
  }
  SyncFolder(FolderOf(to));
  ++g_successfulWrites;
  return true;
}

namespace {
bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The process number of a temporary file name "*.tmp~PID", or 0.
pid_t TempFileOwner(const std::string& name) {
  size_t mark = name.rfind(".tmp~");
  if (mark == std::string::npos || mark + 5 >= name.size()) return 0;
  long long pid = 0;
  for (size_t i = mark + 5; i < name.size(); ++i) {
    // The bound is tested before each digit is added, so pid stays at most 1000000009 and fits a
    // 32-bit pid_t. For "a.xml.tmp~4321" the mark is at 5, the digits start at 10 and the result
    // is 4321.
    if (name[i] < '0' || name[i] > '9' || pid > 100000000) return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return static_cast<pid_t>(pid);
}

// Signal 0 delivers nothing and only tests for the process; EPERM means that it exists but belongs
// to another user.
bool ProcessRuns(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM; }
}  // namespace

std::vector<std::string> RemoveLeftoverFiles(const std::string& folder, const std::string& downloadSuffix) {
  std::vector<std::string> removed;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code tec;
    // is_regular_file follows links, so links are ruled out separately. tec is separate from ec so
    // that one unreadable entry does not end the scan.
    if (!it->is_regular_file(tec) || it->is_symlink(tec)) continue;
    std::string name = it->path().filename().string();
    bool leftover = false;
    if (pid_t owner = TempFileOwner(name))
      leftover = !ProcessRuns(owner);
    else if (!downloadSuffix.empty())
      leftover = name.size() > downloadSuffix.size() && EndsWith(name, downloadSuffix.c_str());
    if (leftover && ::unlink(it->path().c_str()) == 0) removed.push_back(it->path().string());
  }
  return removed;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // The folder itself decides, not ec, so one that was already there or that another process just
  // made counts as success.
  return FolderExists(path);
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }
