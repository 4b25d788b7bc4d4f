/*
 * Stateless helpers for text, files, picture kinds and GUIDs. Most take their input by const
 * reference or view and return a new string, so callers keep what they passed in. The picture
 * check is split in two: SniffImageKind reads the first bytes of a file and SniffImageKindOfBytes
 * judges them.
 */
#include "core/base/Utils.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include "core/base/FileIo.h"

std::string NewGuidString() {
  unsigned char b[16];
  // sodium_init may be called again; it returns a negative value just on failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  randombytes_buf(b, sizeof b);
  // These two lines set the version (4) and variant bits of a random GUID; the other 122 bits stay
  // random.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  // 38 characters and the closing zero.
  char out[39];
  std::snprintf(out, sizeof out, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

int FileSizeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) & 0xFFFFFFFFu));
}

// The first 'J', 'B' or 'P' within 15 bytes decides, so a PNG is known by the 'P' in its second
// byte. Bytes with none of them count as an icon.
int SniffImageKindOfBytes(const std::string& first) {
  if (!first.empty() && first[0] == '<') return -1;
  for (size_t i = 0; i < first.size() && i < 15; ++i) {
    if (first[i] == 'J') return 2;
    if (first[i] == 'B') return 1;
    if (first[i] == 'P') return 3;
  }
  return 4;
}

Result<int> SniffImageKind(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(path + ": cannot be read");
  char buf[15];
  in.read(buf, sizeof buf);
  // A file shorter than 15 bytes ends the read early, so gcount gives the real length.
  return SniffImageKindOfBytes(std::string(buf, static_cast<size_t>(in.gcount())));
}

std::string UrlEncodeBytes(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // Room for the worst case, where each byte becomes %XX.
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    if (c >= 128 || c < 32 || c == '+') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else if (c == ' ') {
      out += '+';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string UrlEncodeUtf8(const std::string& text) { return UrlEncodeBytes(AnsiToUtf8(text)); }

std::string ReplaceAllText(const std::string& text, const std::string& from, const std::string& to) {
  // An empty from would be found at the same place for ever.
  if (from.empty()) return text;
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out += to;
    // Going on behind the match keeps text inside to from being replaced again.
    pos = hit + from.size();
  }
  out.append(text, pos, std::string::npos);
  return out;
}

std::string Utf8ToAnsi(const std::string& text) { return text; }
std::string AnsiToUtf8(const std::string& text) { return text; }

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    size_t len = end - pos;
    // "a\r\n\nb" gives "a", "" and "b"; the length check keeps an empty line from looking at the
    // byte before it.
    if (len > 0 && text[end - 1] == '\r') --len;
    lines.push_back(text.substr(pos, len));
    pos = end + 1;
  }
  return lines;
}

std::string OneLine(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

std::string NowText() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string TrimSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const size_t b = text.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  return std::string(text.substr(b, text.find_last_not_of(kSpace) - b + 1));
}
