// The stored feed file of a channel (FeedsFolder + lid + ".xml") and the news bin
// and watch files that share its layout: per-item marks, counts, and replacing
// the stored feed with a new download.
#pragma once

#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/settings/SettingsKeys.h"

// Told after SetItemField("read"), MarkAllItemsRead or MarkItemsUnread saved
// read marks that changed: the file, the guids of the items changed (as
// stored; "" for an item without one) and the mark they now have. One
// observer for the program (the online accounts send such marks on); set it
// on the thread that marks items, empty to stop.
using ReadMarksObserver =
    std::function<void(const std::string& path, const std::vector<std::string>& guids, bool read)>;
void SetReadMarksObserver(ReadMarksObserver observer);
// The same after SetItemField("starred") changed an item's starred mark ("Y"
// starred, anything else not); its bool is whether the item is starred now.
void SetStarredMarksObserver(ReadMarksObserver observer);

// Every write of a stored feed file below holds the file's lock, so a
// download stored on a worker thread and a read mark set by the window never
// lose each other's change. Holders must not take another feed's lock.
std::unique_lock<std::mutex> LockFeedFile(const std::string& path);

// Sets the child element `field` of the first item whose title text equals
// title (exact, case-sensitive; the stored title keeps the trailing space the
// normaliser adds) to value, appending the element as the item's last child when
// it is missing, and saves the whole file atomically, whether or not an item
// matched. Items are the children named "item" of the document element's first
// child. Everything else in the file is kept as it was (layout, comments,
// encoding). False with error when the file does not load as XML or cannot be
// written; the file is then unchanged.
bool SetItemField(const std::string& path, const std::string& title, const std::string& field, const std::string& value,
                  std::string* error = nullptr);

// The text of child `field` of the first item with that title; "" when the item
// or the child is missing. "" with error set when the file does not load.
std::string GetItemField(const std::string& path, const std::string& title, const std::string& field,
                         std::string* error = nullptr);

// Marks every item whose "read" child is not "Y" as read ("Y") and saves the
// file once; newlyRead (when given) receives the titles of the items it
// changed, in file order. True with nothing changed when every item was read.
// False with error when the file does not load or cannot be written.
bool MarkAllItemsRead(const std::string& path, std::vector<std::string>* newlyRead = nullptr,
                      std::string* error = nullptr);

// Marks the read items with these titles as unread again ("N") and saves the
// file once (undoes MarkAllItemsRead). Items that are gone are skipped.
bool MarkItemsUnread(const std::string& path, const std::vector<std::string>& titles, std::string* error = nullptr);

// Number of "<item>" tags in the file (any letter case, no attributes), minus
// the number of "<read>Y</read>" (any case) when subtractRead. 0 when the file
// does not exist.
int CountItems(const std::string& path, bool subtractRead);

// Whether the download at newPath carries the same feed version as storedPath:
// false when stored is missing, true when new is missing; otherwise the
// channels' pubDate texts are compared exactly, or, when either pubDate is
// empty, the lastBuildDate texts (false when both are empty). A file that does
// not load counts as having no dates.
bool FeedUnchanged(const std::string& storedPath, const std::string& newPath);

struct FeedReplaceResult {
  enum Outcome {
    Unchanged,  // same version: the download was deleted, the stored file kept
    Replaced,   // the download is now the stored file; counts below are set
    Rejected,   // the download is not a readable feed: deleted, stored file kept
  };
  Outcome outcome = Unchanged;
  int allinfo = 0;     // items of the new stored file (Replaced, or recounted)
  int unreadinfo = 0;  // unread items of the new stored file (Replaced)
  // Items of the new stored file that are no article of the old one (Replaced;
  // every item when there was no readable stored file).
  int newItems = 0;
  // Unchanged, but kept items ran out of time and were dropped: the counts
  // above are those of the stored file now.
  bool recounted = false;
  bool notAFeed = false;  // Rejected because the download is no readable feed (not a failed write)
  std::string error;      // why it was rejected
  std::string notice;     // what to tell the user on the desktop ("" for nothing)
};

// How long items that left the feed stay in the stored file. An unread item
// (neither read nor hidden) stays until it is read. A read or hidden one stays
// readDays days from the last update that saw it unread (or that it left the
// feed, when it was read by then), and of those at most maxRead per channel,
// the ones nearest the top of the file first.
struct FeedHistory {
  int readDays = FallbackNumber(Key::HistoryReadDays);
  int maxRead = FallbackNumber(Key::HistoryReadMax);
  std::time_t now = 0;  // 0: the system clock
};
// The rules from the settings (HistoryReadDays, HistoryReadMax; a missing or
// negative value takes the default) at time now.
FeedHistory FeedHistoryFromSettings(std::time_t now);

// The child element that marks an item kept after it left the feed; its text is
// the UTC time ("yyyy-mm-ddThh:mm:ssZ") its days are counted from. Other
// readers ignore it, so the file stays plain RSS 2.0.
inline constexpr const char* KeptElement = "kept";

// What the finished handler of a download does once the download (newPath,
// normally lid + ".xml_") has been normalised: when FeedUnchanged, the download
// is deleted. Otherwise it becomes the stored file (storedPath, lid + ".xml"),
// and every item of it takes the read and hide marks of the stored item that is
// the same article: the same guid when both have one, otherwise the same link
// when both have one, otherwise the same title. New items are unread. The counts
// are then taken from the new stored file, kept items included. Stored items that
// are no article of the download stay after the new items, marked with
// KeptElement, as long as history allows; a kept item that comes back in the
// feed is a live item again. An unchanged download still drops the kept items
// whose time is over. A download that does not load as XML
// or has no <channel> is deleted and the stored file kept, with notice set to
// "The RSS file format isn't correct!\nGet channel info.\n" + message.
// A failed write keeps the stored file and the download, with error set.
FeedReplaceResult ReplaceStoredFeed(const std::string& storedPath, const std::string& newPath,
                                    const FeedHistory& history);
// The same with the rules of the settings at the system clock's time.
FeedReplaceResult ReplaceStoredFeed(const std::string& storedPath, const std::string& newPath);
