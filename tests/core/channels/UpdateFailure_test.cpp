// The reasons a channel shows for a failed update, through the real language
// files: every kind has its own words in both shipped languages, with the
// server, status or limit filled in.
#include "core/channels/UpdateFailure.h"

#include <gtest/gtest.h>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/Paths.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"

namespace {

struct Case {
  UpdateFailure failure;
  const char* chinese;  // a part of the Chinese text
  const char* english;  // a part of the English text
};

const Case kCases[] = {
    {{FailureKind::NoNetwork, 0, "probe.example", 0, ""},
     "网络不可用：无法解析 probe.example",
     "No network: probe.example"},
    {{FailureKind::NoSuchHost, 0, "feeds.example", 0, ""},
     "找不到服务器 feeds.example",
     "Server feeds.example was not found"},
    {{FailureKind::CannotConnect, 0, "127.0.0.1", 0, ""},
     "无法连接到服务器 127.0.0.1",
     "Cannot connect to server 127.0.0.1"},
    {{FailureKind::ConnectionLost, 0, "h.example", 0, ""}, "连接在下载完成前中断", "broke off"},
    {{FailureKind::HttpStatus, 404, "h", 0, ""}, "没有这个频道（HTTP 404）", "no channel at this address (HTTP 404)"},
    {{FailureKind::HttpStatus, 410, "h", 0, ""},
     "（HTTP 410）。频道可能已经搬走",
     "(HTTP 410). The channel may have moved"},
    {{FailureKind::HttpStatus, 403, "h", 0, ""},
     "拒绝访问这个频道（HTTP 403）",
     "refuses access to this channel (HTTP 403)"},
    {{FailureKind::HttpStatus, 500, "h", 0, ""}, "服务器出错（HTTP 500）", "server had an error (HTTP 500)"},
    {{FailureKind::HttpStatus, 503, "h", 0, ""}, "（HTTP 503）。请稍候再试", "(HTTP 503). Try again later"},
    {{FailureKind::HttpStatus, 400, "h", 0, ""},
     "不接受这个请求（HTTP 400）",
     "does not accept the request (HTTP 400)"},
    {{FailureKind::HttpStatus, 204, "h", 0, ""},
     "回答（HTTP 204）中没有频道文件",
     "answer (HTTP 204) holds no channel file"},
    {{FailureKind::TimedOut, 0, "slow.example", 0, ""},
     "slow.example 长时间没有响应",
     "slow.example stopped answering"},
    {{FailureKind::TooLarge, 0, "h", 32LL * 1024 * 1024, ""}, "超过 32 MB", "over 32 MB"},
    {{FailureKind::TooLarge, 0, "h", 1000, ""}, "超过 1 MB", "over 1 MB"},
    {{FailureKind::NotAFeed, 0, "h", 0, ""}, "不是频道文件", "gives no channel file"},
    {{FailureKind::Certificate, 0, "tls.example", 0, ""},
     "无法与服务器 tls.example 建立安全连接",
     "certificate could not be verified"},
    {{FailureKind::BadAddress, 0, "", 0, ""}, "只能使用 http 或 https 地址", "only http and https addresses"},
    {{FailureKind::Cancelled, 0, "", 0, ""}, "下载已取消", "cancelled"},
    {{FailureKind::Local, 0, "", 0, "No space left on device"},
     "无法保存下载的频道文件：磁盘空间不足",
     "could not be saved: no space left on the disk"},
    {{FailureKind::Other, 0, "", 0, "weird"}, "下载失败：weird", "The download failed: weird"},
};

TEST(UpdateFailure, EveryKindHasItsWordsInBothLanguages) {
  TempHome home;
  for (const Case& c : kCases) {
    Unwrap(StoreSettingValue(MainSetting, "LanguagePath", ""));
    const std::string chinese = FailureText(c.failure);
    EXPECT_NE(chinese.find(c.chinese), std::string::npos) << chinese;
    EXPECT_EQ(ChannelFailureLine(c.failure), "最近一次更新失败：" + chinese);
    Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + "English.lng"));
    const std::string english = FailureText(c.failure);
    EXPECT_NE(english.find(c.english), std::string::npos) << english;
    EXPECT_EQ(english.find("%1"), std::string::npos) << english;
  }
  EXPECT_EQ(FailureText(UpdateFailure{}), "");
  EXPECT_EQ(ChannelFailureLine(UpdateFailure{}), "");
}

// The shipped Chinese file carries every text itself, so a translator finds
// the keys there (the language tests check that English has them too).
TEST(UpdateFailure, ChineseFileHoldsEveryKey) {
  TempHome home;
  const std::string file = LanguageFolder() + "Chinese (Simplified).lng";
  const char* keys[] = {"UpdateSummary",    "ChannelFailMsg", "FailNoNetworkMsg",    "FailNoHostMsg",
                        "FailConnectMsg",   "FailLostMsg",    "FailNotFoundMsg",     "FailRefusedMsg",
                        "FailServerMsg",    "FailRequestMsg", "FailNoFeedStatusMsg", "FailTimeoutMsg",
                        "FailTooLargeMsg",  "FailNotFeedMsg", "FailCertificateMsg",  "FailAddressMsg",
                        "FailCancelledMsg", "FailLocalMsg",   "FailOtherMsg"};
  for (const char* key : keys) {
    std::string hint = "missing", caption = "missing";
    LookupText(file, "ReadMain", key, hint, caption);
    EXPECT_NE(caption, "missing") << key;
    EXPECT_FALSE(caption.empty()) << key;
  }
}

TEST(UpdateFailure, BatchSummarySaysWhatHappenedWhenAChannelFailed) {
  TempHome home;
  EXPECT_EQ(BatchSummaryText(3, 10, 0), "更新完成。");
  EXPECT_EQ(BatchSummaryText(12, 34, 2), "12 个频道已更新，34 条新信息，2 个失败。");
  EXPECT_EQ(BatchSummaryText(0, 0, 5), "0 个频道已更新，0 条新信息，5 个失败。");
  Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + "English.lng"));
  EXPECT_EQ(BatchSummaryText(12, 34, 2), "12 updated, 34 new items, 2 failed.");
  EXPECT_EQ(BatchSummaryText(1, 0, 0), "Update finished.");
}

}  // namespace
