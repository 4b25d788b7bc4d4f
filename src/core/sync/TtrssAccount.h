// An account on a Tiny Tiny RSS server, spoken to through its JSON API (POSTs
// of one JSON object to <url>/api/, answers {"status":0|1,"content":...}).
// Transfers go through the program's download layer (FetchToFile), so the
// proxy and the answer size limit of the options apply.
#pragma once

#include <functional>
#include <string>

#include "core/formats/JsonValue.h"
#include "core/sync/SyncAccount.h"

class TtrssAccount : public SyncAccount {
 public:
  // The server caps every page of headlines at this many.
  static constexpr int PageSize = 200;
  // Ids per call that marks articles.
  static constexpr size_t MarkBatch = 200;

  explicit TtrssAccount(AccountConfig config);

  int HeadlinePageSize() const override { return PageSize; }
  void SetCancel(const std::atomic<bool>* cancel) override { cancel_ = cancel; }
  SyncStatus Login() override;
  SyncStatus GetCategories(std::vector<RemoteCategory>& out) override;
  SyncStatus GetFeeds(std::vector<RemoteFeed>& out) override;
  SyncStatus GetHeadlines(const HeadlineQuery& query, std::vector<RemoteArticle>& out) override;
  SyncStatus GetMarks(const std::vector<long long>& ids, std::map<long long, ArticleMarks>& out) override;
  SyncStatus SetRead(const std::vector<long long>& ids, bool read) override;
  SyncStatus SetStarred(const std::vector<long long>& ids, bool starred) override;
  SyncStatus MarkFeedRead(long long feedId) override;
  SyncStatus Subscribe(const std::string& feedUrl, long long categoryId, SubscribeOutcome& outcome,
                       long long& feedId) override;
  SyncStatus Unsubscribe(long long feedId) override;

  // The API address the calls go to (the server's address + "api/").
  const std::string& ApiUrl() const { return api_; }
  // The session in use ("" before the first login).
  const std::string& SessionId() const { return session_; }
  // Calls made so far (logins included).
  int CallCount() const { return calls_; }
  // Called with the operation name of every call before it is sent (tests, logs);
  // never with its parameters.
  std::function<void(const std::string& op)> OnCall;

 private:
  // Sends {"op":op, "sid":..., <params>} where params is the inside of a JSON
  // object ("\"a\":1,\"b\":\"x\"" or ""). A session the server no longer knows
  // is logged in again once and the call repeated.
  SyncStatus Call(const std::string& op, const std::string& params, JsonValue& content);
  SyncStatus Send(const std::string& body, JsonValue& content);
  // updateArticle of a field (0 starred, 2 unread) in batches of MarkBatch ids.
  SyncStatus SetField(const std::vector<long long>& ids, int field, bool on);

  AccountConfig config_;
  std::string api_;
  std::string session_;
  int calls_ = 0;
  const std::atomic<bool>* cancel_ = nullptr;
};

// text as a JSON string literal, quotes included.
std::string JsonQuote(const std::string& text);
