// An online account that keeps subscriptions, items and read marks on a
// server: the calls the sync stage and the channel tree make, whatever the
// server's protocol. One class per protocol implements it (TtrssAccount).
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "core/net/InetGetFileThread.h"

// Why a call to the server did not work, in kinds the program can act on.
enum class SyncErrorKind {
  None,
  WrongPassword,  // the server refused the user name or password
  ApiDisabled,    // the user exists but may not use the API
  Unreachable,    // no connection, name lookup failed, time-out
  Certificate,    // TLS: the server's certificate could not be verified
  ServerError,    // an error status, an answer that is not the API's, or an error the API names
  Refused,        // the server understood and said no (a subscription it cannot make, ...)
  Local,          // a file of the account could not be read or written
};

struct SyncStatus {
  SyncErrorKind kind = SyncErrorKind::None;
  std::string detail;  // the server's own word or the transfer's message

  bool Ok() const { return kind == SyncErrorKind::None; }
  // The reason in words for the user: "Wrong user name or password", ...; "" when Ok.
  std::string Text() const;
  static SyncStatus Fail(SyncErrorKind kind, std::string detail) { return {kind, std::move(detail)}; }
};

struct AccountConfig {
  std::string url;  // the server's address (http or https), e.g. https://host/tt-rss/
  std::string user;
  std::string password;  // kept in memory only; never logged or written by the account
  ProxyConfig proxy;     // the program's proxy (ReadProxyConfig); off = the environment's
  long long maxAnswerBytes = DefaultMaxFeedBytes;
  long connectTimeoutMs = DefaultConnectTimeoutMs;
};

struct RemoteCategory {
  long long id = 0;
  std::string title;
};

struct RemoteFeed {
  long long id = 0;
  long long categoryId = 0;  // 0 = no category
  std::string title;
  std::string url;
  int unread = 0;
};

struct RemoteArticle {
  long long id = 0;
  long long feedId = 0;
  std::string title;
  std::string link;
  std::string content;  // HTML; only when asked for
  std::string author;
  long long updated = 0;  // seconds since 1970 (UTC)
  bool unread = true;
  bool starred = false;
};

// The special views of the server a query can name as its feed.
inline constexpr long long EveryArticleView = -4;
inline constexpr long long StarredView = -1;
// The articles read in the last day, the most recently read first.
inline constexpr long long RecentlyReadView = -6;

struct ArticleMarks {
  bool unread = true;
  bool starred = false;
};

struct HeadlineQuery {
  long long feedId = EveryArticleView;  // a feed, a category (isCategory) or a special view
  bool isCategory = false;
  long long sinceId = 0;  // only articles with a larger id
  bool unreadOnly = false;
  bool withContent = true;
  // One page only, after skipping this many articles (pageSkip >= 0); -1 = every page.
  long long pageSkip = -1;
};

// What a subscription request came to.
enum class SubscribeOutcome { Added, AlreadySubscribed, NotAFeed, CannotDownload, BadAddress, Other };

class SyncAccount {
 public:
  virtual ~SyncAccount() = default;

  // The most articles one page of headlines holds.
  virtual int HeadlinePageSize() const = 0;
  // Once *cancel is set (from any thread), the call on its way ends within
  // about a second and every later call fails at once (Unreachable), without
  // reaching the server. nullptr: never.
  virtual void SetCancel(const std::atomic<bool>* cancel) = 0;
  // Logs in (again); every other call logs in first when it has no session yet.
  virtual SyncStatus Login() = 0;
  virtual SyncStatus GetCategories(std::vector<RemoteCategory>& out) = 0;
  virtual SyncStatus GetFeeds(std::vector<RemoteFeed>& out) = 0;
  // Every article the query matches, page by page, each article once (or the
  // one page the query names).
  virtual SyncStatus GetHeadlines(const HeadlineQuery& query, std::vector<RemoteArticle>& out) = 0;
  // The current marks of each article the server still has.
  virtual SyncStatus GetMarks(const std::vector<long long>& ids, std::map<long long, ArticleMarks>& out) = 0;
  // Marks the articles read or unread.
  virtual SyncStatus SetRead(const std::vector<long long>& ids, bool read) = 0;
  // Stars or unstars the articles.
  virtual SyncStatus SetStarred(const std::vector<long long>& ids, bool starred) = 0;
  // Marks every article of a feed read.
  virtual SyncStatus MarkFeedRead(long long feedId) = 0;
  virtual SyncStatus Subscribe(const std::string& feedUrl, long long categoryId, SubscribeOutcome& outcome,
                               long long& feedId) = 0;
  virtual SyncStatus Unsubscribe(long long feedId) = 0;
};

// The subscription outcome in words for the user.
std::string SubscribeOutcomeText(SubscribeOutcome outcome);
