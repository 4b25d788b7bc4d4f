// The accounts file keeps what the options page enters, never the password in
// clear, and refuses entries the sync could not use.
#include "core/sync/AccountSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/base/FileIo.h"

namespace {

// Saves account lists with SaveAccounts in a temporary home and reads them back with LoadAccounts,
// so the file on disk is the only state between the two. Some tests also read or rewrite that file
// directly, to check that the password is not in it and to feed in values a save would refuse.
// This helper makes a valid account, and each case then spoils or changes a single field.
AccountSettings Account(std::string key, std::string url = "https://rss.example/tt-rss/") {
  AccountSettings a;
  a.key = std::move(key);
  a.title = "Home";
  a.url = std::move(url);
  a.user = "reader";
  a.password = "s3cret pass";
  return a;
}

TEST(AccountSettings, RoundTripsWithoutPasswordInClear) {
  TempHome home;
  EXPECT_TRUE(LoadAccounts().empty());
  AccountSettings second = Account("work", "http://127.0.0.1:8080/");
  second.password = "";
  ASSERT_TRUE(SaveAccounts({Account("home"), second}).ok());

  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(AccountsFilePath(), bytes));
  EXPECT_EQ(bytes.find("s3cret"), std::string::npos) << bytes;

  std::vector<AccountSettings> back = LoadAccounts();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].key, "home");
  EXPECT_EQ(back[0].password, "s3cret pass");
  EXPECT_EQ(back[0].url, "https://rss.example/tt-rss/");
  EXPECT_EQ(back[1].key, "work");
  EXPECT_EQ(back[1].password, "");
  // Neither "home" nor "work" takes the numbered form, so the first number is free.
  EXPECT_EQ(NewAccountKey(back), "account-1");
}

TEST(AccountSettings, RefusesWhatTheSyncCannotUse) {
  struct Case {
    AccountSettings account;
    const char* why;
  };
  AccountSettings noUser = Account("a");
  noUser.user.clear();
  AccountSettings tooRare = Account("a");
  // One minute past the limit is the smallest interval that is too long.
  tooRare.syncMinutes = MaxAccountSyncMinutes + 1;
  AccountSettings negative = Account("a");
  negative.syncMinutes = -5;
  const Case cases[] = {
      {tooRare, "interval past a week"},
      {negative, "negative interval"},
      {Account("a", "file:///etc/passwd"), "file address"},
      {Account("a", "javascript:alert(1)"), "script address"},
      {Account("a", "http://"), "address without host"},
      {Account("../up"), "key that is a path"},
      {Account(""), "empty key"},
      {noUser, "no user"},
  };
  TempHome home;
  // A valid list is stored first so that each refused save has a file it could have damaged.
  ASSERT_TRUE(SaveAccounts({Account("kept")}).ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Result<> saved = SaveAccounts({c.account});
    EXPECT_FALSE(saved.ok());
    EXPECT_FALSE(saved.reason().empty());
    ASSERT_EQ(LoadAccounts().size(), 1u);  // the old file is untouched
  }
  // Each account is valid alone; the list is refused because two entries share a key.
  EXPECT_FALSE(SaveAccounts({Account("twice"), Account("twice")}).ok());
}

// The sync interval is kept with the account; a value the file cannot mean
// reads as not set.
TEST(AccountSettings, KeepsTheSyncInterval) {
  TempHome home;
  AccountSettings every = Account("every");
  every.syncMinutes = 45;
  ASSERT_TRUE(SaveAccounts({every, Account("unset")}).ok());
  std::vector<AccountSettings> back = LoadAccounts();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].syncMinutes, 45);
  EXPECT_EQ(back[1].syncMinutes, 0);
  struct Case {
    const char* attribute;
    int want;
  } cases[] = {{"15", 15}, {"0", 0}, {"-3", 0}, {"99999", 0}, {"often", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(AccountsFilePath(), bytes));
    // The first interval attribute is that of "every", the first account, so back[0] is the one
    // that changes. It is found again on each pass, since only its value was replaced before.
    const size_t at = bytes.find("interval=\"");
    ASSERT_NE(at, std::string::npos);
    const size_t end = bytes.find('"', at + 10);
    // The text interval=" is 10 characters long, so the value starts at + 10 and runs up to the
    // closing quote. In the first pass the two characters 45 become 15.
    bytes.replace(at + 10, end - at - 10, c.attribute);
    WriteAll(AccountsFilePath(), bytes);
    back = LoadAccounts();
    // A bad interval costs only the interval: both accounts still load.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].syncMinutes, c.want);
  }
}

TEST(AccountSettings, BrokenFileReadsAsNoAccount) {
  TempHome home;
  ASSERT_TRUE(SaveAccounts({Account("home")}).ok());
  WriteAll(AccountsFilePath(), "<accounts><account key=");
  EXPECT_TRUE(LoadAccounts().empty());
  // A file that cannot be read must not block the next save, which replaces it.
  ASSERT_TRUE(SaveAccounts({Account("home")}).ok());
  EXPECT_EQ(LoadAccounts().size(), 1u);
}

}  // namespace
