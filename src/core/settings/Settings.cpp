#include "core/settings/Settings.h"

#include <sodium.h>
#include <sys/stat.h>

#include <charconv>
#include <cstring>
#include <mutex>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/xml/BrokenFile.h"
#include "core/xml/XmlFile.h"

const char* const ConfigTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<VuvEzeder_Torvane_software version=\"1.0\">\r\n"
    "\t<ChannelListItemSetting>\r\n"
    "\t</ChannelListItemSetting>\r\n"
    "\t<MainSetting>\r\n"
    "\t</MainSetting>\r\n"
    "</VuvEzeder_Torvane_software>\r\n";

namespace {
// Download threads read the proxy keys while the GUI thread writes.
std::recursive_mutex g_settingsMutex;
const char* const ProxyPswKey = "ProxyPsw";

void EnsureConfigFile(const std::string& path) {
  if (!FileExists(path)) WriteFileAtomic(path, ConfigTemplate);
}

// Loads the settings file. A file that is not well-formed (empty, cut short,
// edited by hand) is set aside and the template takes its place, so the
// program goes on with the default of every setting. False with error when
// the file cannot be used even so (it cannot be read, or the template cannot
// take its place).
bool LoadUsableConfig(const std::string& path, pugi::xml_document& doc, std::string& encoding, std::string& error) {
  EnsureConfigFile(path);
  std::string bytes;
  if (ReadFileBytes(path, bytes)) {
    if (ParseXmlBytes(bytes, doc, encoding, error)) return true;
    // The template goes in only once the broken file is safe under its new name.
    if (!SetBrokenFileAside(path, error).empty()) {
      std::string werr;
      if (WriteFileAtomic(path, ConfigTemplate, &werr) && ReadFileBytes(path, bytes) &&
          ParseXmlBytes(bytes, doc, encoding, error))
        return true;
      if (!werr.empty()) error = werr;
    }
  } else {
    error = "cannot be read";
  }
  return false;
}

// "path: reason", naming the file once.
Failure FileFailure(const std::string& path, const std::string& error) {
  return Fail(error.compare(0, path.size() + 2, path + ": ") == 0 ? error : path + ": " + error);
}

// The settings file as last parsed, with its bytes: every download reads
// several keys, and parsing the whole file for each read cost more than the
// download of an unchanged feed. Reading the small file and comparing its
// bytes is cheap and sees every change, from this program or from outside.
struct ParsedConfig {
  std::string path, bytes;
  pugi::xml_document doc;
  bool valid = false;
};
ParsedConfig g_parsed;

// The parsed settings file for reading. A file that cannot be used is left
// alone and reads as the template (noted once for the user). Call with
// g_settingsMutex held.
const pugi::xml_document& ConfigForReading(const std::string& path) {
  std::string bytes;
  if (g_parsed.valid && g_parsed.path == path && ReadFileBytes(path, bytes) && bytes == g_parsed.bytes)
    return g_parsed.doc;
  g_parsed.valid = false;
  std::string encoding, error;
  EnsureConfigFile(path);
  if (ReadFileBytes(path, bytes) && ParseXmlBytes(bytes, g_parsed.doc, encoding, error)) {
    g_parsed.path = path;
    g_parsed.bytes = std::move(bytes);
    g_parsed.valid = true;
    return g_parsed.doc;
  }
  if (LoadUsableConfig(path, g_parsed.doc, encoding, error)) return g_parsed.doc;
  NoteUnusableFile(path, error);
  std::string ignored;
  ParseXmlBytes(ConfigTemplate, g_parsed.doc, encoding, ignored);
  return g_parsed.doc;
}

}  // namespace

std::string ReadSetting(const std::string& section, const std::string& key) {
  std::lock_guard lock(g_settingsMutex);
  std::string path = ConfigFilePath();
  const pugi::xml_document& doc = ConfigForReading(path);
  pugi::xml_node sec = doc.document_element().child(section.c_str());
  if (!sec) return {};
  pugi::xml_node k = sec.child(key.c_str());
  if (!k) return {};
  std::string value = NodeText(k);
  if (key == ProxyPswKey) return UnprotectSecret(value);
  return value;
}

Result<> StoreSettingValue(const std::string& section, const std::string& key, const std::string& value) {
  std::lock_guard lock(g_settingsMutex);
  g_parsed.valid = false;
  std::string path = ConfigFilePath();
  pugi::xml_document doc;
  std::string encoding, error;
  if (!LoadUsableConfig(path, doc, encoding, error)) return FileFailure(path, error);
  pugi::xml_node sec = doc.document_element().child(section.c_str());
  if (sec) {
    pugi::xml_node k = sec.child(key.c_str());
    if (!k) k = sec.append_child(key.c_str());
    SetNodeText(k, key == ProxyPswKey && !value.empty() ? ProtectSecret(value) : value);
  }
  if (!SaveXmlFile(doc, path, encoding, error)) return FileFailure(path, error);
  return {};
}

std::string ReadSettingOr(const std::string& section, const std::string& key, const std::string& fallback) {
  std::string v = ReadSetting(section, key);
  return v.empty() ? fallback : v;
}

int ReadSettingInt(const std::string& section, const std::string& key, int fallback) {
  std::string v = ReadSetting(section, key);
  int out = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  if (v.empty() || ec != std::errc() || p != v.data() + v.size()) return fallback;
  return out;
}

namespace {
const char* const SecretPrefix = "enc1:";

bool SecretKey(unsigned char key[crypto_secretbox_KEYBYTES]) {
  if (sodium_init() < 0) return false;
  std::string path = ConfigFolder() + "secret.key";
  std::string bytes;
  if (ReadFileBytes(path, bytes) && bytes.size() == crypto_secretbox_KEYBYTES) {
    std::copy(bytes.begin(), bytes.end(), key);
    return true;
  }
  randombytes_buf(key, crypto_secretbox_KEYBYTES);
  std::string out(reinterpret_cast<char*>(key), crypto_secretbox_KEYBYTES);
  mode_t old = ::umask(077);
  bool ok = WriteFileAtomic(path, out);
  ::umask(old);
  ::chmod(path.c_str(), 0600);
  return ok;
}
}  // namespace

std::string ProtectSecret(const std::string& plain) {
  unsigned char key[crypto_secretbox_KEYBYTES];
  if (!SecretKey(key)) return plain;
  std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(box.data());
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), nonce, key);
  sodium_memzero(key, sizeof key);
  std::string b64(sodium_base64_encoded_len(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), nonce, box.size(), sodium_base64_VARIANT_ORIGINAL);
  b64.resize(std::strlen(b64.c_str()));
  return SecretPrefix + b64;
}

std::string UnprotectSecret(const std::string& stored) {
  if (stored.compare(0, 5, SecretPrefix) != 0) return stored;
  unsigned char key[crypto_secretbox_KEYBYTES];
  if (!SecretKey(key)) return stored;
  std::string b64 = stored.substr(5);
  std::string box(b64.size(), '\0');
  size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(box.data()), box.size(), b64.data(), b64.size(), nullptr, &len,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    sodium_memzero(key, sizeof key);
    return stored;
  }
  auto* nonce = reinterpret_cast<const unsigned char*>(box.data());
  std::string plain(len - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  int rc =
      crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 len - crypto_secretbox_NONCEBYTES, nonce, key);
  sodium_memzero(key, sizeof key);
  return rc == 0 ? plain : stored;
}
