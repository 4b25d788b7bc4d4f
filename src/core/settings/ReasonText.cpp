/*
 * Turns an English reason into the user's language by searching it for each phrase of a fixed
 * table and putting that phrase's translation in its place. The table's English texts become
 * regular expressions once, at the first call, and stay paired with their rows by index.
 * Translations are looked up anew for each phrase found, so one set of patterns serves all
 * languages. The text passes through the rows in table order, each working on what the earlier
 * ones left, which makes the order of the table part of the logic.
 */
#include "core/settings/ReasonText.h"

#include <cctype>
#include <regex>

#include "core/settings/Language.h"

namespace {

constexpr const char* Section = "Reasons";

// The phrase as a pattern: literal text, %1 a part on one line (the rest of the
// line when the phrase ends with it), whole words at the phrase's ends.
std::regex PatternOf(const std::string& english) {
  std::string pattern;
  // The cast matters: isalnum is undefined for negative values, which a plain char may hold for
  // bytes above 127.
  auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  if (!english.empty() && isWord(english.front())) pattern += "\\b";
  for (size_t i = 0; i < english.size(); ++i) {
    if (english.compare(i, 2, "%1") == 0) {
      // In mid-phrase the lazy group stops at the first place where the rest of the phrase fits:
      // "no data for 30 seconds" captures 30.
      pattern += i + 2 == english.size() ? "([^\\n]*)" : "([^\\n]*?)";
      ++i;
      continue;
    }
    char c = english[i];
    // Unescaped, the bracket in "(HTTP status %1)" would open a group of its own, and $1 would no
    // longer be the varying part.
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  // A phrase ending in %1 gets this too, as its last character is the digit 1: "at offset 12)"
  // captures 12 and leaves the bracket.
  if (!english.empty() && isWord(english.back())) pattern += "\\b";
  return std::regex(pattern);
}

}  // namespace

// Each English text must match, character for character, what the lower layers produce; if either
// side changes alone, the user sees the English. Were "cannot be written" placed before "the
// channel list cannot be written", it would replace the tail first and the longer phrase would
// never match.
const std::vector<ReasonPhrase>& ReasonPhrases() {
  static const std::vector<ReasonPhrase> phrases = {
      // Feeds the lists and pages read.
      {"RssFormatMsg", "The RSS file format isn't correct!", "RSS 文件的格式不正确！"},
      {"GetChannelInfoMsg", "Get channel info.", "（读取频道信息时）"},
      {"GetRootInfoMsg", "Get RSS root info.", "（读取 RSS 根信息时）"},
      {"GetItemsMsg", "Get Items.", "（读取新闻项目时）"},
      {"NoChannelElementMsg", "no channel element", "文件中没有 channel 元素"},
      {"NoRootElementMsg", "no root element", "文件中没有根元素"},
      {"NoDocumentElementMsg", "no document element", "文件中没有根元素"},
      {"NoBodyElementMsg", "no body element", "不是 OPML 文件：其中没有 body 元素"},
      {"NotXmlMsg", "not an XML file", "不是 XML 文件"},
      {"AtOffsetMsg", "at offset %1", "（位置 %1）"},
      {"UndeclaredEncodingMsg", "undeclared encoding and not UTF-8", "没有声明编码，也不是 UTF-8 编码"},
      {"UnknownEncodingMsg", "unknown encoding \"%1\"", "未知的编码“%1”"},
      {"LocalFeedNotFeedMsg", "not an RSS or Atom feed, so it names no web address to subscribe to",
       "不是 RSS 或 Atom 频道文件，没有可以订阅的网址"},
      {"LocalFeedNoAddressMsg", "the feed does not say the web address it comes from",
       "频道文件没有写明它来自哪个网址"},
      // Files of the program.
      {"ChannelListNotReadMsg", "the channel list has not been read", "频道列表还没有读入"},
      {"ChannelListNotWrittenMsg", "the channel list cannot be written", "无法写入频道列表"},
      {"CannotReadMsg", "cannot be read", "无法读取"},
      {"CannotWriteMsg", "cannot be written", "无法写入"},
      {"CannotCreateMsg", "cannot be created", "无法创建"},
      {"NotBesideProgramMsg", "not found beside the program", "不在程序所在的文件夹中"},
      // Downloads.
      {"NoFeedInAnswerMsg", "no feed in the answer (HTTP status %1)", "服务器的回答（HTTP %1）中没有频道文件"},
      {"NoNetworkMsg", "no network: %1 does not resolve", "网络不可用：无法解析 %1"},
      {"StalledMsg", "no data for %1 seconds", "%1 秒内没有收到数据"},
      {"CannotStartTransferMsg", "cannot start a transfer", "无法开始下载"},
      {"CancelledMsg", "cancelled", "已取消"},
      // Online accounts.
      {"NotHttpAddressMsg", "not an http(s) address", "不是 http 或 https 地址"},
      {"NotApiAnswerMsg", "the answer is not the API's (is this the server's address?)",
       "回答不是 API 的回答（这是服务器的地址吗？）"},
      {"NoSessionMsg", "no session in the login answer", "登录的回答中没有会话"},
      {"HeadlinesNotListMsg", "headlines are not a list", "新闻标题不是列表"},
      {"UnknownServerErrorMsg", "unknown error", "未知错误"},
      {"PasswordUnprotectedMsg", "the password cannot be protected", "无法加密保存密码"},
      {"NoUserNameMsg", "no user name", "没有用户名"},
      {"UnknownAccountTypeMsg", "unknown account type: %1", "未知的账户类型：%1"},
      // The system's words for the most common file errors.
      {"PermissionDeniedMsg", "Permission denied", "没有权限"},
      {"NoSuchFileMsg", "No such file or directory", "文件或文件夹不存在"},
      {"NoSpaceMsg", "No space left on device", "磁盘空间不足"},
      {"ReadOnlyMsg", "Read-only file system", "文件系统是只读的"},
      {"QuotaMsg", "Disk quota exceeded", "超出磁盘配额"},
      {"IsFolderMsg", "Is a directory", "这是一个文件夹"},
      {"NotFolderMsg", "Not a directory", "路径中的一部分不是文件夹"},
  };
  return phrases;
}

std::string ReasonText(const std::string& reason) { return ReasonText(reason, CurrentLanguageFile()); }

std::string ReasonText(const std::string& reason, const std::string& languageFile) {
  // Entry i belongs to row i of ReasonPhrases(), so both must keep the same order and length.
  static const std::vector<std::regex> patterns = [] {
    std::vector<std::regex> all;
    for (const ReasonPhrase& p : ReasonPhrases()) all.push_back(PatternOf(p.english));
    return all;
  }();
  std::string text = reason;
  const std::vector<ReasonPhrase>& phrases = ReasonPhrases();
  for (size_t i = 0; i < phrases.size(); ++i) {
    // The language file is consulted only for phrases that occur in the text.
    if (!std::regex_search(text, patterns[i])) continue;
    std::string words = CaptionIn(languageFile, Section, phrases[i].key, phrases[i].text);
    // As a replacement format: "$" is literal, "%1" the varying part.
    std::string format;
    for (size_t c = 0; c < words.size(); ++c) {
      if (words[c] == '$') {
        // In a replacement format "$$" yields one dollar sign.
        format += "$$";
      } else if (words.compare(c, 2, "%1") == 0) {
        format += "$1";
        ++c;
      } else {
        format += words[c];
      }
    }
    // Replaces every occurrence and carries the result to the next row, so a reason made of
    // several phrases is translated piece by piece.
    text = std::regex_replace(text, patterns[i], format);
  }
  return text;
}
