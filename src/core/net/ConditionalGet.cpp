#include "core/net/ConditionalGet.h"

#include <sys/stat.h>

namespace {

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
  return now - st.st_mtime > static_cast<std::time_t>(maxAgeDays) * 24 * 60 * 60;
}
