// Running watches over feed files: every matching item of a feed is appended to
// the watch's .wah file, unless an item of the same title and link is there.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/Result.h"
#include "core/channels/OpmlFile.h"
#include "core/extended/ExtendedFile.h"
#include "core/extended/ItemFile.h"
#include "core/extended/WatchMatch.h"

// A feed file read once and searched by any number of watches.
class WatchSource {
 public:
  // False when the file is missing or unreadable, whatever its line count.
  bool Load(const std::string& feedPath);
  bool LoadBytes(const std::string& bytes);
  const std::string& text() const { return feed_.text; }
  const std::string& lowerText();
  const std::vector<std::string_view>& items();

 private:
  FeedText feed_;
  std::optional<std::string> lower_;
  std::optional<std::vector<std::string_view>> items_;
};

// The watch's file: ExtendedFolder() + path + ".wah"; "" when path is not a safe name.
std::string WatchFileOf(const EXTENDED_TREE_INFO_STRUCT& watch);
WatchMatcher MatcherOf(const EXTENDED_TREE_INFO_STRUCT& watch);

// Creates the watch's file (title line: six spaces, the name) when missing and
// appends the matching new items of source. Returns the number appended, or -1
// when the watch file could not be written.
int SearchSourceForWatch(WatchSource& source, const EXTENDED_TREE_INFO_STRUCT& watch);
// The same for one feed file (nothing is appended when it cannot be read).
int SearchFileForWatch(const std::string& feedFile, const EXTENDED_TREE_INFO_STRUCT& watch);

// Called with each file name as the search reaches it; returning false stops.
using WatchProgress = std::function<bool(const std::string& fileName)>;

// Runs one watch over every "*.xml" file of the feeds folder (in name order,
// skipping files under 50 bytes), then recounts its file and writes the counts
// to the record and to the extended file. False when stopped by progress.
bool SearchWatch(EXTENDED_TREE_INFO_STRUCT& watch, const WatchProgress& progress = {},
                 const std::string& extendedFile = ExtendedFilePath());

// Runs every watch of the extended file (tree order) over one feed file and
// writes each one's counts. Returns the records of the watches with their new
// counts (empty when the extended file cannot be read).
std::vector<EXTENDED_TREE_INFO_STRUCT> SearchWatchesInFile(const std::string& feedFile,
                                                           const std::string& extendedFile = ExtendedFilePath());

// The search of SearchWatchesInFile in two halves, so that the matching runs
// where the feed was just stored and only the writes where the extended tree
// lives. FindWatchMatches only reads files (the extended file and the feed),
// so any thread may run it; StoreWatchFinds writes what it found.
struct WatchFinds {
  std::string feedFile, extendedFile;
  bool read = false;                               // the extended file was read
  bool feedLoaded = false;                         // and the feed too
  std::vector<EXTENDED_TREE_INFO_STRUCT> watches;  // tree order
  std::vector<std::vector<std::string>> found;     // per watch: its matching items, each once
};
WatchFinds FindWatchMatches(const std::string& feedFile, const std::string& extendedFile = ExtendedFilePath());
// Appends the items found to the watch files (those not there yet) and writes
// the counts that changed; the same as SearchWatchesInFile of the feed. When
// the extended file could not be read then, or its watches are no longer the
// ones searched, the whole search runs anew here.
std::vector<EXTENDED_TREE_INFO_STRUCT> StoreWatchFinds(const WatchFinds& finds);

// Recounts the item file of a bin or watch into record (allinfo, unreadinfo) and
// writes unreadinfo, then allinfo to its outline in the extended file.
// Fails with the reason when the extended file could not be read or written
// (the record keeps the new counts). With onlyChanged, the extended file is
// written only when the counts differ from the record's.
Result<> StoreExtendedCounts(EXTENDED_TREE_INFO_STRUCT& record, const std::string& extendedFile = ExtendedFilePath(),
                             bool onlyChanged = false);
// StoreExtendedCounts in two halves, for writing the counts of several records
// at once (SetOutlinesAttrsAt): the recount, true when the counts changed...
bool RecountExtended(EXTENDED_TREE_INFO_STRUCT& record);
// ...and the edit that writes them (no fallbackPath: the record has no outline).
PlacedOutlineAttrs CountsEditOf(const EXTENDED_TREE_INFO_STRUCT& record);
