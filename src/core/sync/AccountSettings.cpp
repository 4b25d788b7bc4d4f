/*
 * Turns the stored account list into AccountSettings values and back. LoadAccounts and
 * SaveAccounts share CheckAccount but use it differently: loading skips a bad entry and keeps the
 * rest, while saving refuses the whole list. Passwords go through UnprotectSecret on the way in
 * and ProtectSecret on the way out. AccountConfigOf then joins one account with the program-wide
 * proxy and size settings.
 */
#include "core/sync/AccountSettings.h"

#include <cctype>
#include <pugixml.hpp>
#include <set>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"
#include "core/xml/BrokenFile.h"
#include "core/xml/XmlFile.h"

std::string AccountsFilePath() { return DataFolder() + "sync/accounts.xml"; }

std::string AccountDataFolder(const std::string& key) { return DataFolder() + "sync/" + key + "/"; }

namespace {

// The key becomes one part of a path in AccountDataFolder, so '/', '\' and '.' must stay refused.
bool IsKeyText(const std::string& key) {
  if (key.empty() || key.size() > 64) return false;
  for (char c : key) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool IsWebAddress(const std::string& url) {
  auto starts = [&](const char* prefix) {
    std::string p(prefix);
    if (url.size() <= p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://");
}

}  // namespace

// Gives the first reason found. It sees a single account, so both callers keep their own set of
// keys to catch duplicates.
std::string CheckAccount(const AccountSettings& account) {
  if (!IsKeyText(account.key)) return "the account's key must be letters, digits and '-'";
  if (account.type != TtrssAccountType) return "unknown account type: " + account.type;
  if (!IsWebAddress(account.url)) return "the server's address must start with http:// or https://";
  if (account.user.empty()) return "no user name";
  // 0 passes because it means not set; the upper limit is 7 * 24 * 60 = 10080.
  if (account.syncMinutes < 0 || account.syncMinutes > MaxAccountSyncMinutes)
    return "the sync interval must be between 1 and " + std::to_string(MaxAccountSyncMinutes) + " minutes";
  return "";
}

std::vector<AccountSettings> LoadAccounts() {
  std::vector<AccountSettings> accounts;
  const std::string path = AccountsFilePath();
  if (!FileExists(path)) return accounts;
  RecoverBrokenXmlFile(path, "");
  pugi::xml_document doc;
  std::string encoding, error;
  if (!LoadXmlFile(path, doc, encoding, error)) return accounts;
  std::set<std::string> keys;
  for (pugi::xml_node node : doc.child("accounts").children("account")) {
    AccountSettings a;
    a.key = node.attribute("key").as_string();
    a.type = node.attribute("type").as_string(TtrssAccountType);
    a.title = node.attribute("title").as_string();
    a.url = node.attribute("url").as_string();
    a.user = node.attribute("user").as_string();
    a.password = UnprotectSecret(node.attribute("password").as_string());
    a.syncMinutes = node.attribute("interval").as_int(0);
    // Reset before CheckAccount runs, so an interval of 20000 costs only that setting and not the
    // whole account.
    if (a.syncMinutes < 0 || a.syncMinutes > MaxAccountSyncMinutes) a.syncMinutes = 0;
    // The check comes first, so an invalid entry does not claim its key; among valid entries with
    // one key, the first wins.
    if (!CheckAccount(a).empty() || !keys.insert(a.key).second) continue;
    if (a.title.empty()) a.title = a.user + "@" + a.url;
    accounts.push_back(std::move(a));
  }
  return accounts;
}

// The document is built completely in memory, so each refusal in the loop returns before the file
// is touched.
Result<> SaveAccounts(const std::vector<AccountSettings>& accounts) {
  std::set<std::string> keys;
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("accounts");
  for (const AccountSettings& a : accounts) {
    std::string why = CheckAccount(a);
    if (why.empty() && !keys.insert(a.key).second) why = "two accounts have the key " + a.key;
    if (!why.empty()) return Fail(why);
    pugi::xml_node node = root.append_child("account");
    node.append_attribute("key") = a.key.c_str();
    node.append_attribute("type") = a.type.c_str();
    node.append_attribute("title") = a.title.c_str();
    node.append_attribute("url") = a.url.c_str();
    node.append_attribute("user") = a.user.c_str();
    // An empty password skips protection; the test below exempts it too, since it would equal its
    // stored form and fail the save.
    std::string stored = a.password.empty() ? "" : ProtectSecret(a.password);
    // ProtectSecret hands the text back as it stands when it has no key to use.
    if (!a.password.empty() && stored == a.password) return Fail("the password cannot be protected");
    node.append_attribute("password") = stored.c_str();
    // Left out when 0, which LoadAccounts reads back as 0.
    if (a.syncMinutes > 0) node.append_attribute("interval") = a.syncMinutes;
  }
  const std::string path = AccountsFilePath();
  MakeFolders(DataFolder() + "sync/");
  std::string error;
  if (!SaveXmlFile(doc, path, "utf-8", error)) return Fail(error);
  return {};
}

// Takes the lowest free number: with account-1 and account-3 in the list it gives account-2. A
// removed account's key, and so its data folder, can be used again.
std::string NewAccountKey(const std::vector<AccountSettings>& accounts) {
  for (int n = 1;; ++n) {
    std::string key = "account-" + std::to_string(n);
    bool taken = false;
    for (const AccountSettings& a : accounts) taken = taken || a.key == key;
    if (!taken) return key;
  }
}

AccountConfig AccountConfigOf(const AccountSettings& account) {
  AccountConfig config;
  config.url = account.url;
  config.user = account.user;
  config.password = account.password;
  config.proxy = ReadProxyConfig();
  long long maxBytes = SettingNumber(Key::MaxFeedBytes);
  // Zero or a negative setting leaves the default of AccountConfig in place.
  if (maxBytes > 0) config.maxAnswerBytes = maxBytes;
  return config;
}
