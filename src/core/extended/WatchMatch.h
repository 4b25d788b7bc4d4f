// The matching rules of a watch: which items of a feed carry its keywords.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/Utils.h"

// The watch's search places ("location": titles, descriptions) and options
// ("options": whole words, match case, all keywords), one "0"/"1" character each;
// a missing character counts as "0".
struct WatchFlags {
  bool inTitle = true;
  bool inDesc = true;
  bool wholeWords = true;
  bool matchCase = false;
  bool allWords = false;
};
WatchFlags ParseWatchFlags(const std::string& location, const std::string& options);
std::string LocationText(const WatchFlags& flags);
std::string OptionsText(const WatchFlags& flags);

// Keywords as comma text: commas between them, a keyword in double quotes (inner
// quotes doubled) when it holds a blank, a comma, a double quote or a control
// character. Read back with the comma-text rules of outline paths.
std::string KeywordsToCommaText(const std::vector<std::string>& keywords);
std::vector<std::string> CommaTextToKeywords(const std::string& text);

// One watch's keywords and flags, prepared for matching many texts.
class WatchMatcher {
 public:
  WatchMatcher(std::vector<std::string> keywords, WatchFlags flags);

  // Whether any non-empty keyword occurs in the text, ignoring letter case.
  // lowerText is the text after AsciiLower.
  bool QuickTest(std::string_view lowerText) const;

  // Whether an item with this raw title and description matches.
  bool Matches(std::string_view title, std::string_view description) const;
  // The same with the texts already passed through AsciiLower.
  bool Matches(std::string_view title, std::string_view description, std::string_view lowerTitle,
               std::string_view lowerDescription) const;

  // Title and description of a raw item text: between the first <title> and the
  // next </title> (tags in any letter case), likewise for description. False when
  // the item lacks either pair.
  static bool SplitItem(std::string_view item, std::string_view& title, std::string_view& description);

  const WatchFlags& flags() const { return flags_; }
  bool HasKeyword() const;

 private:
  int Hits(std::string_view text, std::string_view lowerText) const;

  std::vector<std::string> keywords_;
  std::vector<std::string> lowerKeywords_;
  WatchFlags flags_;
};
