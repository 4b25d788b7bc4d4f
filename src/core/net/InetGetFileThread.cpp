#include "core/net/InetGetFileThread.h"

#include <curl/curl.h>
#include <netdb.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/base/UrlResolve.h"
#include "core/base/Utils.h"
#include "core/formats/FeedFormats.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"

namespace {

struct Transfer {
  std::string body;
  long long maxBytes = 0;
  bool tooLarge = false;
  std::vector<std::pair<std::string, std::string>> headers;
  // Status and Location of every answer, redirects included, in order.
  std::vector<std::pair<long, std::string>> answers;
  const std::atomic<bool>* cancel = nullptr;
  std::chrono::steady_clock::duration stallLimit{};
  curl_off_t lastBytes = -1;
  std::chrono::steady_clock::time_point lastChange = std::chrono::steady_clock::now();
  bool stalled = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (static_cast<long long>(t->body.size() + n) > t->maxBytes) {
    t->tooLarge = true;
    return 0;  // ends the transfer with a write error
  }
  t->body.append(data, n);
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    t->headers.clear();  // a new answer (after a redirect or a 100): keep only the final one's
    size_t space = line.find(' ');
    t->answers.emplace_back(space == std::string::npos ? 0 : std::atol(line.c_str() + space + 1), std::string());
  } else if (size_t colon = line.find(':'); colon != std::string::npos) {
    std::string name = AsciiLower(TrimSpace(line.substr(0, colon)));
    t->headers.emplace_back(name, TrimSpace(line.substr(colon + 1)));
    if (name == "location" && !t->answers.empty()) t->answers.back().second = t->headers.back().second;
  }
  return n;
}

// Called about once a second or more often: cancellation and the stall limit.
int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  if (t->cancel && t->cancel->load()) return 1;
  auto now = std::chrono::steady_clock::now();
  if (dlnow + ulnow != t->lastBytes) {
    t->lastBytes = dlnow + ulnow;
    t->lastChange = now;
  } else if (now - t->lastChange >= t->stallLimit) {
    t->stalled = true;
    return 1;
  }
  return 0;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// Leaves a thread's transfer handle without options (and so without pointers
// into the finished call's frame), keeping its open connections.
struct CurlResetter {
  void operator()(CURL* c) const { curl_easy_reset(c); }
};

// The calling thread's transfer handle. It lives as long as the thread, so a
// download worker that asks the same server again reuses the connection (and
// the TLS session) of its last transfer instead of opening a new one.
CURL* ThreadTransferHandle() {
  thread_local std::unique_ptr<CURL, CurlDeleter> handle;
  if (!handle) handle.reset(curl_easy_init());
  return handle.get();
}
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

FailureKind ClassifyCurlError(int code) {
  switch (static_cast<CURLcode>(code)) {
    case CURLE_OK:
      return FailureKind::None;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return FailureKind::NoSuchHost;
    case CURLE_COULDNT_CONNECT:
      return FailureKind::CannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return FailureKind::TimedOut;
    case CURLE_FILESIZE_EXCEEDED:
      return FailureKind::TooLarge;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return FailureKind::Certificate;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_TOO_MANY_REDIRECTS:
      return FailureKind::BadAddress;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
      return FailureKind::ConnectionLost;
    case CURLE_ABORTED_BY_CALLBACK:
      return FailureKind::Cancelled;
    case CURLE_WRITE_ERROR:
      return FailureKind::Local;
    default:
      return FailureKind::Other;
  }
}

void EnsureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string FetchResult::Header(const std::string& lowerName) const {
  for (const auto& h : headers) {
    if (h.first == lowerName) return h.second;
  }
  return {};
}

ProxyConfig ReadProxyConfig() {
  ProxyConfig p;
  p.use = SettingIsYes(Key::UseProxy);
  if (!p.use) return p;
  p.host = Setting(Key::ProxySvr);
  p.port = SettingNumber(Key::ProxyPort);
  p.user = Setting(Key::ProxyUser);
  p.password = Setting(Key::ProxyPsw);
  return p;
}

namespace {

// One transfer's state while libcurl runs it: what the callbacks fill in and
// what the handle's options point at.
struct Running {
  Transfer t;
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  std::unique_ptr<curl_slist, SlistDeleter> headers;
};

void PrepareTransfer(CURL* c, const FetchRequest& request, Running& r) {
  Transfer& t = r.t;
  t.maxBytes = request.maxBytes;
  t.cancel = request.cancel;
  t.stallLimit = std::chrono::seconds(request.stallSeconds);
  char* errorBuffer = r.errorBuffer;
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, MaxRedirects);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, request.userAgent.c_str());
  if (request.acceptCompressed) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // The proxy of the options wins; without one libcurl takes the system's from
  // the environment (http_proxy, https_proxy, no_proxy) on its own.
  if (request.proxy.use && !request.proxy.host.empty()) {
    curl_easy_setopt(c, CURLOPT_PROXY, request.proxy.host.c_str());
    curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(request.proxy.port));
    curl_easy_setopt(c, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    if (!request.proxy.user.empty()) {
      curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, request.proxy.user.c_str());
      curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, request.proxy.password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_NOPROXY, "");
  } else if (!request.proxy.desktop.empty()) {
    curl_easy_setopt(c, CURLOPT_PROXY, request.proxy.desktop.c_str());
    curl_easy_setopt(c, CURLOPT_NOPROXY, "");
  }
  std::unique_ptr<curl_slist, SlistDeleter>& headers = r.headers;
  for (const std::string& h : request.extraHeaders) headers.reset(curl_slist_append(headers.release(), h.c_str()));
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  if (request.postBody) {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.postBody->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postBody->size()));
  }
}

FetchResult FinishTransfer(CURL* c, CURLcode rc, const FetchRequest& request, Running& r) {
  FetchResult result;
  Transfer& t = r.t;
  const char* errorBuffer = r.errorBuffer;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.httpStatus);
  char* effective = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
    result.effectiveUrl = effective;
  result.bytes = static_cast<long long>(t.body.size());
  result.headers = std::move(t.headers);
  std::string moved = request.url;
  for (const auto& answer : t.answers) {
    if ((answer.first != 301 && answer.first != 308) || answer.second.empty()) break;
    moved = ResolveUrl(moved, answer.second);
    result.permanentUrl = moved;
  }

  UpdateFailure& f = result.failure;
  f.host = HostOf(request.url);
  if (rc != CURLE_OK) {
    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
      result.error = "the answer is larger than " + std::to_string(request.maxBytes) + " bytes";
      f.kind = FailureKind::TooLarge;
      f.limitBytes = request.maxBytes;
    } else if (t.stalled) {
      result.error = "no data for " + std::to_string(request.stallSeconds) + " seconds";
      f.kind = FailureKind::TimedOut;
    } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
      result.error = "cancelled";
      f.kind = FailureKind::Cancelled;
    } else {
      result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
      f.kind = ClassifyCurlError(rc);
      if (rc == CURLE_COULDNT_RESOLVE_PROXY) f.host = request.proxy.host;
    }
    f.detail = result.error;
    return result;
  }
  if (result.httpStatus >= 400) {
    result.error = "HTTP status " + std::to_string(result.httpStatus);
    f.kind = FailureKind::HttpStatus;
    f.httpStatus = result.httpStatus;
    f.detail = result.error;
    return result;
  }
  if (result.httpStatus == 200 && request.bodyOut) {
    *request.bodyOut = std::move(t.body);
    result.written = true;
  } else if (result.httpStatus == 200) {
    std::string werr;
    if (!(request.durable ? WriteFileAtomic(request.targetFile, t.body, &werr)
                          : WriteFileReplacing(request.targetFile, t.body, &werr))) {
      result.error = werr;
      f.kind = FailureKind::Local;
      f.detail = werr;
      return result;
    }
    result.written = true;
  }
  f = UpdateFailure{};
  result.code = DownloadOk;
  return result;
}

// The calling thread's pair of transfers that run at the same time (a feed
// and its site's icon). Both go through one multi handle that lives as long
// as the thread and keeps the connections of both for the next pair.
struct ThreadPair {
  struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
  };
  // Declared first so that it goes last: the easy handles leave it before.
  std::unique_ptr<CURLM, MultiDeleter> multi;
  std::unique_ptr<CURL, CurlDeleter> first, second;
};

ThreadPair& ThreadTransferPair() {
  thread_local ThreadPair pair;
  if (!pair.multi) pair.multi.reset(curl_multi_init());
  if (!pair.first) pair.first.reset(curl_easy_init());
  if (!pair.second) pair.second.reset(curl_easy_init());
  return pair;
}

}  // namespace

FetchResult FetchToFile(const FetchRequest& request) {
  EnsureCurlInitialised();
  std::unique_ptr<CURL, CurlResetter> curl(ThreadTransferHandle());
  if (!curl) {
    FetchResult result;
    result.error = "cannot start a transfer";
    return result;
  }
  Running r;
  PrepareTransfer(curl.get(), request, r);
  CURLcode rc = curl_easy_perform(curl.get());
  return FinishTransfer(curl.get(), rc, request, r);
}

void FetchTogether(const FetchRequest& first, FetchResult& firstResult, const FetchRequest* second,
                   FetchResult* secondResult) {
  EnsureCurlInitialised();
  ThreadPair& pair = ThreadTransferPair();
  if (!pair.multi || !pair.first || !pair.second) {
    firstResult = FetchToFile(first);
    if (second) *secondResult = FetchToFile(*second);
    return;
  }
  CURLM* multi = pair.multi.get();
  struct Slot {
    CURL* handle;
    const FetchRequest* request;
    FetchResult* result;
    Running running;
    CURLcode rc = CURLE_OK;
    bool added = false;
  };
  Slot slots[2] = {{pair.first.get(), &first, &firstResult, {}, CURLE_OK, false},
                   {pair.second.get(), second, secondResult, {}, CURLE_OK, false}};
  for (Slot& s : slots) {
    if (!s.request) continue;
    PrepareTransfer(s.handle, *s.request, s.running);
    s.added = curl_multi_add_handle(multi, s.handle) == CURLM_OK;
    if (!s.added) s.rc = CURLE_FAILED_INIT;
  }
  int running = 0;
  for (;;) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      for (Slot& s : slots) {
        if (s.added && s.handle == m->easy_handle) s.rc = m->data.result;
      }
    }
    if (running == 0) break;
    // The progress callbacks still run while a transfer waits; they end it on
    // cancellation or a stall.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  for (Slot& s : slots) {
    if (!s.request) continue;
    if (s.added) curl_multi_remove_handle(multi, s.handle);
    *s.result = FinishTransfer(s.handle, s.rc, *s.request, s.running);
    // No options (nor pointers into this frame) stay set; connections stay open.
    curl_easy_reset(s.handle);
  }
}

std::string SiteRootOf(const std::string& url) {
  size_t pos = std::string::npos;
  for (int i = 0; i < 3; ++i) {
    pos = url.find('/', pos == std::string::npos ? 0 : pos + 1);
    if (pos == std::string::npos) return {};
  }
  return url.substr(0, pos + 1);
}

std::string HostOf(const std::string& url) {
  EnsureCurlInitialised();
  CURLU* u = curl_url();
  std::string host;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* h = nullptr;
    if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h) {
      host = h;
      curl_free(h);
    }
  }
  curl_url_cleanup(u);
  // An IPv6 literal comes back in brackets.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return host;
}

namespace {
std::mutex desktopProxyMutex;
DesktopProxyLookup desktopProxyLookup;
}  // namespace

void SetDesktopProxyLookup(DesktopProxyLookup lookup) {
  std::lock_guard<std::mutex> lock(desktopProxyMutex);
  desktopProxyLookup = std::move(lookup);
}

std::string DesktopProxyFor(const std::string& url) {
  DesktopProxyLookup lookup;
  {
    std::lock_guard<std::mutex> lock(desktopProxyMutex);
    lookup = desktopProxyLookup;
  }
  if (!lookup || !EnvironmentProxyHost(url).empty()) return {};
  return lookup(url);
}

std::string EnvironmentProxyHost(const std::string& url) {
  auto env = [](const char* lower, const char* upper) {
    const char* v = std::getenv(lower);
    if (!v || !*v) v = std::getenv(upper);
    return std::string(v && *v ? v : "");
  };
  const bool https = AsciiLower(url.substr(0, 6)) == "https:";
  // libcurl reads only the lower-case http_proxy (the upper-case one is a CGI
  // risk); https_proxy in either case.
  std::string proxy = https ? env("https_proxy", "HTTPS_PROXY") : env("http_proxy", "");
  if (proxy.empty()) proxy = env("all_proxy", "ALL_PROXY");
  if (proxy.empty()) return {};
  const std::string host = AsciiLower(HostOf(url));
  const std::string noProxy = env("no_proxy", "NO_PROXY");
  size_t pos = 0;
  while (pos <= noProxy.size()) {
    size_t end = noProxy.find(',', pos);
    if (end == std::string::npos) end = noProxy.size();
    std::string entry = AsciiLower(TrimSpace(std::string_view(noProxy).substr(pos, end - pos)));
    pos = end + 1;
    if (entry == "*") return {};
    // A name matches itself and its sub-domains ("example.org", ".example.org").
    if (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
    if (entry.empty()) continue;
    if (host == entry ||
        (host.size() > entry.size() && host.compare(host.size() - entry.size(), entry.size(), entry) == 0 &&
         host[host.size() - entry.size() - 1] == '.'))
      return {};
  }
  return HostOf(proxy.find("://") == std::string::npos ? "http://" + proxy : proxy);
}

std::string BaseNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool HostResolves(const std::string& host) {
  if (host.empty()) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (found) ::freeaddrinfo(found);
  return rc == 0;
}

TInetGetFileThread::TInetGetFileThread(const std::string& targetFile, const std::string& url) : Url(url) {
  if (targetFile.empty()) {
    std::string guid = NewGuidString();
    TargetFile = FeedsFolder() + guid + ".xml";
    BaseName = guid;
  } else {
    TargetFile = targetFile;
    BaseName = BaseNameOf(targetFile);
  }
}

void TInetGetFileThread::Execute(const std::atomic<bool>* cancel) {
  // Downloads run one step below normal priority.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 1);
  FetchRequest request;
  // Settings never fail to read: an unusable file reads as the defaults.
  request.proxy = ReadProxyConfig();
  if (!request.proxy.use) request.proxy.desktop = DesktopProxyFor(Url);
  long long maxBytes = std::atoll(Setting(Key::MaxFeedBytes).c_str());
  request.maxBytes = maxBytes > 0 ? maxBytes : DefaultMaxFeedBytes;
  std::string testHost = Setting(Key::ConnectivityTestHost);
  const bool configuredTestHost = !testHost.empty();
  if (testHost.empty()) {
    if (request.proxy.use && !request.proxy.host.empty())
      testHost = request.proxy.host;
    else if (std::string system = EnvironmentProxyHost(Url); !system.empty())
      testHost = system;  // the proxy resolves the site's name, not this machine
    else if (!request.proxy.desktop.empty())
      testHost = HostOf(request.proxy.desktop);
    else
      testHost = HostOf(Url);
  }
  if (!HostResolves(testHost)) {
    ResultCode = DownloadFailed;
    Error = "no network: " + (testHost.empty() ? Url : testHost) + " does not resolve";
    // Without a test host of its own the test asks for the feed's (or the
    // proxy's) server: then it is that name that is unknown.
    Failure.kind = testHost.empty()     ? FailureKind::BadAddress
                   : configuredTestHost ? FailureKind::NoNetwork
                                        : FailureKind::NoSuchHost;
    Failure.host = testHost;
    Failure.detail = Error;
    return;
  }
  request.url = Url;
  request.targetFile = TargetFile;
  request.durable = DurableFile;
  request.stallSeconds = StallSeconds;
  request.extraHeaders = ExtraHeaders;
  request.cancel = cancel;

  // The site icon is asked for alongside the feed, so a channel costs one
  // server round trip instead of two; it is kept only when the feed transfer
  // completes.
  const std::string siteRoot = SiteRootOf(Url);
  FetchRequest icon = request;
  FetchResult iconResult;
  const bool withIcon = FetchIcon && !siteRoot.empty() && !GetIconFolder().empty();
  if (withIcon) {
    icon.url = siteRoot + "favicon.ico";
    icon.targetFile = GetIconFolder() + BaseName + ".ico_";
    icon.extraHeaders.clear();
    icon.durable = true;  // renamed into place as it is
  }
  // Both on this thread's connections: no thread and no connection of its own for the icon.
  FetchTogether(request, Feed, withIcon ? &icon : nullptr, withIcon ? &iconResult : nullptr);
  ResultCode = Feed.code;
  Error = Feed.error;
  Failure = Feed.failure;
  if (ResultCode == DownloadOk && ConvertFeed && Feed.written)
    ConvertFeedFileToRss20(TargetFile, Feed.effectiveUrl.empty() ? Url : Feed.effectiveUrl);
  if (ResultCode == DownloadOk) SiteRoot = siteRoot;
  if (!withIcon) return;
  IconStatus = iconResult.httpStatus;
  if (!iconResult.written) return;
  const std::string iconFile = GetIconFolder() + BaseName + ".ico";
  if (ResultCode == DownloadOk && std::rename(icon.targetFile.c_str(), iconFile.c_str()) == 0) {
    IconFile = iconFile;
  } else {
    RemoveFile(icon.targetFile);
  }
}
