/*
 * Keeps the stored feed file of an account's channel in step with the articles and marks a server
 * gives. MergeAccountFeed turns the update into a normalised feed, matches its items with the
 * stored ones by article id, applies server marks to the remaining items and saves if anything was
 * changed. The id travels in each item's guid, so AccountItemGuid and AccountItemId have to stay
 * inverse to each other. The other functions read the marks from such a file or set its read
 * marks; each call loads the file afresh.
 */
#include "core/store/AccountFeedFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pugixml.hpp>
#include <set>
#include <unordered_map>

#include "core/base/FileIo.h"
#include "core/base/Utils.h"
#include "core/formats/ConvertedFeed.h"
#include "core/formats/FeedNormalizer.h"
#include "core/store/LocalFeedFile.h"
#include "core/xml/XmlFile.h"

namespace {

// Stored files contain this prefix. If it changed, AccountItemId would give 0 for their items and
// a merge would no longer match them.
constexpr char kGuidPrefix[] = "urn:pelinor:account-article:";

// Stored feeds are edited keeping their layout: whitespace, comments and
// processing instructions stay, and line breaks are not rewritten.
constexpr unsigned kParseFlags = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_declaration |
                                 pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype | pugi::parse_ws_pcdata;

// Builds the date from fixed English names, where strftime would follow the locale. 0 gives "Thu,
// 01 Jan 1970 00:00:00 +0000"; a time gmtime_r cannot convert gives "".
std::string Rfc822(long long epoch) {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t t = static_cast<std::time_t>(epoch);
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return {};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

bool Load(const std::string& bytes, pugi::xml_document& doc, std::string& error) {
  std::string encoding;
  return ParseXmlBytes(bytes, doc, encoding, error, kParseFlags);
}

bool Save(const pugi::xml_document& doc, const std::string& path, std::string& error) {
  std::string text;
  XmlStringWriter w(text);
  // The nodes before and after the document element each take a line of their own.
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    // Raw output adds no indentation or line breaks, because the parsed whitespace nodes already
    // hold the layout.
    n.print(w, "", pugi::format_raw | pugi::format_no_empty_element_tags, pugi::encoding_utf8);
    text += "\r\n";
  }
  return WriteFileAtomic(path, text, &error);
}

// Gives a null node when the document element or its channel is missing; callers test for that
// before using the feed.
pugi::xml_node Channel(pugi::xml_document& doc) { return doc.document_element().child("channel"); }

// Only the first text or CDATA child counts. A null node has no children and gives "", so callers
// can pass a child that may be missing.
std::string NodeText(pugi::xml_node n) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) return TrimSpace(c.value());
  return {};
}

long long IdOfItem(pugi::xml_node item) { return AccountItemId(NodeText(item.child("guid"))); }

// A missing or empty read element counts as unread.
bool IsRead(pugi::xml_node item) { return AsciiLower(NodeText(item.child("read"))) == "y"; }

// Sets the read mark, adding the element as the item's last child when missing.
void SetRead(pugi::xml_node item, bool read) {
  pugi::xml_node el = item.child("read");
  if (!el) {
    el = item.append_child("read");
    item.insert_child_before(pugi::node_pcdata, el).set_value("\r\n");
  }
  while (el.first_child()) el.remove_child(el.first_child());
  // The old children had to go first, since NodeText looks only at the first text and would still
  // see the former mark.
  el.append_child(pugi::node_pcdata).set_value(read ? "Y" : "N");
}

bool IsStarred(pugi::xml_node item) { return AsciiLower(NodeText(item.child("starred"))) == "y"; }

// The starred mark is kept only while set.
void SetStarred(pugi::xml_node item, bool starred) {
  pugi::xml_node el = item.child("starred");
  if (!starred) {
    if (!el) return;
    pugi::xml_node before = el.previous_sibling();
    // The blank text in front goes too, so setting and clearing the mark repeatedly does not pile
    // up empty lines. Other text stays.
    if (before && before.type() == pugi::node_pcdata && TrimSpace(before.value()).empty()) item.remove_child(before);
    item.remove_child(el);
    return;
  }
  if (!el) {
    el = item.append_child("starred");
    item.insert_child_before(pugi::node_pcdata, el).set_value("\r\n");
  }
  while (el.first_child()) el.remove_child(el.first_child());
  el.append_child(pugi::node_pcdata).set_value("Y");
}

// The update's articles as a normalised stored feed, written the way a
// download of the channel would be.
std::string FreshFeedText(const AccountFeedUpdate& update) {
  ConvertedFeed feed;
  feed.title = update.channelTitle;
  feed.link = update.channelLink;
  for (const AccountItem& a : update.items) {
    ConvertedItem it;
    it.title = a.title;
    it.link = a.link;
    it.description = a.html;
    it.author = a.author;
    // An article without a time gets no pubDate, rather than one in 1970.
    if (a.updated > 0) {
      it.pubDate = Rfc822(a.updated);
      it.pubTime = a.updated;
    }
    it.guid = AccountItemGuid(a.id);
    feed.items.push_back(std::move(it));
  }
  // Has to come after the loop, as the date is taken from the items collected there.
  feed.lastBuildDate = LatestItemDate(feed);
  std::string text = WriteRss20(feed, "UTF-8");
  return NormalizeFeedText(text, NowText());
}

template <typename F>
void ForEachItem(pugi::xml_node channel, F f) {
  for (pugi::xml_node c = channel.first_child(); c;) {
    // Fetched before f runs, so that f may remove the item it is given without breaking the walk.
    pugi::xml_node next = c.next_sibling();
    if (c.type() == pugi::node_element && std::strcmp(c.name(), "item") == 0) f(c);
    c = next;
  }
}

}  // namespace

std::string AccountItemGuid(long long articleId) { return kGuidPrefix + std::to_string(articleId); }

// "urn:pelinor:account-article:42" gives 42. A different prefix, no number, trailing characters,
// zero or a negative number give 0, which callers treat as "not an account article".
long long AccountItemId(const std::string& guid) {
  const size_t n = sizeof kGuidPrefix - 1;
  if (guid.compare(0, n, kGuidPrefix) != 0 || guid.size() == n) return 0;
  char* end = nullptr;
  long long id = std::strtoll(guid.c_str() + n, &end, 10);
  return end && *end == '\0' && id > 0 ? id : 0;
}

// Works in two passes: the update's articles are placed first, then the server's marks go to the
// stored items the update did not bring. The file is written only after both, so a fresh feed that
// does not parse leaves it as it was.
AccountFeedResult MergeAccountFeed(const std::string& path, const AccountFeedUpdate& update) {
  AccountFeedResult result;
  pugi::xml_document stored;
  bool haveStored = false;
  std::string bytes;
  if (FileExists(path)) {
    if (!ReadFileBytes(path, bytes) || !Load(bytes, stored, result.error) || !Channel(stored)) {
      // A stored file that is broken is made again from what the server has.
      stored.reset();
    } else {
      haveStored = true;
    }
  }
  bool changed = false;
  // Handles into the stored document, usable only while their nodes exist. Of two stored items
  // with one id, emplace keeps the first. Items without an account id stay out, so the merge
  // leaves them alone.
  std::unordered_map<long long, pugi::xml_node> byId;
  if (haveStored) {
    ForEachItem(Channel(stored), [&](pugi::xml_node item) {
      if (long long id = IdOfItem(item)) byId.emplace(id, item);
    });
  }
  // The marks travel beside the feed text, as FreshFeedText does not pass them on. The second pass
  // also uses freshRead to tell which ids the update has covered.
  std::unordered_map<long long, bool> freshRead, freshStarred;
  if (!update.items.empty()) {
    pugi::xml_document fresh;
    if (!Load(FreshFeedText(update), fresh, result.error) || !Channel(fresh)) {
      result.ok = false;
      return result;
    }
    for (const AccountItem& a : update.items) {
      freshRead[a.id] = a.read;
      freshStarred[a.id] = a.starred;
    }
    // Without a stored file the fresh one is it, its items in place already.
    // Otherwise a changed article takes the place of the stored item of its
    // id, and new ones go in front of the old items, newest first.
    const bool made = !haveStored;
    // This copies the tree, so the channel is looked up in stored afterwards; edits to fresh would
    // not reach the file.
    if (made) stored.reset(fresh);
    haveStored = true;
    changed = true;
    pugi::xml_node channel = Channel(stored);
    // Found before anything is inserted, because afterwards the first item could be a new one.
    pugi::xml_node firstOld;
    if (!made)
      ForEachItem(channel, [&](pugi::xml_node item) {
        if (!firstOld) firstOld = item;
      });
    pugi::xml_node after;  // the last item put in front of the old ones
    // With 3, 2 stored and 5, 4, 2 in the fresh feed, 5 goes before 3, 4 goes after 5, and 2 is
    // replaced where it stands, giving 5, 4, 3, 2.
    ForEachItem(made ? channel : Channel(fresh), [&](pugi::xml_node item) {
      const long long id = IdOfItem(item);
      auto old = byId.find(id);
      pugi::xml_node placed;
      if (made) {
        placed = item;
        ++result.newItems;
      } else if (old != byId.end()) {
        // A changed article: its new text in place of the old, its hide mark kept.
        placed = channel.insert_copy_before(item, old->second);
        if (pugi::xml_node hide = old->second.child("hide")) placed.append_copy(hide);
        // The old node is about to be removed. If it is the anchor for new items, the anchor has
        // to move to its replacement; the map entry is renewed below for the same reason.
        if (old->second == firstOld) firstOld = placed;
        channel.remove_child(old->second);
        old->second = placed;
      } else {
        placed = after      ? channel.insert_copy_after(item, after)
                 : firstOld ? channel.insert_copy_before(item, firstOld)
                            : channel.append_copy(item);
        // Keep the line break between items that the normalised file has.
        channel.insert_child_after(pugi::node_pcdata, placed).set_value("\r\n");
        after = placed;
        ++result.newItems;
        byId.emplace(id, placed);
      }
      // A replaced item's marks went with its old node, so both are set from the update whichever
      // way the item was placed.
      SetRead(placed, freshRead[id]);
      SetStarred(placed, freshStarred[id]);
    });
  }
  if (update.serverRead || update.serverStarred) {
    for (auto& [id, item] : byId) {
      if (freshRead.count(id)) continue;
      bool marked = false;
      // 1 means marked and 0 unmarked; a negative answer, or no function to ask, leaves the stored
      // mark as it is.
      int server = update.serverRead ? update.serverRead(id) : -1;
      if (server >= 0 && (server == 1) != IsRead(item)) {
        SetRead(item, server == 1);
        marked = true;
      }
      server = update.serverStarred ? update.serverStarred(id) : -1;
      if (server >= 0 && (server == 1) != IsStarred(item)) {
        SetStarred(item, server == 1);
        marked = true;
      }
      if (!marked) continue;
      // Counts items, not marks: one whose read and starred marks both changed adds one.
      ++result.marksChanged;
      changed = true;
    }
  }
  if (changed) {
    if (!Save(stored, path, result.error)) {
      result.ok = false;
      return result;
    }
    result.written = true;
  }
  // Counted on the merged document, so items without an account id are included.
  if (haveStored)
    ForEachItem(Channel(stored), [&](pugi::xml_node item) {
      ++result.allinfo;
      result.unreadinfo += !IsRead(item);
    });
  return result;
}

// A missing file is no error and gives an empty map. Items without an account id are left out, and
// for a repeated id the last item's mark counts.
bool ReadAccountMarks(const std::string& path, std::map<long long, bool>& out, std::string* error) {
  out.clear();
  if (!FileExists(path)) return true;
  std::string bytes, err;
  pugi::xml_document doc;
  if (!ReadFileBytes(path, bytes) || !Load(bytes, doc, err) || !Channel(doc)) {
    // Without a parser message, as when the bytes could not be read, the error names the path
    // instead.
    if (error) *error = err.empty() ? path + ": cannot be read" : err;
    return false;
  }
  ForEachItem(Channel(doc), [&](pugi::xml_node item) {
    if (long long id = IdOfItem(item)) out[id] = IsRead(item);
  });
  return true;
}

bool ReadAccountItemMarks(const std::string& path, std::map<long long, AccountItemMarks>& out, std::string* error) {
  out.clear();
  if (!FileExists(path)) return true;
  std::string bytes, err;
  pugi::xml_document doc;
  if (!ReadFileBytes(path, bytes) || !Load(bytes, doc, err) || !Channel(doc)) {
    if (error) *error = err.empty() ? path + ": cannot be read" : err;
    return false;
  }
  ForEachItem(Channel(doc), [&](pugi::xml_node item) {
    if (long long id = IdOfItem(item)) out[id] = {IsRead(item), IsStarred(item)};
  });
  return true;
}

// There is no early success for a missing file as in the readers: the file has to be readable. Ids
// that match no item are passed over without an error, and the file is saved only if a mark
// changed.
bool SetAccountItemsRead(const std::string& path, const std::vector<long long>& ids, bool read,
                         std::map<long long, bool>* previous, std::string* error) {
  std::string bytes, err;
  pugi::xml_document doc;
  if (!ReadFileBytes(path, bytes) || !Load(bytes, doc, err) || !Channel(doc)) {
    if (error) *error = err.empty() ? path + ": cannot be read" : err;
    return false;
  }
  std::set<long long> wanted(ids.begin(), ids.end());
  bool changed = false;
  ForEachItem(Channel(doc), [&](pugi::xml_node item) {
    long long id = IdOfItem(item);
    if (!wanted.count(id) || IsRead(item) == read) return;
    // Items already marked as wanted were skipped above, so !read is the earlier mark. The map
    // thus gets just the changed items, enough to undo the call; it is not cleared first and is
    // filled before the save.
    if (previous) (*previous)[id] = !read;
    SetRead(item, read);
    changed = true;
  });
  if (changed && !Save(doc, path, err)) {
    if (error) *error = err;
    return false;
  }
  return true;
}
