// The reasons of an account's calls and the answers to a subscription are
// told in the interface's language: Chinese by default, English from its file,
// and the server's own word kept after the text.
#include <gtest/gtest.h>

#include <set>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/Paths.h"
#include "core/settings/Settings.h"
#include "core/sync/SyncAccount.h"

namespace {

// Tells the two languages apart: UTF-8 writes each Chinese character in bytes of 0x80 and up. The
// loop variable is unsigned because a signed char would hold such bytes as negative numbers and
// the comparison would never be true. Empty text counts as ASCII.
bool Ascii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

TEST(SyncTexts, ReasonsInBothLanguages) {
  TempHome home;
  struct Case {
    SyncStatus status;
    const char* chinese;
    const char* english;
  } cases[] = {
      {{SyncErrorKind::WrongPassword, "LOGIN_ERROR"}, "用户名或密码错误。", "Wrong user name or password."},
      {{SyncErrorKind::ApiDisabled, "API_DISABLED"},
       "服务器不允许该用户使用 API",
       "does not let this user use its API"},
      {{SyncErrorKind::Unreachable, "Connection refused"},
       "无法连接到服务器：Connection refused",
       "The server cannot be reached: Connection refused"},
      {{SyncErrorKind::Unreachable, ""}, "无法连接到服务器", "The server cannot be reached"},
      {{SyncErrorKind::Certificate, "self-signed"},
       "无法验证服务器的证书：self-signed",
       "certificate cannot be verified: self-signed"},
      {{SyncErrorKind::ServerError, "HTTP 500"}, "服务器返回了错误：HTTP 500", "answered with an error: HTTP 500"},
      {{SyncErrorKind::Refused, "FEED_NOT_FOUND"},
       "服务器拒绝了请求：FEED_NOT_FOUND",
       "The server refused: FEED_NOT_FOUND"},
      {{SyncErrorKind::Local, "disk full"}, "无法写入账户的文件：disk full", "cannot be written: disk full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    // Every round but the first starts with the English file still set by the one before, so
    // Chinese has to be chosen again.
    Unwrap(StoreSettingValue(MainSetting, "LanguagePath", ""));
    std::string chinese = c.status.Text();
    EXPECT_NE(chinese.find(c.chinese), std::string::npos) << chinese;
    // The search above would also accept a colon left dangling after the text. With no detail the
    // whole text must match, so "无法连接到服务器：" fails here.
    if (c.status.detail.empty()) {
      EXPECT_EQ(chinese, c.chinese);
    }
    Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + "English.lng"));
    std::string english = c.status.Text();
    EXPECT_NE(english.find(c.english), std::string::npos) << english;
    // The details in the table are ASCII themselves, so a byte that fails here comes from wording
    // left in Chinese.
    EXPECT_TRUE(Ascii(english)) << english;
  }
  EXPECT_EQ(SyncStatus{}.Text(), "");
}

TEST(SyncTexts, EveryOutcomeHasWordsOfItsOwn) {
  TempHome home;
  const SubscribeOutcome outcomes[] = {SubscribeOutcome::Added,      SubscribeOutcome::AlreadySubscribed,
                                       SubscribeOutcome::NotAFeed,   SubscribeOutcome::CannotDownload,
                                       SubscribeOutcome::BadAddress, SubscribeOutcome::Other};
  for (const char* language : {"", "English.lng"}) {
    Unwrap(StoreSettingValue(MainSetting, "LanguagePath", *language ? LanguageFolder() + language : ""));
    // A new set for each language: texts must differ within one language only. insert().second is
    // false when an earlier outcome already gave the same text.
    std::set<std::string> seen;
    for (SubscribeOutcome o : outcomes) {
      std::string text = SubscribeOutcomeText(o);
      EXPECT_FALSE(text.empty());
      EXPECT_TRUE(seen.insert(text).second) << text;
      // Holds both ways: with the English file no byte may reach 0x80, and with the empty path at
      // least one must.
      EXPECT_EQ(Ascii(text), *language != '\0') << text;
    }
  }
  Unwrap(StoreSettingValue(MainSetting, "LanguagePath", ""));
  EXPECT_EQ(SubscribeOutcomeText(SubscribeOutcome::Added), "已订阅。");
}

}  // namespace
