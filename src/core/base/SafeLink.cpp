/*
 * Judges a link by its scheme and, for web links, by what follows the colon. FeedLinkAction and
 * IsWebAddress both rest on SchemeOf, so they agree on where a scheme starts and ends. CutToChars
 * stands apart and shortens UTF-8 text by counting the bytes that start a character.
 */
#include "core/base/SafeLink.h"

#include "core/base/Utils.h"

namespace {
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string SchemeOf(std::string_view address) {
  size_t i = 0;
  while (i < address.size() && static_cast<unsigned char>(address[i]) <= 32) ++i;
  size_t start = i;
  if (i >= address.size() || !IsAlpha(address[i])) return {};
  while (i < address.size() &&
         (IsAlpha(address[i]) || IsDigit(address[i]) || address[i] == '+' || address[i] == '-' || address[i] == '.'))
    ++i;
  if (i >= address.size() || address[i] != ':') return {};
  return AsciiLower(address.substr(start, i - start));
}

LinkAction FeedLinkAction(std::string_view address) {
  std::string scheme = SchemeOf(address);
  if (scheme == "http" || scheme == "https") return IsWebAddress(address) ? LinkAction::Open : LinkAction::Refuse;
  if (scheme == "mailto") return LinkAction::Desktop;
  return LinkAction::Refuse;
}

bool IsWebAddress(std::string_view address) {
  std::string scheme = SchemeOf(address);
  if (scheme != "http" && scheme != "https") return false;
  // SchemeOf has already found a scheme, so there is a colon, and the first one is the one that
  // ends it.
  size_t at = address.find(':');
  std::string_view rest = address.substr(at + 1);
  // "http://host...": a host must follow the two slashes (backslashes count as
  // slashes for web addresses).
  size_t slashes = 0;
  while (slashes < rest.size() && (rest[slashes] == '/' || rest[slashes] == '\\')) ++slashes;
  if (slashes != 2) return false;
  rest.remove_prefix(2);
  return !rest.empty() && rest[0] != '/' && rest[0] != '\\' && rest[0] != '?' && rest[0] != '#' &&
         static_cast<unsigned char>(rest[0]) > 32;
}

std::string CutToChars(const std::string& text, size_t maxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A byte that does not continue a character starts one.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Here i is the first byte of the character that is one too many: "aéb" with maxChars 2
      // stops at i = 3 and returns "aé".
      if (chars == maxChars) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}
