// Reasons made by the files, XML, download and account code reach the user in
// the interface's language: every phrase they are made of has words in both
// shipped language files, and paths, numbers and unknown words are kept.
#include "core/settings/ReasonText.h"

#include <gtest/gtest.h>

#include <functional>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/Paths.h"
#include "core/base/Utils.h"
#include "core/channels/OpmlImport.h"
#include "core/channels/UpdateFailure.h"
#include "core/formats/Rss20parser.h"
#include "core/settings/Settings.h"
#include "core/sync/SyncAccount.h"
#include "core/xml/XmlFile.h"

namespace {

bool Ascii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

void UseChinese() { Unwrap(StoreSettingValue(MainSetting, "LanguagePath", "")); }
void UseEnglish() { Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + "English.lng")); }

std::string XmlLoadReason(const std::string& path) {
  pugi::xml_document doc;
  std::string encoding, error;
  EXPECT_FALSE(LoadXmlFile(path, doc, encoding, error));
  return error;
}

std::string OpmlLoadReason(const std::string& path) {
  pugi::xml_document doc;
  std::string error;
  EXPECT_FALSE(LoadOpmlSource(path, doc, error));
  return error;
}

// Real failures of the lower layers, each with what the user must read in Chinese
// and in English, and the part of the reason that stays as it is.
TEST(ReasonText, FailuresOfTheLowerLayersInBothLanguages) {
  TempHome home;
  const std::string dir = home.data();
  WriteAll(dir + "latin1.xml", "<a>caf\xe9</a>");
  WriteAll(dir + "nobody.opml", "<opml version=\"1.0\"><head/></opml>");
  WriteAll(dir + "broken.xml", "<rss><channel></rss>");
  // Big enough to be read as a feed.
  WriteAll(dir + "broken-feed.xml", "<rss><channel><title>" + std::string(600, 't') + "</channel></rss>");
  struct Case {
    const char* name;
    std::function<std::string()> reason;  // made under the language being checked
    const char* chinese;
    const char* english;
    std::string kept;
  } cases[] = {
      {"missing file", [&] { return XmlLoadReason(dir + "gone.xml"); }, "无法读取", "cannot be read", dir + "gone.xml"},
      {"undeclared encoding", [&] { return XmlLoadReason(dir + "latin1.xml"); }, "没有声明编码",
       "no encoding is declared", dir + "latin1.xml"},
      {"parse error", [&] { return XmlLoadReason(dir + "broken.xml"); }, "（位置 ", "at byte ", "mismatch"},
      {"OPML without body", [&] { return OpmlLoadReason(dir + "nobody.opml"); }, "不是 OPML 文件", "not an OPML file",
       dir + "nobody.opml"},
      {"feed that does not load", [&] { return ReadRootInfo(dir + "broken-feed.xml").reason(); },
       "RSS 文件的格式不正确！", "The RSS file format isn't correct!", "mismatch"},
      {"channel list not written",
       [] {
         return FailureText({FailureKind::Local, 0, {}, 0, "the channel list cannot be written"});
       },
       "无法写入频道列表", "the channel list cannot be written", ""},
      {"system's word",
       [] {
         return FailureText({FailureKind::Local, 0, {}, 0, "/x/feeds/a.xml: No space left on device"});
       },
       "磁盘空间不足", "no space left on the disk", "/x/feeds/a.xml"},
      {"account address", [] { return SyncStatus::Fail(SyncErrorKind::Unreachable, "not an http(s) address").Text(); },
       "不是 http 或 https 地址", "not an http(s) address", ""},
      {"unknown word kept", [] { return std::string("/x/y.xml: Connection reset by peer"); },
       "Connection reset by peer", "Connection reset by peer", "/x/y.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseChinese();
    const std::string chinese = ReasonText(c.reason());
    ASSERT_FALSE(chinese.empty());
    EXPECT_NE(chinese.find(c.chinese), std::string::npos) << chinese;
    EXPECT_NE(chinese.find(c.kept), std::string::npos) << chinese;
    UseEnglish();
    const std::string english = ReasonText(c.reason());
    EXPECT_NE(english.find(c.english), std::string::npos) << english;
    EXPECT_NE(english.find(c.kept), std::string::npos) << english;
    EXPECT_TRUE(Ascii(english)) << english;
  }
}

// Every phrase has its words in both files: English is all ASCII (a missing key
// would give the built-in Chinese), and no English word of a phrase is left in
// Chinese (a phrase listed after one it contains would be cut apart).
TEST(ReasonText, EveryPhraseIsInBothFiles) {
  TempHome home;
  for (const ReasonPhrase& p : ReasonPhrases()) {
    const std::string reason = "/data/f.xml: " + ReplaceAllText(p.english, "%1", "42");
    SCOPED_TRACE(reason);
    UseEnglish();
    const std::string english = ReasonText(reason);
    EXPECT_TRUE(Ascii(english)) << english;
    EXPECT_NE(english.find("/data/f.xml: "), std::string::npos) << english;
    UseChinese();
    const std::string chinese = ReasonText(reason);
    std::string letters;
    for (char c : chinese)
      if (std::isalpha(static_cast<unsigned char>(c))) letters += c;
    // What stays: the path, and names that are no words (RSS, OPML, XML, UTF, API, HTTP...).
    for (const char* name :
         {"dataf", "xml", "RSS", "Atom", "OPML", "XML", "UTF", "API", "HTTP", "https", "http", "channel", "body"})
      letters = ReplaceAllText(letters, name, "");
    EXPECT_EQ(letters, "") << chinese;
    if (std::string(p.english).find("%1") != std::string::npos) {
      EXPECT_NE(chinese.find("42"), std::string::npos) << chinese;
      EXPECT_NE(english.find("42"), std::string::npos) << english;
    }
  }
}

}  // namespace
