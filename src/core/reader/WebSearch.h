// The address box of the navigation bar: web searches by a one-letter engine
// code ("g:words"), plain addresses and the history of typed addresses.
#pragma once

#include <string>
#include <vector>

struct SearchEngine {
  char code;                // upper-case letter typed before the colon
  const char* label;        // name in the search help
  bool utf8;                // words in UTF-8 (else in the local code page)
  const char* pathQuery;    // "%s" stands for the encoded words
  const char* defaultHost;  // scheme and host; setting "SearchHost" + code overrides it
};

// The fourteen engines, in code order.
const std::vector<SearchEngine>& SearchEngines();
// The engine of code (any case), or nullptr.
const SearchEngine* FindSearchEngine(char code);
// Scheme and host of the engine: setting MainSetting/"SearchHost<code>" or the
// default; a value without a scheme gets "http://", a trailing '/' is dropped.
std::string SearchEngineHost(const SearchEngine& engine);

// Longest encoded search text; longer words are cut by whole characters.
inline constexpr size_t MaxEncodedSearchBytes = 499;
// The words encoded for a query string: UTF-8 bytes, or the bytes of the local
// code page (setting LocalCodePage), through UrlEncodeBytes; cut as above.
std::string EncodeSearchWords(const std::string& words, bool utf8);

struct AddressInput {
  bool search = false;  // the text had a colon as its second character
  std::string address;  // what the reader opens
};
// What the address box does with its text: "c:words" with a known engine code c
// gives the engine's address; any other "x:..." is opened as typed; all other
// text is an address as typed.
AddressInput ResolveAddressInput(const std::string& text);

// Addresses typed in this run, in the order entered, without duplicates
// (letter case ignored).
class AddressHistory {
 public:
  // False when an entry equal to address ignoring case is there already.
  bool Add(const std::string& address);
  const std::vector<std::string>& Items() const { return items_; }

 private:
  std::vector<std::string> items_;
};

// The default text of the search help box (each line followed by an empty line).
std::string DefaultSearchHelpText();
inline constexpr const char* DefaultSearchHelpTitle = "搜索帮助";
