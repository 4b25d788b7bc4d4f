#include "core/extended/Watch.h"

#include <dirent.h>

#include <algorithm>
#include <set>
#include <utility>

#include "core/base/FileIo.h"
#include "core/base/Log.h"
#include "core/base/Paths.h"
#include "core/base/Utils.h"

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

std::vector<EXTENDED_TREE_INFO_STRUCT> SearchWatchesInFile(const std::string& feedFile,
                                                           const std::string& extendedFile) {
  std::vector<EXTENDED_TREE_INFO_STRUCT> done;
  std::vector<ExtendedNode> nodes;
  std::string error;
  if (!LoadExtendedNodes(extendedFile, nodes, error)) return done;
  std::vector<EXTENDED_TREE_INFO_STRUCT> watches;
  for (const ExtendedNode& top : nodes) {
    auto take = [&](const ExtendedNode& n) {
      if (!n.record.path.empty() && n.record.extendedtype == WatchType) watches.push_back(n.record);
    };
    take(top);
    for (const ExtendedNode& c : top.children) take(c);
  }
  if (watches.empty()) return done;
  WatchSource source;
  bool loaded = source.Load(feedFile);
  for (EXTENDED_TREE_INFO_STRUCT& w : watches) {
    if (loaded)
      SearchSourceForWatch(source, w);
    else if (!WatchFileOf(w).empty())
      CreateItemFile(WatchFileOf(w), "      ", w.text);
    KeepCounts(w, extendedFile);
    done.push_back(w);
  }
  return done;
}
