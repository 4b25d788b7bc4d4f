/*
 * Turns what is typed as an address into the address to open. One letter followed by a colon
 * selects a search engine, and the words after it are encoded in UTF-8 or in the local code page,
 * depending on the engine. Engine hosts and the code page can be changed in the settings, so the
 * tests that resolve addresses start with a TempHome.
 */
#include "core/reader/WebSearch.h"

#include <gtest/gtest.h>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/settings/Settings.h"

TEST(WebSearch, EngineAddresses) {
  TempHome home;
  // The search flag follows from the letter and colon alone: "x:test" keeps its text and yet is
  // flagged, and "c:/home/..." goes to engine c. In "http:" the colon comes too late to count.
  struct Case {
    std::string typed, address;
    bool search;
  } cases[] = {
      // UTF-8 bytes, each as '%' and two upper-case hex digits.
      {"g:天气", "https://www.google.com/search?hl=zh-CN&q=%E5%A4%A9%E6%B0%94&lr=", true},
      {"G:天气", "https://www.google.com/search?hl=zh-CN&q=%E5%A4%A9%E6%B0%94&lr=", true},
      // The local code page (GBK by default).
      {"b:天气", "https://www.baidu.com/s?wd=%CC%EC%C6%F8", true},
      {"g:a b+c", "https://www.google.com/search?hl=zh-CN&q=a+b%2Bc&lr=", true},
      {"y:a&b=c", "https://search.yahoo.com/search?p=a&b=c&ei=UTF-8", true},
      {"z:", "http://p.zhongsou.com/zspage.cgi?dt=1&word=", true},
      {"x:test", "x:test", true},
      {"http://127.0.0.1/", "http://127.0.0.1/", false},
      {"c:/home/user/page.html", "http://search.chinabbs.com/cgi-bin/search?content=/home/user/page.html", true},
      {"d:/page.html", "d:/page.html", true},
      {"g", "g", false},
  };
  for (const Case& c : cases) {
    AddressInput in = ResolveAddressInput(c.typed);
    EXPECT_EQ(in.address, c.address) << c.typed;
    EXPECT_EQ(in.search, c.search) << c.typed;
  }
  EXPECT_EQ(SearchEngines().size(), 14u);
}

TEST(WebSearch, HostsAndCodePageAreSettings) {
  TempHome home;
  // The setting replaces scheme and host, and its trailing slash is not doubled in the address.
  Unwrap(StoreSettingValue(MainSetting, "SearchHostG", "127.0.0.1:8080/"));
  Unwrap(StoreSettingValue(MainSetting, "LocalCodePage", "BIG5"));
  EXPECT_EQ(ResolveAddressInput("g:x").address, "http://127.0.0.1:8080/search?hl=zh-CN&q=x&lr=");
  EXPECT_EQ(ResolveAddressInput("b:天氣").address, "https://www.baidu.com/s?wd=%A4%D1%AE%F0");
}

TEST(WebSearch, LongWordsAreCutByWholeCharacters) {
  TempHome home;
  std::string words;
  for (int i = 0; i < 200; ++i) words += "天";
  // Uncut, 200 characters would take 1800 bytes; at 9 bytes each, 55 of them (495 bytes) fit into
  // 499.
  std::string encoded = EncodeSearchWords(words, true);
  EXPECT_LE(encoded.size(), MaxEncodedSearchBytes);
  EXPECT_EQ(encoded.size() % 9, 0u);  // whole characters of three escaped bytes
  EXPECT_EQ(EncodeSearchWords(std::string(499, 'a'), true).size(), 499u);
  EXPECT_EQ(EncodeSearchWords(std::string(600, 'a'), false).size(), 499u);
}

TEST(WebSearch, HistoryIgnoresCaseAndKeepsOrder) {
  AddressHistory h;
  EXPECT_TRUE(h.Add("http://a/"));
  EXPECT_TRUE(h.Add("http://b/"));
  EXPECT_FALSE(h.Add("HTTP://A/"));
  ASSERT_EQ(h.Items().size(), 2u);
  EXPECT_EQ(h.Items()[0], "http://a/");
}

TEST(WebSearch, HelpTextLines) {
  std::string t = DefaultSearchHelpText();
  // rfind with position 0 can match at the start alone, so this tests a prefix.
  EXPECT_EQ(
      t.rfind("查找时请使用如：引擎代码:关键字 来查找。\n\n如用Google查找：Torvane工作室则是：g:Torvane工作室 \n\n", 0),
      0u);
  EXPECT_NE(t.find("baidu -->b:关键字;\tMSN-->m:关键字;\n\n"), std::string::npos);
  EXPECT_NE(t.find("-->e:关键字;"), std::string::npos);
  const std::string last = "\n\nsohu  -->h:关键字;\n\n";
  EXPECT_EQ(t.substr(t.size() - last.size()), last);
}
