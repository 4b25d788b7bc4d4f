// The online accounts the user set up: data/sync/accounts.xml, one <account>
// element each. The password is kept protected like the proxy password (see
// ProtectSecret): never in clear on disk. Each account's own files (its queue
// of read marks, its state) are in data/sync/<key>/.
#pragma once

#include <string>
#include <vector>

#include "core/base/Result.h"
#include "core/sync/SyncAccount.h"

// The protocols an account can speak.
inline constexpr const char* TtrssAccountType = "ttrss";

struct AccountSettings {
  std::string key;  // short name of letters, digits and '-': the account folder's lid and its files' folder
  std::string type = TtrssAccountType;
  std::string title;  // the caption of the account's folder in the channel tree
  std::string url;    // the server's address, http or https
  std::string user;
  std::string password;  // in clear in memory only
  // How often the automatic update syncs the account (minutes); 0 = not set:
  // the account folder's updateinterval, else DefaultAccountSyncMinutes.
  int syncMinutes = 0;
};

inline constexpr int DefaultAccountSyncMinutes = 30;
inline constexpr int MaxAccountSyncMinutes = 7 * 24 * 60;

std::string AccountsFilePath();                         // DataFolder() + "sync/accounts.xml"
std::string AccountDataFolder(const std::string& key);  // DataFolder() + "sync/" + key + "/"

// Every account, in the file's order. A missing file is no account; a file
// that is not well-formed is set aside (BrokenFile.h) and reads as none.
// Entries without a key or a usable address are skipped.
std::vector<AccountSettings> LoadAccounts();
// Writes the whole list (atomically), passwords protected. Fails with the
// reason when an entry is not valid (see CheckAccount) or the file cannot be
// written; the old file is then untouched.
Result<> SaveAccounts(const std::vector<AccountSettings>& accounts);

// Why an account cannot be kept: a key that is empty or has other characters
// than letters, digits and '-', two accounts with one key, an address that is
// not http or https, an empty user, an interval past MaxAccountSyncMinutes.
// "" when it can.
std::string CheckAccount(const AccountSettings& account);
// A key no account in the list has: "account-1", "account-2", ...
std::string NewAccountKey(const std::vector<AccountSettings>& accounts);

// What the account's client is made from: address, user, password, with the
// program's proxy and download limits.
AccountConfig AccountConfigOf(const AccountSettings& account);
