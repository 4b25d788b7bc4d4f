#include "core/store/LocalFeedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/base/Encoding.h"
#include "core/base/FileIo.h"
#include "core/base/Utils.h"
#include "core/formats/FeedDate.h"
#include "core/formats/Rss20parser.h"
#include "core/settings/SettingsKeys.h"
#include "core/xml/XmlFile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Feed files are edited keeping their layout: whitespace, comments and
// processing instructions stay, and line breaks are not rewritten.
constexpr unsigned RawParseFlags = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_declaration |
                                   pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype | pugi::parse_ws_pcdata;

bool IsBlank(const char* s) {
  for (; *s; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
  return true;
}

bool IsBlankText(pugi::xml_node n) { return n.type() == pugi::node_pcdata && IsBlank(n.value()); }

// First child that is not whitespace-only text.
pugi::xml_node FirstSignificant(pugi::xml_node parent) {
  pugi::xml_node c = parent.first_child();
  while (c && IsBlankText(c)) c = c.next_sibling();
  return c;
}

std::string WithLf(const char* s) {
  std::string out;
  for (; *s; ++s) {
    if (*s == '\r') {
      out += '\n';
      if (s[1] == '\n') ++s;
    } else {
      out += *s;
    }
  }
  return out;
}

// The element-text rule on a layout-keeping document: whitespace-only text is
// skipped and line breaks read as LF, as the plain readers see them.
std::string RawText(pugi::xml_node node) {
  if (!node) return {};
  pugi::xml_node first = FirstSignificant(node);
  if (!first) return {};
  while (first.type() == pugi::node_element) {
    pugi::xml_node inner = FirstSignificant(first);
    if (!inner) return {};
    first = inner;
  }
  return WithLf(first.value());
}

struct RawDoc {
  pugi::xml_document doc;
  std::string encoding;
  size_t sourceSize = 0;
  bool lossless = false;  // the bytes read as they stand (no U+FFFD put in)
};

// Buffers kept between calls: fresh multi-megabyte buffers cost more in page
// faults than the work itself.
std::string& ScratchBytes() {
  thread_local std::string b;
  return b;
}
std::string& ScratchText() {
  thread_local std::string b;
  return b;
}
void TrimScratch() {
  constexpr size_t kKeep = 16 << 20;
  for (std::string* b : {&ScratchBytes(), &ScratchText()})
    if (b->capacity() > kKeep) std::string().swap(*b);
}

bool LoadRaw(const std::string& path, RawDoc& d, std::string& error) {
  std::string& bytes = ScratchBytes();
  if (!ReadFileBytes(path, bytes)) {
    error = path + ": cannot be read";
    return false;
  }
  d.sourceSize = bytes.size();
  if (!ParseXmlBytes(bytes, d.doc, d.encoding, error, RawParseFlags, &d.lossless)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool SaveRaw(const RawDoc& d, const std::string& path, std::string& error) {
  std::string& text = ScratchText();
  text.clear();
  text.reserve(d.sourceSize + d.sourceSize / 16 + 4096);
  XmlStringWriter w(text);
  // The nodes before and after the document element each take a line of their own.
  for (pugi::xml_node n = d.doc.first_child(); n; n = n.next_sibling()) {
    n.print(w, "", pugi::format_raw | pugi::format_no_empty_element_tags, pugi::encoding_utf8);
    text += "\r\n";
  }
  bool ok;
  if (IsUtf8Name(d.encoding)) {
    ok = WriteFileAtomic(path, text, &error);
  } else {
    std::string& bytes = ScratchBytes();
    ok = FromUtf8(text, d.encoding, bytes, &error);
    if (!ok)
      error = path + ": " + error;
    else
      ok = WriteFileAtomic(path, bytes, &error);
  }
  TrimScratch();
  return ok;
}

// The element that holds the items: the document element's "channel" child,
// or its first element child when it has none. Comments, processing
// instructions and whitespace before it do not count.
pugi::xml_node ItemParent(pugi::xml_document& doc) {
  pugi::xml_node root = doc.document_element();
  if (pugi::xml_node channel = root.child("channel")) return channel;
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return c;
  return {};
}

// The items: children named exactly "item", with children, of the channel.
template <typename F>
void ForEachItem(pugi::xml_document& doc, F f) {
  pugi::xml_node channel = ItemParent(doc);
  if (!channel) return;
  for (pugi::xml_node c = channel.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || std::strcmp(c.name(), "item") != 0 || !FirstSignificant(c)) continue;
    if (!f(c)) return;
  }
}

pugi::xml_node FindItem(pugi::xml_document& doc, const std::string& title) {
  std::string wanted = WithLf(title.c_str());
  pugi::xml_node found;
  ForEachItem(doc, [&](pugi::xml_node item) {
    if (RawText(item.child("title")) == wanted) {
      found = item;
      return false;
    }
    return true;
  });
  return found;
}

// Sets child `field` of item to value, appending it (indented like the item's
// other children) when missing.
void SetChildText(pugi::xml_node item, const std::string& field, const std::string& value) {
  pugi::xml_node el = item.child(field.c_str());
  if (!el) {
    pugi::xml_node last = item.last_child();
    if (last && IsBlankText(last)) {
      // Indent like the last element child: reuse the whitespace before it.
      pugi::xml_node prevElement = last.previous_sibling();
      std::string indent = "\r\n";
      if (prevElement && prevElement.previous_sibling() && IsBlankText(prevElement.previous_sibling()))
        indent = prevElement.previous_sibling().value();
      el = item.insert_child_before(pugi::node_element, last);
      el.set_name(field.c_str());
      item.insert_child_before(pugi::node_pcdata, el).set_value(indent.c_str());
    } else {
      el = item.append_child(field.c_str());
    }
  }
  while (el.first_child()) el.remove_child(el.first_child());
  el.append_child(pugi::node_pcdata).set_value(value.c_str());
}

// Counting "<item>" and "<read>Y</read>" in any letter case.
constexpr char kItem[] = "<item>";
constexpr char kRead[] = "<read>y</read>";

inline bool MatchFolded(const char* p, const char* pat, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    unsigned char w = static_cast<unsigned char>(pat[i]);
    if (w >= 'a' && w <= 'z') c |= 0x20;
    if (c != w) return false;
  }
  return true;
}

// Positions where the six bytes "<item>" / "<read>" start, any case, found
// sixteen at a time.
template <typename F>
void ScanSixByteTag(const char* data, size_t n, const char* tag, F onMatch) {
  size_t i = 0;
#if defined(__SSE2__)
  if (n >= 6 + 16) {
    const __m128i lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), fold = _mm_set1_epi8(0x20);
    const __m128i c1 = _mm_set1_epi8(tag[1]), c2 = _mm_set1_epi8(tag[2]), c3 = _mm_set1_epi8(tag[3]),
                  c4 = _mm_set1_epi8(tag[4]);
    for (; i + 16 + 5 <= n; i += 16) {
      const char* p = data + i;
      __m128i m = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lt);
      m = _mm_and_si128(m, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 5)), gt));
      int quick = _mm_movemask_epi8(m);
      if (!quick) continue;
      m = _mm_and_si128(
          m, _mm_cmpeq_epi8(_mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), fold), c1));
      m = _mm_and_si128(
          m, _mm_cmpeq_epi8(_mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2)), fold), c2));
      m = _mm_and_si128(
          m, _mm_cmpeq_epi8(_mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3)), fold), c3));
      m = _mm_and_si128(
          m, _mm_cmpeq_epi8(_mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)), fold), c4));
      unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(m));
      while (bits) {
        unsigned b = static_cast<unsigned>(__builtin_ctz(bits));
        bits &= bits - 1;
        // Folding with 0x20 also maps '@'..'^' onto letters' neighbours; check exactly.
        if (MatchFolded(p + b, tag, 6)) onMatch(i + b);
      }
    }
  }
#endif
  for (; i + 6 <= n; ++i)
    if (data[i] == '<' && MatchFolded(data + i, tag, 6)) onMatch(i);
}

int CountInBytes(const std::string& bytes, bool subtractRead) {
  int items = 0;
  ScanSixByteTag(bytes.data(), bytes.size(), kItem, [&](size_t) { ++items; });
  if (!subtractRead) return items;
  int read = 0;
  ScanSixByteTag(bytes.data(), bytes.size(), "<read>", [&](size_t pos) {
    if (pos + 14 <= bytes.size() && MatchFolded(bytes.data() + pos, kRead, 14)) ++read;
  });
  return items - read;
}

struct ChannelDates {
  std::string pubDate, lastBuildDate;
};

bool SameVersion(const ChannelDates& stored, const ChannelDates& fresh) {
  if (fresh.pubDate.empty() || stored.pubDate.empty()) {
    if (fresh.lastBuildDate.empty() && stored.lastBuildDate.empty()) return false;
    return fresh.lastBuildDate == stored.lastBuildDate;
  }
  return fresh.pubDate == stored.pubDate;
}

ChannelDates DatesOf(const std::string& path) {
  // A stored file that does not load has no dates: it is never the same version.
  RSS20_ChannelStruct c = TRSS20Parser(path).ReadChannel().value_or({});
  return {c.pubDate, c.lastBuildDate};
}

ChannelDates DatesOfRaw(pugi::xml_document& doc) {
  pugi::xml_node root = doc.document_element();
  pugi::xml_node channel = root.child("channel");
  return {RawText(channel.child("pubDate")), RawText(channel.child("lastBuildDate"))};
}

struct Marks {
  pugi::xml_node read, hide;
};

// The stored items by the keys that identify an article; each map keeps the
// first item (in file order) with that key.
struct OldItems {
  std::vector<Marks> marks;
  using Index = std::unordered_map<std::string, size_t>;
  Index byGuid;               // items with a guid
  Index byLink;               // items with a link
  Index byLinkNoGuid;         // items with a link and no guid
  Index byTitle;              // every item
  Index byTitleNoGuid;        // items without a guid
  Index byTitleNoLink;        // items without a link
  Index byTitleNoGuidNoLink;  // items with neither
};

struct ItemKeys {
  std::string guid, link, title;
};

ItemKeys KeysOf(pugi::xml_node item) {
  return {TrimSpace(RawText(item.child("guid"))), TrimSpace(RawText(item.child("link"))), RawText(item.child("title"))};
}

OldItems IndexOldItems(pugi::xml_document& doc) {
  OldItems old;
  ForEachItem(doc, [&](pugi::xml_node item) {
    size_t i = old.marks.size();
    old.marks.push_back({item.child("read"), item.child("hide")});
    ItemKeys k = KeysOf(item);
    bool g = !k.guid.empty(), l = !k.link.empty();
    if (g) old.byGuid.emplace(k.guid, i);
    if (l) old.byLink.emplace(k.link, i);
    if (l && !g) old.byLinkNoGuid.emplace(k.link, i);
    old.byTitle.emplace(k.title, i);
    if (!g) old.byTitleNoGuid.emplace(k.title, i);
    if (!l) old.byTitleNoLink.emplace(k.title, i);
    if (!g && !l) old.byTitleNoGuidNoLink.emplace(k.title, i);
    return true;
  });
  return old;
}

// The stored item that is the same article as an item with keys k: a pair is
// compared by guid when both have one, else by link when both have one, else by
// title. The first such item in file order, or npos.
size_t FindSameArticle(const OldItems& old, const ItemKeys& k) {
  size_t best = std::string::npos;
  auto consider = [&](const OldItems::Index& m, const std::string& key) {
    auto it = m.find(key);
    if (it != m.end() && it->second < best) best = it->second;
  };
  bool g = !k.guid.empty(), l = !k.link.empty();
  if (g && l) {
    consider(old.byGuid, k.guid);
    consider(old.byLinkNoGuid, k.link);
    consider(old.byTitleNoGuidNoLink, k.title);
  } else if (g) {
    consider(old.byGuid, k.guid);
    consider(old.byTitleNoGuid, k.title);
  } else if (l) {
    consider(old.byLink, k.link);
    consider(old.byTitleNoLink, k.title);
  } else {
    consider(old.byTitle, k.title);
  }
  return best;
}

// Gives each item of fresh the read and hide marks of the same stored article.
// True when a mark was given. newItems counts the items of fresh that are no
// stored article.
bool CarryMarks(pugi::xml_document& fresh, pugi::xml_document& stored, int& newItems) {
  OldItems old = IndexOldItems(stored);
  bool changed = false;
  ForEachItem(fresh, [&](pugi::xml_node item) {
    size_t i = old.marks.empty() ? std::string::npos : FindSameArticle(old, KeysOf(item));
    if (i == std::string::npos) {
      ++newItems;
      return true;
    }
    const Marks& m = old.marks[i];
    if (m.read) {
      SetChildText(item, "read", RawText(m.read));
      changed = true;
    }
    if (m.hide) {
      SetChildText(item, "hide", RawText(m.hide));
      changed = true;
    }
    return true;
  });
  return changed;
}

// ---- history: items that left the feed ------------------------------------------

std::string UtcStamp(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

bool IsYes(pugi::xml_node mark) {
  std::string v = TrimSpace(RawText(mark));
  return v == "Y" || v == "y";
}

// Read or hidden: the user is done with it.
bool DealtWith(pugi::xml_node item) { return IsYes(item.child("read")) || IsYes(item.child("hide")); }

// The time a kept item's days count from; fallback when it has none or it does not read.
std::time_t KeptSince(pugi::xml_node item, std::time_t fallback) {
  pugi::xml_node kept = item.child(KeptElement);
  if (!kept) return fallback;
  std::optional<FeedTime> t = ParseIsoDate(TrimSpace(RawText(kept)));
  return t ? static_cast<std::time_t>(t->epoch()) : fallback;
}

// Removes item together with the line break and indent before it.
void RemoveItem(pugi::xml_node item) {
  pugi::xml_node parent = item.parent();
  pugi::xml_node before = item.previous_sibling();
  if (before && IsBlankText(before)) parent.remove_child(before);
  parent.remove_child(item);
}

// Drops the kept items whose time is over: read or hidden ones older than
// readDays, and those past the first maxRead of them in file order. Unread kept
// items stay. True when one was dropped.
bool DropExpiredKept(pugi::xml_document& doc, const FeedHistory& h, std::time_t now) {
  std::vector<pugi::xml_node> drop;
  int readKept = 0;
  const std::time_t maxAge = static_cast<std::time_t>(std::max(h.readDays, 0)) * 24 * 60 * 60;
  ForEachItem(doc, [&](pugi::xml_node item) {
    if (!item.child(KeptElement) || !DealtWith(item)) return true;
    if (now - KeptSince(item, now) >= maxAge || readKept >= h.maxRead)
      drop.push_back(item);
    else
      ++readKept;
    return true;
  });
  for (pugi::xml_node item : drop) RemoveItem(item);
  return !drop.empty();
}

// Copies the stored items that are no article of fresh to the end of fresh's
// items, marked as kept: the items that just left first (they are the newest),
// then those kept before, each in file order. An unread item's time is now, so
// that once read it keeps its days from about when it was read; a read one
// keeps the time it had, or now when it just left. Returns the number copied.
int CopyLeftItems(pugi::xml_document& fresh, pugi::xml_document& stored, std::time_t now) {
  pugi::xml_node channel = ItemParent(fresh);
  if (!channel) return 0;
  OldItems live = IndexOldItems(fresh);
  std::vector<pugi::xml_node> left;
  ForEachItem(stored, [&](pugi::xml_node item) {
    if (live.marks.empty() || FindSameArticle(live, KeysOf(item)) == std::string::npos) left.push_back(item);
    return true;
  });
  if (left.empty()) return 0;
  std::stable_partition(left.begin(), left.end(), [](pugi::xml_node n) { return !n.child(KeptElement); });

  pugi::xml_node anchor;
  ForEachItem(fresh, [&](pugi::xml_node item) {
    anchor = item;
    return true;
  });
  std::string indent = "\r\n";
  if (anchor && anchor.previous_sibling() && IsBlankText(anchor.previous_sibling()))
    indent = anchor.previous_sibling().value();
  for (pugi::xml_node item : left) {
    std::time_t since = DealtWith(item) ? KeptSince(item, now) : now;
    pugi::xml_node ws;
    if (anchor) {
      ws = channel.insert_child_after(pugi::node_pcdata, anchor);
    } else if (pugi::xml_node last = channel.last_child(); last && IsBlankText(last)) {
      ws = channel.insert_child_before(pugi::node_pcdata, last);
    } else {
      ws = channel.append_child(pugi::node_pcdata);
    }
    ws.set_value(indent.c_str());
    anchor = channel.insert_copy_after(item, ws);
    SetChildText(anchor, KeptElement, UtcStamp(since));
  }
  return static_cast<int>(left.size());
}

void CountStored(const std::string& storedPath, FeedReplaceResult& result) {
  std::string bytes;
  ReadFileBytes(storedPath, bytes);
  result.allinfo = CountInBytes(bytes, false);
  result.unreadinfo = CountInBytes(bytes, true);
}

}  // namespace

FeedHistory FeedHistoryFromSettings(std::time_t now) {
  FeedHistory h;
  h.readDays = SettingNumber(Key::HistoryReadDays);
  h.maxRead = SettingNumber(Key::HistoryReadMax);
  if (h.readDays < 0) h.readDays = FallbackNumber(Key::HistoryReadDays);
  if (h.maxRead < 0) h.maxRead = FallbackNumber(Key::HistoryReadMax);
  h.now = now;
  return h;
}

namespace {
ReadMarksObserver& MarksObserver() {
  static ReadMarksObserver observer;
  return observer;
}
void TellMarks(const std::string& path, const std::vector<std::string>& guids, bool read) {
  if (!guids.empty() && MarksObserver()) MarksObserver()(path, guids, read);
}
ReadMarksObserver& StarsObserver() {
  static ReadMarksObserver observer;
  return observer;
}
}  // namespace

void SetReadMarksObserver(ReadMarksObserver observer) { MarksObserver() = std::move(observer); }
void SetStarredMarksObserver(ReadMarksObserver observer) { StarsObserver() = std::move(observer); }

std::unique_lock<std::mutex> LockFeedFile(const std::string& path) {
  // A few locks shared by hash: two files rarely wait for each other, and no
  // table of paths grows.
  static std::mutex locks[64];
  return std::unique_lock<std::mutex>(locks[std::hash<std::string>{}(path) % 64]);
}

namespace {
// The guids of the items a mark write changed, by mark.
struct MarkedItems {
  std::vector<std::string> read;
  std::vector<std::string> starred;
};

// The frame of every mark write: under the file's lock, loads the stored feed,
// lets mark change it and saves it when mark says so; then, with the lock
// released, tells the observers that the items mark listed are now read or
// starred (value) or unread or not starred (!value). mark(doc, marked) adds
// the guid of every item whose read or starred mark it changed to marked and
// returns whether the file is to be saved.
template <typename Mark>
bool MarkStoredItems(const std::string& path, bool value, std::string* error, Mark mark) {
  auto lock = LockFeedFile(path);
  RawDoc d;
  std::string err;
  MarkedItems marked;
  if (!LoadRaw(path, d, err) || (mark(d.doc, marked) && !SaveRaw(d, path, err))) {
    if (error) *error = err;
    return false;
  }
  lock.unlock();  // the observer may read or write the file itself
  TellMarks(path, marked.read, value);
  if (!marked.starred.empty() && StarsObserver()) StarsObserver()(path, marked.starred, value);
  return true;
}
}  // namespace

bool SetItemField(const std::string& path, const std::string& title, const std::string& field, const std::string& value,
                  std::string* error) {
  return MarkStoredItems(path, value == "Y", error, [&](pugi::xml_document& doc, MarkedItems& marked) {
    if (pugi::xml_node item = FindItem(doc, title)) {
      if (field == "read" && RawText(item.child("read")) != value) marked.read.push_back(RawText(item.child("guid")));
      if (field == "starred" && (RawText(item.child("starred")) == "Y") != (value == "Y"))
        marked.starred.push_back(RawText(item.child("guid")));
      SetChildText(item, field, value);
    }
    return true;
  });
}

std::string GetItemField(const std::string& path, const std::string& title, const std::string& field,
                         std::string* error) {
  RawDoc d;
  std::string err;
  if (!LoadRaw(path, d, err)) {
    if (error) *error = err;
    return {};
  }
  pugi::xml_node item = FindItem(d.doc, title);
  if (!item) return {};
  return RawText(item.child(field.c_str()));
}

bool MarkAllItemsRead(const std::string& path, std::vector<std::string>* newlyRead, std::string* error) {
  return MarkStoredItems(path, true, error, [&](pugi::xml_document& doc, MarkedItems& marked) {
    bool changed = false;
    ForEachItem(doc, [&](pugi::xml_node item) {
      if (RawText(item.child("read")) != "Y") {
        SetChildText(item, "read", "Y");
        if (newlyRead) newlyRead->push_back(RawText(item.child("title")));
        marked.read.push_back(RawText(item.child("guid")));
        changed = true;
      }
      return true;
    });
    return changed;
  });
}

bool MarkItemsUnread(const std::string& path, const std::vector<std::string>& titles, std::string* error) {
  return MarkStoredItems(path, false, error, [&](pugi::xml_document& doc, MarkedItems& marked) {
    std::unordered_map<std::string, int> wanted;
    for (const std::string& t : titles) ++wanted[WithLf(t.c_str())];
    bool changed = false;
    ForEachItem(doc, [&](pugi::xml_node item) {
      auto it = wanted.find(RawText(item.child("title")));
      if (it != wanted.end() && it->second > 0 && RawText(item.child("read")) == "Y") {
        --it->second;
        SetChildText(item, "read", "N");
        marked.read.push_back(RawText(item.child("guid")));
        changed = true;
      }
      return true;
    });
    return changed;
  });
}

int CountItems(const std::string& path, bool subtractRead) {
  std::string bytes;
  if (!FileExists(path) || !ReadFileBytes(path, bytes)) return 0;
  return CountInBytes(bytes, subtractRead);
}

bool FeedUnchanged(const std::string& storedPath, const std::string& newPath) {
  if (!FileExists(storedPath)) return false;
  if (!FileExists(newPath)) return true;
  return SameVersion(DatesOf(storedPath), DatesOf(newPath));
}

FeedReplaceResult ReplaceStoredFeed(const std::string& storedPath, const std::string& newPath) {
  return ReplaceStoredFeed(storedPath, newPath, FeedHistoryFromSettings(std::time(nullptr)));
}

FeedReplaceResult ReplaceStoredFeed(const std::string& storedPath, const std::string& newPath,
                                    const FeedHistory& history) {
  auto lock = LockFeedFile(storedPath);
  const std::time_t now = history.now ? history.now : std::time(nullptr);
  FeedReplaceResult result;
  if (!FileExists(newPath)) return result;  // nothing downloaded: the stored file stays
  RawDoc fresh;
  std::string err;
  bool loaded = LoadRaw(newPath, fresh, err);
  if (loaded && !fresh.doc.document_element().child("channel")) {
    loaded = false;
    err = newPath + ": no channel element";
  }
  if (!loaded) {
    // An error page or a broken download must not wipe the stored feed.
    std::string reason = err.compare(0, newPath.size() + 2, newPath + ": ") == 0 ? err.substr(newPath.size() + 2) : err;
    result.notice = "The RSS file format isn't correct!\nGet channel info.\n" + reason;
    RemoveFile(newPath);
    result.outcome = FeedReplaceResult::Rejected;
    result.notAFeed = true;
    result.error = err;
    return result;
  }
  RawDoc stored;
  bool haveStored = FileExists(storedPath) && LoadRaw(storedPath, stored, err);
  if (FileExists(storedPath)) {
    ChannelDates old = haveStored ? DatesOfRaw(stored.doc) : ChannelDates{};
    if (SameVersion(old, DatesOfRaw(fresh.doc))) {
      RemoveFile(newPath);
      result.outcome = FeedReplaceResult::Unchanged;
      // The feed did not move, but kept items still run out of time.
      if (haveStored && DropExpiredKept(stored.doc, history, now) && SaveRaw(stored, storedPath, err)) {
        result.recounted = true;
        CountStored(storedPath, result);
      }
      return result;
    }
  }
  int newItems = 0;
  bool marked = haveStored && CarryMarks(fresh.doc, stored.doc, newItems);
  if (haveStored && CopyLeftItems(fresh.doc, stored.doc, now) > 0) {
    DropExpiredKept(fresh.doc, history, now);
    marked = true;
  }
  // A download with bytes its encoding does not allow is stored as read, with
  // U+FFFD in their place, so that the stored file is always well-formed.
  if (marked || !fresh.lossless) {
    if (!SaveRaw(fresh, storedPath, err)) {
      result.outcome = FeedReplaceResult::Rejected;
      result.error = err;
      return result;
    }
    RemoveFile(newPath);
  } else if (!RenameFileDurably(newPath, storedPath, &err)) {
    result.outcome = FeedReplaceResult::Rejected;
    result.error = err;
    return result;
  }
  result.outcome = FeedReplaceResult::Replaced;
  CountStored(storedPath, result);
  result.newItems = haveStored ? newItems : result.allinfo;
  return result;
}
