#include "core/extended/Watch.h"

#include <dirent.h>

#include <algorithm>
#include <set>
#include <utility>

#include "core/base/FileIo.h"
#include "core/base/Log.h"
#include "core/base/Paths.h"
#include "core/base/Utils.h"
#include "core/xml/XmlFile.h"

bool WatchSource::LoadBytes(const std::string& bytes) {
  feed_ = {};
  lower_.reset();
  items_.reset();
  // A feed written on one line is searched like any other.
  return DecodeFeedText(bytes, feed_);
}

bool WatchSource::Load(const std::string& feedPath) {
  std::string bytes;
  if (!ReadFileBytes(feedPath, bytes)) return false;
  return LoadBytes(bytes);
}

const std::string& WatchSource::lowerText() {
  if (!lower_) lower_ = AsciiLower(feed_.text);
  return *lower_;
}

const std::vector<std::string_view>& WatchSource::items() {
  if (!items_) items_ = feed_.text.size() > 10 ? ItemTexts(feed_.text) : std::vector<std::string_view>{};
  return *items_;
}

std::string WatchFileOf(const EXTENDED_TREE_INFO_STRUCT& watch) {
  if (CheckExtendedName(watch.path) != ExtendedNameFault::None) return {};
  return ExtendedFolder() + watch.path + WatchExt;
}

WatchMatcher MatcherOf(const EXTENDED_TREE_INFO_STRUCT& watch) {
  return WatchMatcher(CommaTextToKeywords(watch.keywords), ParseWatchFlags(watch.location, watch.options));
}

namespace {
using ItemKey = std::pair<std::string, std::string>;

// Title and link of an item text; the whole text when it is not well-formed.
ItemKey KeyOf(std::string_view item) {
  ItemIdentity id = ReadItemKey(item);
  if (id.ok) return {id.title, id.link};
  return {"\x01" + std::string(item), {}};
}

std::set<ItemKey> KeysInFile(const std::string& path) {
  std::set<ItemKey> keys;
  FeedText file;
  if (!ReadFeedText(path, file)) return keys;
  for (std::string_view item : ItemTexts(file.text)) keys.insert(KeyOf(item));
  return keys;
}
}  // namespace

namespace {
// Adds to found the items of source that match and whose key is not in known
// yet (known grows with them). readKnown fills known the first time a match is
// seen, so a feed without matches never reads the watch file.
void CollectMatches(WatchSource& source, const WatchMatcher& matcher, std::set<ItemKey>& known,
                    const std::function<void()>& readKnown, std::vector<std::string>& found) {
  if (!matcher.QuickTest(source.lowerText())) return;
  const std::string& text = source.text();
  const std::string& lower = source.lowerText();
  for (std::string_view item : source.items()) {
    std::string_view title, description;
    if (!WatchMatcher::SplitItem(item, title, description)) continue;
    // The folded text has the same offsets as the text: no folding per item.
    std::string_view lowerTitle(lower.data() + (title.data() - text.data()), title.size());
    std::string_view lowerDescription(lower.data() + (description.data() - text.data()), description.size());
    if (!matcher.Matches(title, description, lowerTitle, lowerDescription)) continue;
    if (readKnown) readKnown();
    if (!known.insert(KeyOf(item)).second) continue;  // already collected
    found.emplace_back(item);
  }
}
}  // namespace

int SearchSourceForWatch(WatchSource& source, const EXTENDED_TREE_INFO_STRUCT& watch) {
  std::string watchFile = WatchFileOf(watch);
  if (watchFile.empty() || !CreateItemFile(watchFile, "      ", watch.text)) return -1;
  WatchMatcher matcher = MatcherOf(watch);
  std::vector<std::string> found;
  std::set<ItemKey> known;
  bool knownRead = false;
  CollectMatches(
      source, matcher, known,
      [&] {
        if (knownRead) return;
        known = KeysInFile(watchFile);
        knownRead = true;
      },
      found);
  if (found.empty()) return 0;
  if (!AddItemTexts(watchFile, "      ", watch.text, found)) return -1;
  return static_cast<int>(found.size());
}

int SearchFileForWatch(const std::string& feedFile, const EXTENDED_TREE_INFO_STRUCT& watch) {
  std::string watchFile = WatchFileOf(watch);
  if (watchFile.empty() || !CreateItemFile(watchFile, "      ", watch.text)) return -1;
  WatchSource source;
  if (!source.Load(feedFile)) return 0;
  return SearchSourceForWatch(source, watch);
}

namespace {
std::vector<std::string> FeedFiles() {
  std::vector<std::string> names;
  std::string folder = FeedsFolder();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Stores the watch's new counts; the record carries them on when the extended
// file cannot take them (the tree shows them, the file is reported when it is
// next loaded).
void KeepCounts(EXTENDED_TREE_INFO_STRUCT& watch, const std::string& extendedFile) {
  if (Result<> stored = StoreExtendedCounts(watch, extendedFile); !stored) LogWarning("files", stored.reason());
}
}  // namespace

bool SearchWatch(EXTENDED_TREE_INFO_STRUCT& watch, const WatchProgress& progress, const std::string& extendedFile) {
  std::vector<std::string> files = FeedFiles();
  if (files.empty()) return true;
  std::string watchFile = WatchFileOf(watch);
  bool completed = true;
  if (!watchFile.empty() && CreateItemFile(watchFile, "      ", watch.text)) {
    // The watch file is read once and written once, however many feeds match.
    WatchMatcher matcher = MatcherOf(watch);
    std::set<ItemKey> known = KeysInFile(watchFile);
    std::vector<std::string> found;
    WatchSource source;
    for (const std::string& name : files) {
      std::string path = FeedsFolder() + name;
      if (FileSizeOf(path) < 50) continue;
      if (source.Load(path)) CollectMatches(source, matcher, known, {}, found);
      if (progress && !progress(name)) {
        completed = false;
        break;
      }
    }
    if (!found.empty()) AddItemTexts(watchFile, "      ", watch.text, found);
  }
  KeepCounts(watch, extendedFile);
  return completed;
}

namespace {
// The watches of the extended file, read without writing anything: a broken
// file is left for SearchWatchesInFile to set aside.
bool ReadWatches(const std::string& extendedFile, std::vector<EXTENDED_TREE_INFO_STRUCT>& watches) {
  pugi::xml_document doc;
  std::string encoding, error;
  if (!LoadXmlFile(extendedFile, doc, encoding, error)) return false;
  ForEachExtendedOutline(doc, [&](pugi::xml_node outline, const std::vector<int>& place) {
    EXTENDED_TREE_INFO_STRUCT record = ExtendedRecordOf(outline);
    if (record.path.empty() || record.extendedtype != WatchType) return;
    record.place = place;
    watches.push_back(std::move(record));
  });
  return true;
}

// Whether b searches as a did and writes to the same files and outline.
bool SameSearch(const EXTENDED_TREE_INFO_STRUCT& a, const EXTENDED_TREE_INFO_STRUCT& b) {
  return a.text == b.text && a.path == b.path && a.keywords == b.keywords && a.location == b.location &&
         a.options == b.options && a.place == b.place;
}

void MatchWatches(WatchFinds& finds) {
  WatchSource source;
  finds.feedLoaded = source.Load(finds.feedFile);
  finds.found.assign(finds.watches.size(), {});
  if (!finds.feedLoaded) return;
  for (size_t i = 0; i < finds.watches.size(); ++i) {
    std::set<ItemKey> inFeed;
    CollectMatches(source, MatcherOf(finds.watches[i]), inFeed, {}, finds.found[i]);
  }
}

// Writes what finds found, watch by watch, for watches (the extended file's
// records now, searching as finds' did).
std::vector<EXTENDED_TREE_INFO_STRUCT> StoreFinds(const WatchFinds& finds,
                                                  std::vector<EXTENDED_TREE_INFO_STRUCT> watches) {
  std::vector<PlacedOutlineAttrs> counts;
  for (size_t i = 0; i < watches.size(); ++i) {
    EXTENDED_TREE_INFO_STRUCT& w = watches[i];
    const std::string watchFile = WatchFileOf(w);
    // A watch file is made even when the feed could not be read.
    if (!watchFile.empty() && CreateItemFile(watchFile, "      ", w.text) && !finds.found[i].empty()) {
      std::set<ItemKey> known = KeysInFile(watchFile);
      std::vector<std::string> fresh;
      for (const std::string& item : finds.found[i])
        if (known.insert(KeyOf(item)).second) fresh.push_back(item);
      if (!fresh.empty()) AddItemTexts(watchFile, "      ", w.text, fresh);
    }
    // Most changed feeds add nothing to most watches: their outlines stay as
    // they are, and the counts that changed are written at once.
    if (RecountExtended(w)) {
      PlacedOutlineAttrs edit = CountsEditOf(w);
      if (!edit.fallbackPath.empty()) counts.push_back(std::move(edit));
    }
  }
  if (!counts.empty()) {
    if (Result<size_t> stored = SetOutlinesAttrsAt(finds.extendedFile, counts); !stored)
      LogWarning("files", stored.reason());
  }
  return watches;
}
}  // namespace

std::vector<EXTENDED_TREE_INFO_STRUCT> SearchWatchesInFile(const std::string& feedFile,
                                                           const std::string& extendedFile) {
  std::vector<ExtendedNode> nodes;
  std::string error;
  if (!LoadExtendedNodes(extendedFile, nodes, error)) return {};
  WatchFinds finds;
  finds.feedFile = feedFile;
  finds.extendedFile = extendedFile;
  finds.read = true;
  for (const ExtendedNode& top : nodes) {
    auto take = [&](const ExtendedNode& n) {
      if (!n.record.path.empty() && n.record.extendedtype == WatchType) finds.watches.push_back(n.record);
    };
    take(top);
    for (const ExtendedNode& c : top.children) take(c);
  }
  if (finds.watches.empty()) return {};
  MatchWatches(finds);
  return StoreFinds(finds, finds.watches);
}

WatchFinds FindWatchMatches(const std::string& feedFile, const std::string& extendedFile) {
  WatchFinds finds;
  finds.feedFile = feedFile;
  finds.extendedFile = extendedFile;
  finds.read = ReadWatches(extendedFile, finds.watches);
  if (finds.read && !finds.watches.empty()) MatchWatches(finds);
  return finds;
}

std::vector<EXTENDED_TREE_INFO_STRUCT> StoreWatchFinds(const WatchFinds& finds) {
  std::vector<EXTENDED_TREE_INFO_STRUCT> now;
  if (!finds.read || !ReadWatches(finds.extendedFile, now) || now.size() != finds.watches.size() ||
      !std::equal(now.begin(), now.end(), finds.watches.begin(), SameSearch))
    return SearchWatchesInFile(finds.feedFile, finds.extendedFile);
  if (now.empty()) return {};
  return StoreFinds(finds, std::move(now));
}
