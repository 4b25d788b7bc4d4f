/*
 * Turns each account operation into one JSON POST and copies the answer into the program's own
 * types. The operations go through Call, which puts the session in the body, logs in when there is
 * none and repeats once after a lost session; Call hands the body to Send, which makes the
 * transfer and sorts failures into SyncStatus kinds. Operations on long id lists run in batches
 * and headlines in pages, so a failure part way leaves the earlier batches done. The session, the
 * call counter and the cancel pointer are shared by the calls and have no lock here.
 */
#include "core/sync/TtrssAccount.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "core/settings/Language.h"
#include "core/settings/ReasonText.h"

namespace {

// Reads an id that may come as a number or as text: 42 and "42" both give 42. A missing value,
// another type or text that does not start with a number gives 0, which the list readers below
// treat as "no usable id". Status codes, times and unread counts are read through it too.
long long IdOf(const JsonValue* v) {
  if (!v) return 0;
  if (v->isNumber()) return static_cast<long long>(v->number());
  if (v->isString()) return std::atoll(v->text().c_str());
  return 0;
}

// Accepts a flag as a boolean, a number or text. Text counts as set just for "true", "1" and "t",
// so "0", "f" and the empty string are false, as is a missing value.
bool BoolOf(const JsonValue* v) {
  if (!v) return false;
  if (v->type() == JsonValue::Type::Bool) return v->boolValue();
  if (v->isNumber()) return v->number() != 0;
  if (v->isString()) return v->text() == "true" || v->text() == "1" || v->text() == "t";
  return false;
}

// A missing key, null, boolean, list or object gives an empty string, so callers need no check of
// their own.
std::string TextOf(const JsonValue& object, const char* key) {
  const JsonValue* v = object.get(key);
  return v && (v->isString() || v->isNumber()) ? v->text() : std::string();
}

// Sorts a failed transfer by what the user could do about it. An HTTP error status and an answer
// over the size limit both mean the server was reached, hence ServerError; kinds not named here
// end as Unreachable.
SyncStatus FromTransfer(const FetchResult& r) {
  switch (r.failure.kind) {
    case FailureKind::Certificate:
      return SyncStatus::Fail(SyncErrorKind::Certificate, r.error);
    case FailureKind::HttpStatus:
    case FailureKind::TooLarge:
      return SyncStatus::Fail(SyncErrorKind::ServerError, r.error);
    case FailureKind::Local:
      return SyncStatus::Fail(SyncErrorKind::Local, r.error);
    case FailureKind::BadAddress:
      return SyncStatus::Fail(SyncErrorKind::Unreachable, r.error.empty() ? "not an http(s) address" : r.error);
    default:
      return SyncStatus::Fail(SyncErrorKind::Unreachable, r.error);
  }
}

// Joins ids[from] up to but not including ids[to], without spaces: for ids 5, 8, 9 and the range 0
// to 2 the result is "5,8". An empty range gives an empty string.
std::string IdList(const std::vector<long long>& ids, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to; ++i) {
    if (!s.empty()) s += ',';
    s += std::to_string(ids[i]);
  }
  return s;
}

}  // namespace

// Escapes quotes, backslashes and control characters and copies the other bytes as they are, so
// UTF-8 text passes through unchanged. User names, passwords and feed addresses must go through
// here before they are joined into a request body, or a quote in them would end the string early.
std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  // The bytes are taken as unsigned: with a signed char the bytes of non-ASCII letters would be
  // negative and fall under the 0x20 test below.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

namespace {
// Texts of the section "Sync" of the language file; the built-in text when the
// file has none, so a reason is never lost.
std::string SyncText(const char* key, const char* fallback) { return Tr("Sync", key, fallback); }
// The text with ": detail" (in the language's own punctuation) when there is one.
std::string WithDetail(const char* key, const char* fallback, const std::string& detail) {
  std::string text = SyncText(key, fallback);
  // The detail passes through ReasonText for display, while SyncStatus keeps the raw word that
  // Call and Unsubscribe compare.
  return detail.empty() ? text : text + SyncText("DetailSeparator", "：") + ReasonText(detail);
}
}  // namespace

// A wrong password and a disabled API have a complete sentence of their own and leave the detail
// out; the other failures append it when there is one.
std::string SyncStatus::Text() const {
  switch (kind) {
    case SyncErrorKind::None:
      return {};
    case SyncErrorKind::WrongPassword:
      return SyncText("WrongPasswordMsg", "用户名或密码错误。");
    case SyncErrorKind::ApiDisabled:
      return SyncText("ApiDisabledMsg", "服务器不允许该用户使用 API（请在该用户的偏好设置中启用 API 访问）。");
    case SyncErrorKind::Unreachable:
      return WithDetail("UnreachableMsg", "无法连接到服务器", detail);
    case SyncErrorKind::Certificate:
      return WithDetail("CertificateMsg", "无法验证服务器的证书", detail);
    case SyncErrorKind::ServerError:
      return WithDetail("ServerErrorMsg", "服务器返回了错误", detail);
    case SyncErrorKind::Refused:
      return WithDetail("RefusedMsg", "服务器拒绝了请求", detail);
    case SyncErrorKind::Local:
      return WithDetail("LocalMsg", "无法写入账户的文件", detail);
  }
  return {};
}

// Other, and a value outside the list, leave the switch and get the general failure text.
std::string SubscribeOutcomeText(SubscribeOutcome outcome) {
  switch (outcome) {
    case SubscribeOutcome::Added:
      return SyncText("SubscribedMsg", "已订阅。");
    case SubscribeOutcome::AlreadySubscribed:
      return SyncText("AlreadySubscribedMsg", "已经订阅过这个频道。");
    case SubscribeOutcome::NotAFeed:
      return SyncText("NotAFeedMsg", "服务器在这个地址上没有找到频道。");
    case SubscribeOutcome::CannotDownload:
      return SyncText("CannotDownloadMsg", "服务器无法下载这个地址。");
    case SubscribeOutcome::BadAddress:
      return SyncText("BadAddressMsg", "服务器不接受这个地址。");
    case SubscribeOutcome::Other:
      break;
  }
  return SyncText("SubscribeFailedMsg", "服务器无法订阅这个地址。");
}

// Brings the address to one form ending in "/api/": "host/rss" becomes "host/rss/" and then
// "host/rss/api/", while "host/api" just gains its slash. The size test comes first because size()
// - 5 would wrap around on a shorter string.
TtrssAccount::TtrssAccount(AccountConfig config) : config_(std::move(config)) {
  api_ = config_.url;
  if (api_.empty() || api_.back() != '/') api_ += '/';
  // The address may be given with or without the API path.
  if (api_.size() < 5 || api_.compare(api_.size() - 5, 5, "/api/") != 0) api_ += "api/";
}

// One transfer without any retry. It succeeds when the download went through, the HTTP status is
// 200, the body is an object with "content" and its "status" reads as 0. The body and the answer
// are passed by pointer, so both have to live until FetchToFile returns.
SyncStatus TtrssAccount::Send(const std::string& body, JsonValue& content) {
  // Checked before the counter, so a call cancelled here is not counted. The flag also goes into
  // the request, for a cancel that comes during the transfer.
  if (cancel_ && cancel_->load()) return SyncStatus::Fail(SyncErrorKind::Unreachable, "cancelled");
  ++calls_;
  std::string answer;
  FetchRequest request;
  request.url = api_;
  request.postBody = &body;
  request.bodyOut = &answer;
  request.proxy = config_.proxy;
  request.maxBytes = config_.maxAnswerBytes;
  request.connectTimeoutMs = config_.connectTimeoutMs;
  request.cancel = cancel_;
  request.extraHeaders = {"Content-Type: application/json", "Accept: application/json"};
  // A redirect (other than 307/308) turns the POST into a GET without the
  // body, which the API answers with an error: no login travels along it.
  FetchResult r = FetchToFile(request);
  if (r.code != DownloadOk) return FromTransfer(r);
  if (r.httpStatus != 200)
    return SyncStatus::Fail(SyncErrorKind::ServerError,
                            "HTTP status " + std::to_string(r.httpStatus) + " (is this the server's address?)");
  JsonValue doc;
  std::string error;
  if (!JsonValue::Parse(answer, doc, error) || !doc.isObject() || !doc.get("content"))
    return SyncStatus::Fail(SyncErrorKind::ServerError, "the answer is not the API's (is this the server's address?)");
  // Copied before the status is looked at, because a refusal carries its error word inside
  // content.
  content = *doc.get("content");
  if (IdOf(doc.get("status")) != 0) {
    std::string word = content.isObject() ? TextOf(content, "error") : std::string();
    if (word == "LOGIN_ERROR") return SyncStatus::Fail(SyncErrorKind::WrongPassword, word);
    if (word == "API_DISABLED") return SyncStatus::Fail(SyncErrorKind::ApiDisabled, word);
    // The server's word is kept as the detail: Call looks for NOT_LOGGED_IN in it and Unsubscribe
    // for FEED_NOT_FOUND.
    return SyncStatus::Fail(SyncErrorKind::ServerError, word.empty() ? "unknown error" : word);
  }
  return {};
}

// Goes through Send and not Call, since Call itself logs in and would come back here.
SyncStatus TtrssAccount::Login() {
  if (OnCall) OnCall("login");
  // Dropped first, so that after a failed login session_ stays empty and the next Call tries to
  // log in again instead of using the old session.
  session_.clear();
  JsonValue content;
  SyncStatus s = Send(
      "{\"op\":\"login\",\"user\":" + JsonQuote(config_.user) + ",\"password\":" + JsonQuote(config_.password) + "}",
      content);
  if (!s.Ok()) return s;
  session_ = TextOf(content, "session_id");
  if (session_.empty()) return SyncStatus::Fail(SyncErrorKind::ServerError, "no session in the login answer");
  return {};
}

// params is pasted in as it is, so texts in it must already be quoted with JsonQuote. An error of
// the login is returned in place of the operation's own.
SyncStatus TtrssAccount::Call(const std::string& op, const std::string& params, JsonValue& content) {
  if (session_.empty()) {
    SyncStatus s = Login();
    if (!s.Ok()) return s;
  }
  for (int attempt = 0;; ++attempt) {
    if (OnCall) OnCall(op);
    // Built anew on each round, because a login in between has changed session_.
    std::string body = "{\"op\":" + JsonQuote(op) + ",\"sid\":" + JsonQuote(session_);
    if (!params.empty()) body += "," + params;
    body += "}";
    SyncStatus s = Send(body, content);
    // A session that ended on the server (time-out, log-out elsewhere) is
    // renewed once; a second refusal is the answer.
    if (s.kind == SyncErrorKind::ServerError && s.detail == "NOT_LOGGED_IN" && attempt == 0) {
      SyncStatus l = Login();
      if (!l.Ok()) return l;
      continue;
    }
    return s;
  }
}

// out is emptied before the call, so after a failure it holds nothing from an earlier one.
SyncStatus TtrssAccount::GetCategories(std::vector<RemoteCategory>& out) {
  out.clear();
  JsonValue content;
  SyncStatus s = Call("getCategories", "\"include_empty\":true", content);
  if (!s.Ok()) return s;
  for (const JsonValue& c : content.items()) {
    long long id = IdOf(c.get("id"));
    if (id <= 0) continue;  // the special views and "uncategorized"
    out.push_back({id, TextOf(c, "title")});
  }
  return {};
}

SyncStatus TtrssAccount::GetFeeds(std::vector<RemoteFeed>& out) {
  out.clear();
  JsonValue content;
  SyncStatus s = Call("getFeeds", "\"cat_id\":-3", content);
  if (!s.Ok()) return s;
  for (const JsonValue& f : content.items()) {
    RemoteFeed feed;
    feed.id = IdOf(f.get("id"));
    // Entries without a positive id are left out, as in GetCategories.
    if (feed.id <= 0) continue;
    feed.categoryId = IdOf(f.get("cat_id"));
    feed.title = TextOf(f, "title");
    feed.url = TextOf(f, "feed_url");
    feed.unread = static_cast<int>(IdOf(f.get("unread")));
    out.push_back(std::move(feed));
  }
  return {};
}

// A pageSkip of 0 or more fetches the single page at that offset; a negative one starts at 0 and
// goes on to the end. When a later page fails, out keeps the articles of the pages before it.
SyncStatus TtrssAccount::GetHeadlines(const HeadlineQuery& query, std::vector<RemoteArticle>& out) {
  out.clear();
  // Pages are asked for by offset, newest first: an article that arrives
  // meanwhile pushes the rest down a place, so an article may come twice (it
  // is kept once) but none is passed over.
  std::set<long long> seen;
  for (long long skip = std::max(0LL, query.pageSkip);; skip += PageSize) {
    std::string params = "\"feed_id\":" + std::to_string(query.feedId) +
                         ",\"is_cat\":" + (query.isCategory ? "true" : "false") +
                         ",\"limit\":" + std::to_string(PageSize) + ",\"skip\":" + std::to_string(skip) +
                         ",\"view_mode\":" + (query.unreadOnly ? "\"unread\"" : "\"all_articles\"") +
                         ",\"show_content\":" + (query.withContent ? "true" : "false");
    if (query.sinceId > 0) params += ",\"since_id\":" + std::to_string(query.sinceId);
    JsonValue content;
    SyncStatus s = Call("getHeadlines", params, content);
    if (!s.Ok()) return s;
    if (!content.isArray()) return SyncStatus::Fail(SyncErrorKind::ServerError, "headlines are not a list");
    for (const JsonValue& h : content.items()) {
      RemoteArticle a;
      a.id = IdOf(h.get("id"));
      // insert reports false for an id already seen, which drops the second copy of an article
      // that slid onto the next page.
      if (a.id <= 0 || !seen.insert(a.id).second) continue;
      a.feedId = IdOf(h.get("feed_id"));
      a.title = TextOf(h, "title");
      a.link = TextOf(h, "link");
      a.content = TextOf(h, "content");
      a.author = TextOf(h, "author");
      a.updated = IdOf(h.get("updated"));
      a.unread = BoolOf(h.get("unread"));
      a.starred = BoolOf(h.get("marked"));
      out.push_back(std::move(a));
    }
    // The length of the raw page decides, not the number kept after dropping doubles. With 450
    // articles the pages hold 200, 200 and 50, and the third ends the loop; with exactly 400 a
    // third, empty page is needed to find the end. PageSize must therefore not exceed what the
    // server gives per page, or the first page would pass for the last.
    if (query.pageSkip >= 0 || content.items().size() < static_cast<size_t>(PageSize)) return {};
  }
}

// Asks for MarkBatch ids at a time: 450 ids make the ranges 0-200, 200-400 and 400-450. An article
// missing from the answer has no entry in out, so callers must look ids up and not assume they are
// there. An empty list makes no call and succeeds.
SyncStatus TtrssAccount::GetMarks(const std::vector<long long>& ids, std::map<long long, ArticleMarks>& out) {
  out.clear();
  for (size_t from = 0; from < ids.size(); from += MarkBatch) {
    size_t to = std::min(ids.size(), from + MarkBatch);
    JsonValue content;
    SyncStatus s = Call("getArticle", "\"article_id\":" + JsonQuote(IdList(ids, from, to)), content);
    if (!s.Ok()) return s;
    for (const JsonValue& a : content.items())
      out[IdOf(a.get("id"))] = {BoolOf(a.get("unread")), BoolOf(a.get("marked"))};
  }
  return {};
}

namespace {
// updateArticle's fields.
constexpr int kStarredField = 0;
// The server stores unread, not read, which is why SetRead passes the opposite value.
constexpr int kUnreadField = 2;
}  // namespace

// Stops at the first batch that fails; batches sent before it stay changed on the server. Setting
// a field to a fixed value, not toggling it, makes it harmless to send the whole list again.
SyncStatus TtrssAccount::SetField(const std::vector<long long>& ids, int field, bool on) {
  for (size_t from = 0; from < ids.size(); from += MarkBatch) {
    size_t to = std::min(ids.size(), from + MarkBatch);
    // mode 0 clears the field, 1 sets it.
    JsonValue content;
    SyncStatus s = Call("updateArticle",
                        "\"article_ids\":" + JsonQuote(IdList(ids, from, to)) + ",\"field\":" + std::to_string(field) +
                            ",\"mode\":" + (on ? "1" : "0"),
                        content);
    if (!s.Ok()) return s;
  }
  return {};
}

// Marking as read clears the unread field, so read = true is sent as mode 0.
SyncStatus TtrssAccount::SetRead(const std::vector<long long>& ids, bool read) {
  return SetField(ids, kUnreadField, !read);
}

SyncStatus TtrssAccount::SetStarred(const std::vector<long long>& ids, bool starred) {
  return SetField(ids, kStarredField, starred);
}

SyncStatus TtrssAccount::MarkFeedRead(long long feedId) {
  JsonValue content;
  return Call("catchupFeed", "\"feed_id\":" + std::to_string(feedId) + ",\"is_cat\":false", content);
}

// Both outputs get neutral values first, so they are defined when the call itself fails. A call
// that went through can still be a refusal: the server's code in the answer decides.
SyncStatus TtrssAccount::Subscribe(const std::string& feedUrl, long long categoryId, SubscribeOutcome& outcome,
                                   long long& feedId) {
  outcome = SubscribeOutcome::Other;
  feedId = 0;
  JsonValue content;
  SyncStatus s = Call("subscribeToFeed",
                      "\"feed_url\":" + JsonQuote(feedUrl) + ",\"category_id\":" + std::to_string(categoryId), content);
  if (!s.Ok()) return s;
  const JsonValue* status = content.get("status");
  // Without a status object the code becomes -1, which falls to Other; 0 would be taken for a feed
  // subscribed before.
  long long code = status ? IdOf(status->get("code")) : -1;
  switch (code) {
    case 0:
      outcome = SubscribeOutcome::AlreadySubscribed;
      break;
    case 1:
      outcome = SubscribeOutcome::Added;
      break;
    case 2:
      outcome = SubscribeOutcome::BadAddress;
      break;
    case 3:
    case 4:
      outcome = SubscribeOutcome::NotAFeed;
      break;
    case 5:
      outcome = SubscribeOutcome::CannotDownload;
      break;
    default:
      outcome = SubscribeOutcome::Other;
  }
  if (status) feedId = IdOf(status->get("feed_id"));
  // A feed that was already subscribed counts as success, and the caller tells the two apart by
  // outcome. The remaining outcomes become Refused, with their text as the detail.
  if (outcome != SubscribeOutcome::Added && outcome != SubscribeOutcome::AlreadySubscribed)
    return SyncStatus::Fail(SyncErrorKind::Refused, SubscribeOutcomeText(outcome));
  return {};
}

SyncStatus TtrssAccount::Unsubscribe(long long feedId) {
  JsonValue content;
  SyncStatus s = Call("unsubscribeFeed", "\"feed_id\":" + std::to_string(feedId), content);
  // A feed the server does not know is turned from ServerError into Refused, so the caller can
  // tell it from a server in trouble. The detail keeps the server's word.
  if (!s.Ok() && s.detail == "FEED_NOT_FOUND") s.kind = SyncErrorKind::Refused;
  return s;
}
