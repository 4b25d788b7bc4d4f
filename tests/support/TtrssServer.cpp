/*
 * Runs a Tiny Tiny RSS server for the tests through shell scripts and drives it in two ways: by
 * SQL through a psql script, and by its JSON API over HTTP. The constructor starts the server and
 * reads the API address from the env file in the state folder; the other methods build on that
 * folder and address. Users and categories are made directly in the database, while subscriptions
 * and fetches go through the API. A feed is a file written into the server's feeds folder, so it
 * is written before a user subscribes to it. Failed steps mostly surface as std::runtime_error
 * carrying the server's answer.
 */
#include "TtrssServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "TestSupport.h"
#include "core/formats/JsonValue.h"
#include "core/net/InetGetFileThread.h"

namespace {

// A file that cannot be opened gives "" instead of an error; the constructor relies on this when
// the start script left no env file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The "=" is part of the comparison, so asking for API does not match a line "API_X=1". The first
// match wins, and the value is returned as written, with any quotes.
std::string EnvValue(const std::string& env, const std::string& name) {
  std::istringstream in(env);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, name.size() + 1, name + "=") == 0) return line.substr(name.size() + 1);
  return {};
}

// Doubles single quotes: O'Brien becomes 'O''Brien'. Other characters, backslashes included, pass
// unchanged.
std::string SqlQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// Escapes only quotes and backslashes. Control characters such as line breaks pass as they are,
// which JSON does not allow in a string, so callers must not hand them in.
std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The request holds pointers to body and answer, so both must live until FetchToFile returns. Only
// a failed transfer throws here; an error inside the JSON answer is left for the caller to find.
std::string Post(const std::string& url, const std::string& body) {
  std::string answer;
  FetchRequest r;
  r.url = url;
  r.postBody = &body;
  r.bodyOut = &answer;
  r.extraHeaders = {"Content-Type: application/json"};
  FetchResult result = FetchToFile(r);
  if (result.code != DownloadOk) throw std::runtime_error("API call failed: " + result.error);
  return answer;
}

}  // namespace

TtrssServer& TtrssServer::Shared() {
  // Built on the first call and destroyed at program exit. If the constructor throws, the static
  // stays uninitialised and the next call tries to start the server again.
  static std::unique_ptr<TtrssServer> server(new TtrssServer());
  return *server;
}

TtrssServer::TtrssServer() {
  char tmpl[] = "/tmp/pelinor-ttrss-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("cannot make a temporary folder");
  folder_ = tmpl;
  state_ = folder_ + "/server";
  // The admin password reaches the script through its environment only.
  setenv("TTRSS_ADMIN_PASS", "admin-pass", 1);
  std::string log = folder_ + "/start.log";
  std::string command =
      "bash '" PELINOR_SOURCE_DIR "/tests/support/ttrss/start-server.sh' '" + state_ + "' > '" + log + "' 2>&1";
  int rc = std::system(command.c_str());
  std::string env = Slurp(state_ + "/env");
  api_ = EnvValue(env, "API");
  // The log is read before its folder is deleted. The folder must be removed here, as the
  // destructor does not run for an object whose constructor threw.
  if (rc != 0 || api_.empty()) {
    std::string output = Slurp(log);
    std::system(("rm -rf '" + folder_ + "'").c_str());
    throw std::runtime_error("the Tiny Tiny RSS test server did not start:\n" + output);
  }
}

TtrssServer::~TtrssServer() {
  // The semicolon lets the removal run even when the stop script fails.
  std::system(("'" + state_ + "/stop.sh' >/dev/null 2>&1; rm -rf '" + folder_ + "'").c_str());
}

std::string TtrssServer::Url() const { return api_.substr(0, api_.size() - 4); }

// The statement goes through a file, so it needs no shell quoting. Error output lands in the same
// file as the rows, which puts it into the exception text. Both file names are fixed, so two calls
// must not overlap.
std::string TtrssServer::Sql(const std::string& sql) const {
  std::string in = folder_ + "/query.sql", out = folder_ + "/query.out";
  WriteAll(in, sql);
  int rc = std::system(("'" + state_ + "/psql.sh' < '" + in + "' > '" + out + "' 2>&1").c_str());
  std::string rows = Slurp(out);
  if (rc != 0) throw std::runtime_error("SQL failed: " + rows);
  return rows;
}

// The counter is shared by all stems: "ann" then "bob" on a new server give "ann1" and "bob2",
// with the passwords "pw-ann1" and "pw-bob2".
TtrssUser TtrssServer::AddUser(const std::string& loginStem, bool apiEnabled) {
  TtrssUser u;
  u.login = loginStem + std::to_string(++users_);
  u.password = "pw-" + u.login;
  // The stored hash is "MODE2:" and the hex SHA-256 of the salt followed by the password, so the
  // salt inside the hash and the one in the salt column must stay the same.
  std::string id = Sql("INSERT INTO ttrss_users (login, pwd_hash, salt, access_level) VALUES (" + SqlQuote(u.login) +
                       ", 'MODE2:' || encode(sha256(convert_to('pelinor' || " + SqlQuote(u.password) +
                       ", 'UTF8')), 'hex'), 'pelinor', 0) RETURNING id;\n");
  u.id = std::atoll(id.c_str());
  // atoll gives 0 for text that does not start with a number, so an unexpected answer ends up
  // here.
  if (u.id <= 0) throw std::runtime_error("no user made: " + id);
  if (apiEnabled)
    Sql("INSERT INTO ttrss_user_prefs (owner_uid, pref_name, value) VALUES (" + std::to_string(u.id) +
        ", 'ENABLE_API_ACCESS', 'true');\n");
  return u;
}

long long TtrssServer::AddCategory(const TtrssUser& user, const std::string& title) {
  return std::atoll(Sql("INSERT INTO ttrss_feed_categories (owner_uid, title) VALUES (" + std::to_string(user.id) +
                        ", " + SqlQuote(title) + ") RETURNING id;\n")
                        .c_str());
}

// The mode is set after the write, once the file exists; 0644 lets a server process running as
// another user read it.
void TtrssServer::WriteFeed(const std::string& name, const std::string& xml) const {
  std::string path = state_ + "/feeds/" + name;
  WriteAll(path, xml);
  chmod(path.c_str(), 0644);
}

// Logs in anew for each call, so no session is carried over between calls. params is a piece of
// JSON without braces: "feed_id":5 is appended after op and sid, and the closing brace comes last.
std::string TtrssServer::Api(const TtrssUser& user, const std::string& op, const std::string& params) {
  JsonValue login;
  std::string error;
  std::string answer = Post(
      api_, "{\"op\":\"login\",\"user\":" + JsonText(user.login) + ",\"password\":" + JsonText(user.password) + "}");
  if (!JsonValue::Parse(answer, login, error) || !login.get("content"))
    throw std::runtime_error("login answer: " + answer);
  std::string sid = login.get("content")->getText("session_id");
  // An answer that has content but no session_id counts as a refused login.
  if (sid.empty()) throw std::runtime_error("login refused: " + answer);
  std::string body = "{\"op\":" + JsonText(op) + ",\"sid\":" + JsonText(sid);
  if (!params.empty()) body += "," + params;
  return Post(api_, body + "}");
}

// The feed file must already be written. The refetch at the end asks the server to load it before
// this returns.
long long TtrssServer::Subscribe(const TtrssUser& user, const std::string& name, long long categoryId) {
  std::string answer =
      Api(user, "subscribeToFeed",
          "\"feed_url\":" + JsonText(FeedUrl(name)) + ",\"category_id\":" + std::to_string(categoryId));
  JsonValue v;
  std::string error;
  const JsonValue* status = nullptr;
  if (JsonValue::Parse(answer, v, error) && v.get("content")) status = v.get("content")->get("status");
  // A missing status or feed_id turns into 0 and is reported as a refusal, with the whole answer
  // in the message.
  long long feedId = status ? std::atoll(status->getText("feed_id").c_str()) : 0;
  if (feedId <= 0) throw std::runtime_error("subscription refused: " + answer);
  Refetch(user, feedId);
  return feedId;
}

long long TtrssServer::SubscribeToNewFeed(const TtrssUser& user, const std::string& name, const std::string& title,
                                          int items, long long categoryId) {
  WriteFeed(name, RssWithItems(title, items));
  return Subscribe(user, name, categoryId);
}

// value goes into the statement unquoted, so it must be an SQL expression such as true or false.
// The ids {3, 5} become "3,5"; the list must not be empty, since PostgreSQL rejects "IN ()".
void TtrssServer::SetUnreadInDatabase(const TtrssUser& user, const std::vector<long long>& articleIds,
                                      const std::string& value) {
  std::string ids;
  for (long long id : articleIds) ids += (ids.empty() ? "" : ",") + std::to_string(id);
  Sql("UPDATE ttrss_user_entries SET unread = " + value + " WHERE owner_uid = " + std::to_string(user.id) +
      " AND ref_id IN (" + ids + ");\n");
}

int TtrssServer::UnreadInDatabase(const TtrssUser& user) const {
  return std::atoi(
      Sql("SELECT count(*) FROM ttrss_user_entries WHERE unread AND owner_uid = " + std::to_string(user.id) + ";\n")
          .c_str());
}

// In the rm command the star stands outside the quotes, so the shell expands it while the folder
// path stays quoted.
void TtrssServer::Refetch(const TtrssUser& user, long long feedId) {
  // The server keeps a fetched feed for 30 s: without its cached copy and with
  // force_refetch it fetches the file as it is now.
  std::system(("rm -f '" + state_ + "/cache/feeds/'*.xml").c_str());
  std::string answer = Api(user, "updateFeed", "\"feed_id\":" + std::to_string(feedId) + ",\"force_refetch\":true");
  if (answer.find("\"OK\"") == std::string::npos) throw std::runtime_error("update refused: " + answer);
}

// Reads the unread flag of the first article in the answer. "" means that there was no such
// article or no flag, which keeps that case apart from "false".
std::string TtrssServer::ArticleUnread(const TtrssUser& user, long long articleId) {
  std::string answer = Api(user, "getArticle", "\"article_id\":\"" + std::to_string(articleId) + "\"");
  JsonValue v;
  std::string error;
  if (!JsonValue::Parse(answer, v, error) || !v.get("content") || !v.get("content")->isArray() ||
      v.get("content")->items().empty())
    return {};
  const JsonValue* unread = v.get("content")->items()[0].get("unread");
  return unread ? (unread->boolValue() ? "true" : "false") : "";
}

// Session ids handed out earlier stop being valid. Api is not affected, as it logs in on each
// call.
void TtrssServer::EndSessions() const { Sql("DELETE FROM ttrss_sessions;\n"); }

// Writes the highest number first: count 3 and firstNumber 1 give items 3, 2, 1, newest on top. A
// count of 0 gives a channel without items. title goes unescaped into text, links and guids, so it
// must hold no markup characters.
std::string RssWithItems(const std::string& title, int count, int firstNumber) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>" + title +
                    "</title><link>http://[::1]/" + title + "</link><description>test</description>\n";
  for (int i = firstNumber + count - 1; i >= firstNumber; --i) {
    std::string n = std::to_string(i);
    // One minute apart, so that the order by date is the order of the numbers.
    long long minute = 1700000000LL + i * 60LL;
    char date[64];
    std::time_t t = static_cast<std::time_t>(minute);
    std::tm tm{};
    // UTC, to match the fixed "+0000" in the date format.
    gmtime_r(&t, &tm);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    xml += "<item><title>" + title + " item " + n + "</title><link>http://[::1]/" + title + "/" + n +
           "</link><guid>urn:test:" + title + ":" + n + "</guid><pubDate>" + date + "</pubDate><description>Body of " +
           title + " item " + n + "</description></item>\n";
  }
  return xml + "</channel></rss>\n";
}
