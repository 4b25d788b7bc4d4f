// The stored feed of a channel whose items come from an online account rather
// than from the channel's site. It has the layout of every stored feed (RSS 2.0,
// normalised, <read>/<hide> marks per item), so lists, the reader, bins and
// counts work on it unchanged; each item also carries the server's article id
// in its guid, and <starred>Y</starred> while the server has it starred.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// The guid that stands for the server's article id, and back (0 when the guid
// is not one of these).
std::string AccountItemGuid(long long articleId);
long long AccountItemId(const std::string& guid);

struct AccountItem {
  long long id = 0;  // the server's article id
  std::string title;
  std::string link;
  std::string html;
  std::string author;
  long long updated = 0;  // seconds since 1970 (UTC); 0 = unknown
  bool read = false;
  bool starred = false;
};

struct AccountFeedUpdate {
  std::string channelTitle;  // used when the file is made
  std::string channelLink;
  // New or changed articles, newest first. A changed one replaces the stored
  // item of that id (its hide mark stays).
  std::vector<AccountItem> items;
  // The server's read mark of any stored article: 1 read, 0 unread, -1 not
  // known (the stored mark stays). Empty = not known for any.
  std::function<int(long long id)> serverRead;
  // The same for the starred mark: 1 starred, 0 not, -1 not known.
  std::function<int(long long id)> serverStarred;
};

struct AccountFeedResult {
  bool ok = true;
  bool written = false;  // the file changed on disk
  int allinfo = 0;       // items and unread items of the file afterwards
  int unreadinfo = 0;
  int newItems = 0;      // articles the file did not have
  int marksChanged = 0;  // stored items whose read or starred mark the server changed
  std::string error;
};

// Adds the update's articles to the stored feed at path (made when missing) and
// gives every item the server's read mark where known; written atomically, and
// only when something changed.
AccountFeedResult MergeAccountFeed(const std::string& path, const AccountFeedUpdate& update);

// The read mark of every item with an article id (id -> read). False with error
// when the file exists and does not load; a missing file gives no marks.
bool ReadAccountMarks(const std::string& path, std::map<long long, bool>& out, std::string* error = nullptr);

struct AccountItemMarks {
  bool read = false;
  bool starred = false;
};
// The read and starred marks of every item with an article id; as ReadAccountMarks.
bool ReadAccountItemMarks(const std::string& path, std::map<long long, AccountItemMarks>& out,
                          std::string* error = nullptr);

// Sets the read mark of the items with these ids (others are left alone);
// written atomically when a mark changed. previous receives the marks the
// changed items had (id -> read) when given.
bool SetAccountItemsRead(const std::string& path, const std::vector<long long>& ids, bool read,
                         std::map<long long, bool>* previous = nullptr, std::string* error = nullptr);
