// A real Tiny Tiny RSS server for the tests of online accounts: started once
// per test program by tests/support/ttrss/start-server.sh (PostgreSQL in a
// temporary folder, PHP's web server on 127.0.0.1) and stopped at exit. Each
// test makes a user of its own, so tests that share the server do not see
// each other's feeds.
//
//   TtrssServer& server = TtrssServer::Shared();   // fails the test when it cannot start
//   TtrssUser user = server.AddUser("alice");
//   server.WriteFeed("a.xml", RssWithItems("A", 3));
//   long long feed = server.Subscribe(user, "a.xml", categoryId);   // and fetched
#pragma once

#include <string>
#include <vector>

struct TtrssUser {
  long long id = 0;
  std::string login;
  std::string password;
};

class TtrssServer {
 public:
  // The server of this test program, started on first use. Throws
  // std::runtime_error (with the start script's output) when it does not start.
  static TtrssServer& Shared();

  ~TtrssServer();
  TtrssServer(const TtrssServer&) = delete;
  TtrssServer& operator=(const TtrssServer&) = delete;

  // The server's address ("http://127.0.0.1:PORT/") and its API address.
  std::string Url() const;
  const std::string& ApiUrl() const { return api_; }

  // A new user with API access (login unique in this server).
  TtrssUser AddUser(const std::string& loginStem, bool apiEnabled = true);
  long long AddCategory(const TtrssUser& user, const std::string& title);

  // The address the server fetches name from (a file of the feed folder).
  static std::string FeedUrl(const std::string& name) { return "http://[::1]/" + name; }
  void WriteFeed(const std::string& name, const std::string& xml) const;
  // Subscribes the user to the feed file name in the category (0 = none) and
  // has the server fetch it now. Returns the server's feed id.
  long long Subscribe(const TtrssUser& user, const std::string& name, long long categoryId = 0);
  // WriteFeed of an RSS 2.0 feed titled title with items items, then Subscribe.
  long long SubscribeToNewFeed(const TtrssUser& user, const std::string& name, const std::string& title, int items,
                               long long categoryId = 0);
  // Has the server fetch the feed again at once (its cache of the feed dropped).
  void Refetch(const TtrssUser& user, long long feedId);

  // One API call as the user (logged in per call); returns the whole answer.
  std::string Api(const TtrssUser& user, const std::string& op, const std::string& params = "");
  // Runs SQL in the server's database; rows come back one a line, fields split by '|'.
  std::string Sql(const std::string& sql) const;
  // The unread mark of an article as getArticle gives it ("true"/"false", "" when unknown).
  std::string ArticleUnread(const TtrssUser& user, long long articleId);
  // Sets the unread mark of the user's articles to value, an SQL expression
  // ("true", "false", "NOT unread"), behind the API's back (another client).
  void SetUnreadInDatabase(const TtrssUser& user, const std::vector<long long>& articleIds, const std::string& value);
  // How many of the user's articles the database holds unread.
  int UnreadInDatabase(const TtrssUser& user) const;
  // Ends every session of the server (they must log in again).
  void EndSessions() const;

 private:
  TtrssServer();
  std::string folder_;  // the temporary folder holding everything
  std::string state_;   // the server's folder in it
  std::string api_;
  int users_ = 0;
};

// An RSS 2.0 feed with count items "<title> item <i>" (guid urn:test:<title>:<i>),
// the newest first.
std::string RssWithItems(const std::string& title, int count, int firstNumber = 1);
