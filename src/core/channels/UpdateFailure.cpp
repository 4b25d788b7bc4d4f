/*
 * Turns a classified download failure into a sentence for the user. FailureText is the centre: it
 * switches on the kind, and the kind decides which other field of UpdateFailure fills the "%1" of
 * the text. HTTP statuses take a further step through StatusText, which groups them by what the
 * user can do. Each text is looked up by key in the language file, with the Chinese sentence
 * beside it as fallback. ChannelFailureLine wraps the result for one channel, while
 * BatchSummaryText only counts.
 */
#include "core/channels/UpdateFailure.h"

#include "core/base/Utils.h"
#include "core/settings/Language.h"
#include "core/settings/ReasonText.h"

namespace {

// An unreadable language file gives the built-in text: the reason is never hidden.
std::string Text(const char* key, const char* fallback) { return Tr("ReadMain", key, fallback); }

std::string Fill(std::string text, const std::string& one) { return ReplaceAllText(text, "%1", one); }

std::string StatusText(const UpdateFailure& f) {
  const std::string code = std::to_string(f.httpStatus);
  // The specific codes are tested before the ranges, since 404 or 403 would otherwise end in the
  // general 4xx text below. So 503 gives the server text, 429 the request text.
  if (f.httpStatus == 404 || f.httpStatus == 410)
    return Fill(Text("FailNotFoundMsg", "服务器上没有这个频道（HTTP %1）。频道可能已经搬走，请检查频道地址。"), code);
  if (f.httpStatus == 401 || f.httpStatus == 403 || f.httpStatus == 407)
    return Fill(Text("FailRefusedMsg", "服务器拒绝访问这个频道（HTTP %1）。可能需要登录，或者需要检查代理设置。"),
                code);
  if (f.httpStatus >= 500) return Fill(Text("FailServerMsg", "服务器出错（HTTP %1）。请稍候再试。"), code);
  if (f.httpStatus >= 400)
    return Fill(Text("FailRequestMsg", "服务器不接受这个请求（HTTP %1）。请检查频道地址。"), code);
  // Reached by statuses below 400, such as a 200 whose answer held no feed.
  return Fill(Text("FailNoFeedStatusMsg", "服务器的回答（HTTP %1）中没有频道文件。请检查频道地址。"), code);
}

}  // namespace

std::string FailureText(const UpdateFailure& f) {
  switch (f.kind) {
    case FailureKind::None:
      return {};
    case FailureKind::NoNetwork:
      return Fill(Text("FailNoNetworkMsg", "网络不可用：无法解析 %1。请检查网络连接。"), f.host);
    case FailureKind::NoSuchHost:
      return Fill(Text("FailNoHostMsg", "找不到服务器 %1。请检查频道地址中的主机名，或者检查网络连接。"), f.host);
    case FailureKind::CannotConnect:
      return Fill(Text("FailConnectMsg", "无法连接到服务器 %1。服务器可能已关闭，或者被防火墙或代理阻止；请稍候再试。"),
                  f.host);
    case FailureKind::ConnectionLost:
      return Fill(Text("FailLostMsg", "与服务器 %1 的连接在下载完成前中断了。请稍候再试。"), f.host);
    case FailureKind::HttpStatus:
      return StatusText(f);
    case FailureKind::TimedOut:
      return Fill(Text("FailTimeoutMsg", "服务器 %1 长时间没有响应，下载已中止。请稍候再试。"), f.host);
    case FailureKind::TooLarge:
      // Rounds up to whole MB of 1024 * 1024 bytes, so a small limit never reads as 0: 5242880
      // gives 5, and one byte more gives 6.
      return Fill(Text("FailTooLargeMsg", "频道文件太大（超过 %1 MB），没有下载。"),
                  std::to_string((f.limitBytes + 1024 * 1024 - 1) / (1024 * 1024)));
    case FailureKind::NotAFeed:
      return Text("FailNotFeedMsg", "这个地址给出的不是频道文件（RSS 或 Atom），可能是网页或错误页。请检查频道地址。");
    case FailureKind::Certificate:
      return Fill(Text("FailCertificateMsg", "无法与服务器 %1 建立安全连接：它的证书无法验证。"), f.host);
    case FailureKind::BadAddress:
      return Text("FailAddressMsg", "频道地址无效：只能使用 http 或 https 地址，且转向不能过多。");
    case FailureKind::Cancelled:
      return Text("FailCancelledMsg", "下载已取消。");
    case FailureKind::Local:
      return Fill(Text("FailLocalMsg", "无法保存下载的频道文件：%1"), ReasonText(f.detail));
    case FailureKind::Other:
      return Fill(Text("FailOtherMsg", "下载失败：%1"), ReasonText(f.detail));
  }
  // The switch has no default, which lets a compiler warn about a kind added without a text; a
  // value outside the enum ends here.
  return {};
}

std::string ChannelFailureLine(const UpdateFailure& f) {
  // Without this test the prefix would appear with no reason after it.
  if (!f.Failed()) return {};
  return Text("ChannelFailMsg", "最近一次更新失败：") + FailureText(f);
}

std::string BatchSummaryText(int updated, int newItems, int failed) {
  if (failed == 0) return Text("UpdateFinish", "更新完成。");
  std::string text = Text("UpdateSummary", "%1 个频道已更新，%2 条新信息，%3 个失败。");
  // The inserted values are plain numbers, so none can bring in a placeholder that a later step
  // would replace.
  text = ReplaceAllText(text, "%1", std::to_string(updated));
  text = ReplaceAllText(text, "%2", std::to_string(newItems));
  return ReplaceAllText(text, "%3", std::to_string(failed));
}
