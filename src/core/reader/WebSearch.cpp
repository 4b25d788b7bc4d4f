/*
 * Turns the text of the address box into the address to open. ResolveAddressInput tests the second
 * character for a colon, finds the engine in a fixed table by the letter before it, encodes the
 * rest in the character set that engine expects and joins host, path and words. The history of
 * typed addresses stands apart from this path, and the help text borrows one engine name from the
 * table.
 */
#include "core/reader/WebSearch.h"

#include <algorithm>
#include <cctype>

#include "core/base/Utils.h"
#include "core/settings/LocalCodePage.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"

const std::vector<SearchEngine>& SearchEngines() {
  // Built on the first call and constant afterwards, so the pointers FindSearchEngine returns stay
  // valid. Codes must be upper case because the lookup raises the typed letter first, and each
  // pathQuery brings the '/' that SearchEngineHost strips from the host.
  static const std::vector<SearchEngine> engines = {
      {'B', "baidu", false, "/s?wd=%s", "https://www.baidu.com"},
      {'C', "chinabbs", false, "/cgi-bin/search?content=%s", "http://search.chinabbs.com"},
      {'E', "e.pku.edu.cn", false, "/cgi-bin/allsearch?cdtype=GB&word=%s", "http://e.pku.edu.cn"},
      {'F', "FeedsS", true, "/feedss?q=%s", "http://www.feedss.com"},
      {'G', "Google", true, "/search?hl=zh-CN&q=%s&lr=", "https://www.google.com"},
      {'H', "sohu", false, "/web?query=%s", "http://www.sohu.com"},
      {'I', "yisou", false, "/search?p=%s", "http://www.yisou.com"},
      {'M', "MSN", true, "/results.aspx?q=%s", "http://search.msn.com"},
      {'O', "163", false, "/so.php?q=%s", "http://so.163.com"},
      {'Q', "qisobaso", false, "/bin/search.cgi?q=%s", "http://www.qisobaso.com"},
      {'S', "SoGou", false, "/web?query=%s", "https://www.sogou.com"},
      {'T', "teein", false, "/results.aspx?q=%s", "http://www.teein.com"},
      {'Y', "yahoo", true, "/search?p=%s&ei=UTF-8", "https://search.yahoo.com"},
      {'Z', "zhongsou", false, "/zspage.cgi?dt=1&word=%s", "http://p.zhongsou.com"},
  };
  return engines;
}

const SearchEngine* FindSearchEngine(char code) {
  char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(code)));
  for (const SearchEngine& e : SearchEngines())
    if (e.code == upper) return &e;
  return nullptr;
}

std::string SearchEngineHost(const SearchEngine& engine) {
  std::string host = SearchHostSetting(engine.code, engine.defaultHost);
  if (host.find("://") == std::string::npos) host = "http://" + host;
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

std::string EncodeSearchWords(const std::string& words, bool utf8) {
  std::string w = words;
  // Shortens the words before encoding, so no escape is cut in half. Each pass removes at least
  // one byte, and empty text ends the loop. With bytes written as %XX, a three-byte character
  // takes 9 places: 60 of them need 540, so five are dropped to reach 495.
  for (;;) {
    std::string encoded = utf8 ? UrlEncodeUtf8(w) : UrlEncodeBytes(Utf8ToLocalCodePage(w));
    if (encoded.size() <= MaxEncodedSearchBytes || w.empty()) return encoded;
    // Drop the last UTF-8 character and try again.
    size_t cut = w.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(w[cut]) & 0xC0) == 0x80) --cut;
    w.resize(cut);
  }
}

AddressInput ResolveAddressInput(const std::string& text) {
  AddressInput in;
  in.address = text;
  if (text.size() < 2 || text[1] != ':') return in;
  in.search = true;
  const SearchEngine* engine = FindSearchEngine(text[0]);
  // With an unknown letter, search stays true and address is still the text as typed.
  if (!engine) return in;
  std::string encoded = EncodeSearchWords(text.substr(2), engine->utf8);
  in.address = SearchEngineHost(*engine) + ReplaceAllText(engine->pathQuery, "%s", encoded);
  return in;
}

bool AddressHistory::Add(const std::string& address) {
  std::string key = AsciiLower(address);
  // Lowered copies are compared but the text is stored as typed, so the first spelling entered is
  // the one kept.
  if (std::any_of(items_.begin(), items_.end(), [&](const std::string& s) { return AsciiLower(s) == key; }))
    return false;
  items_.push_back(address);
  return true;
}

std::string DefaultSearchHelpText() {
  // Relies on the table having an entry with code 'E', since the lookup gives nullptr for a code
  // it does not hold.
  std::string host = FindSearchEngine('E')->label;
  const std::string lines[] = {
      "查找时请使用如：引擎代码:关键字 来查找。",
      "如用Google查找：Torvane工作室则是：g:Torvane工作室 ",
      "baidu -->b:关键字;\tMSN-->m:关键字;",
      "SoGou -->s:关键字;\tzhongsou-->z:关键字;",
      "yahoo -->y:关键字;\t163  -->o:关键字;",
      "FeedsS-->f:关键字;\tqisobaso-->q:关键字;",
      "yisou -->i:关键字;\t" + host + "-->e:关键字;",
      "teein -->t:关键字;\tchinabbs-->c:关键字;",
      "sohu  -->h:关键字;",
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\n\n";
  return text;
}
