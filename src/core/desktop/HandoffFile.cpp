#include "core/desktop/HandoffFile.h"

#include <cctype>
#include <charconv>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/base/SafeLink.h"
#include "core/base/Utils.h"

namespace {
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}
}  // namespace

bool WriteHandoffFile(const HandoffRecord& record, std::string* error) {
  std::string bytes = CutToChars(OneLine(record.title), HandoffTitleMaxChars) + "\r\n" + OneLine(record.url) + "\r\n" +
                      std::to_string(record.kind) + "\r\n";
  return WriteFileAtomic(HandoffFilePath(), bytes, error);
}

bool ReadHandoffFile(HandoffRecord& record) {
  std::string bytes;
  if (!ReadFileBytes(HandoffFilePath(), bytes)) return false;
  std::vector<std::string> lines = SplitLines(bytes);
  if (lines.size() < 2) return false;
  record.title = CutToChars(lines[0], HandoffTitleMaxChars);
  record.url = lines[1];
  const std::string kindText = lines.size() > 2 ? lines[2] : std::string();
  int kind = 0;
  auto [p, ec] = std::from_chars(kindText.data(), kindText.data() + kindText.size(), kind);
  record.kind = (ec == std::errc() && p == kindText.data() + kindText.size()) ? kind : 0;
  return true;
}

std::string FeedLinkToHttp(const std::string& link) {
  struct Rule {
    const char* prefix;
    const char* web;
  };
  // Longer prefixes first: "feeds:" also starts with "feed".
  for (const Rule& r : {Rule{"feeds://", "https://"}, Rule{"feed://", "http://"}}) {
    if (StartsWithNoCase(link, r.prefix)) return r.web + link.substr(std::char_traits<char>::length(r.prefix));
  }
  for (const char* scheme : {"feeds:", "feed:"}) {
    if (!StartsWithNoCase(link, scheme)) continue;
    std::string rest = link.substr(std::char_traits<char>::length(scheme));
    if (StartsWithNoCase(rest, "http://") || StartsWithNoCase(rest, "https://")) return rest;
    return std::string(scheme[4] == 's' ? "https://" : "http://") + rest;
  }
  return link;
}

bool HandoffAddressAllowed(const std::string& link) {
  // "feed:" followed by an address of another kind ("feed:file:///...") is not
  // read as a host name.
  std::string scheme = SchemeOf(link);
  if (scheme == "feed" || scheme == "feeds") {
    std::string rest = link.substr(link.find(':') + 1);
    std::string inner = SchemeOf(rest);
    size_t colon = rest.find(':');
    bool port = colon != std::string::npos && colon + 1 < rest.size() &&
                std::isdigit(static_cast<unsigned char>(rest[colon + 1]));
    if (!inner.empty() && inner != "http" && inner != "https" && !port) return false;
  }
  return IsWebAddress(FeedLinkToHttp(link));
}
