/*
 * Builds the request headers for conditional downloads and decides from file times whether a site
 * icon is due for a request. An icon file's own modification time gives its age; a site without an
 * icon has a marker file instead, which RememberNoIcon stamps, NoIconRemembered checks and
 * ForgetNoIcon removes.
 */
#include "core/net/ConditionalGet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Dropping control characters, CR and LF among them, keeps a stored value on one header line. A
// value of blanks alone becomes empty, and its header is then left out.
std::string HeaderValue(const std::string& v) {
  std::string out;
  for (char c : v)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  size_t b = out.find_first_not_of(' ');
  size_t e = out.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : out.substr(b, e - b + 1);
}

}  // namespace

std::vector<std::string> ConditionalHeaders(const std::string& etag, const std::string& lastModified) {
  std::vector<std::string> headers;
  std::string e = HeaderValue(etag), m = HeaderValue(lastModified);
  if (!e.empty()) headers.push_back("If-None-Match: " + e);
  if (!m.empty()) headers.push_back("If-Modified-Since: " + m);
  return headers;
}

bool IconNeedsFetch(const std::string& iconFile, std::time_t now, int maxAgeDays) {
  struct stat st {};
  if (iconFile.empty() || ::stat(iconFile.c_str(), &st) != 0 || st.st_size == 0) return true;
  // With 7 days the limit is 604800 seconds; an icon of exactly that age is still kept.
  return now - st.st_mtime > static_cast<std::time_t>(maxAgeDays) * 24 * 60 * 60;
}

std::string NoIconMarkerFor(const std::string& iconFile) { return iconFile + ".none"; }

void RememberNoIcon(const std::string& iconFile, std::time_t when) {
  if (iconFile.empty()) return;
  const std::string marker = NoIconMarkerFor(iconFile);
  // Not flushed to the disk: a marker lost in a crash only means one more request.
  int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // Both file times are set to when, so the age counts from the moment the caller names, not from
  // the write.
  timespec times[2] = {{when, 0}, {when, 0}};
  ::futimens(fd, times);
  ::close(fd);
}

bool NoIconRemembered(const std::string& iconFile, std::time_t now, int maxAgeDays) {
  struct stat st {};
  if (iconFile.empty() || ::stat(NoIconMarkerFor(iconFile).c_str(), &st) != 0) return false;
  // A clock set back before the marker asks again rather than waiting.
  const std::time_t age = now - st.st_mtime;
  return age >= 0 && age <= static_cast<std::time_t>(maxAgeDays) * 24 * 60 * 60;
}

void ForgetNoIcon(const std::string& iconFile) {
  if (!iconFile.empty()) ::unlink(NoIconMarkerFor(iconFile).c_str());
}
