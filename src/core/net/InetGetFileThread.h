// Downloads: one address into one file over HTTP(S) with libcurl, then the
// site's icon. TInetGetFileThread is the unit of work a worker thread runs
// (see DownloadQueue for the threads and the hand-back to the owner).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/channels/UpdateFailure.h"

// Result codes of a download.
inline constexpr int DownloadOk = 0;      // the transfer completed (the file may still be unwritten: see FetchToFile)
inline constexpr int DownloadFailed = 6;  // no network, transfer error, error status, limits exceeded

inline constexpr long long DefaultMaxFeedBytes = 32LL * 1024 * 1024;
inline constexpr long DefaultConnectTimeoutMs = 20000;
inline constexpr long DefaultStallSeconds = 60;
inline constexpr long MaxRedirects = 10;

struct ProxyConfig {
  // The proxy of the options. When it is off, the system's proxy of the
  // environment (http_proxy, https_proxy, no_proxy, as libcurl reads them) is
  // used, and without one there the desktop's (see SetDesktopProxyLookup).
  bool use = false;
  std::string host;
  int port = 8080;
  std::string user;
  std::string password;
  // The desktop's proxy for this request ("scheme://[user:password@]host:port"),
  // "" for a direct connection; used only when `use` is off.
  std::string desktop;
};

// How the desktop's proxy settings are asked for an address beyond the
// environment (the program sets it; none: only the environment counts).
// Called on download threads; returns "" for a direct connection.
using DesktopProxyLookup = std::function<std::string(const std::string& url)>;
void SetDesktopProxyLookup(DesktopProxyLookup lookup);
// The proxy a download of url takes when the options set none: "" when the
// environment names one (libcurl takes that itself) or when the desktop has none.
std::string DesktopProxyFor(const std::string& url);

// UseProxy / ProxySvr / ProxyPort (8080 when empty or not a number) /
// ProxyUser / ProxyPsw (decrypted) from the settings; only `use` is read when
// UseProxy is not "Y". Never fails: a settings file that cannot be used
// reads as the defaults.
ProxyConfig ReadProxyConfig();

// One GET. Fields beyond url and targetFile have the defaults the program uses;
// new request options (conditional headers, compression) belong here.
struct FetchRequest {
  std::string url;
  std::string targetFile;
  long connectTimeoutMs = DefaultConnectTimeoutMs;
  // A transfer that moves no byte for this long is abandoned.
  long stallSeconds = DefaultStallSeconds;
  // Whether targetFile is flushed to the disk when written (false for a
  // scratch file whose content a later step makes durable).
  bool durable = true;
  // A body larger than this is abandoned and nothing is written.
  long long maxBytes = DefaultMaxFeedBytes;
  ProxyConfig proxy;
  std::vector<std::string> extraHeaders;  // "Name: value"
  // Offer every compression libcurl can decode (gzip, deflate, br when built
  // in); the body written is always the decoded one.
  bool acceptCompressed = true;
  std::string userAgent = "Pelinor/1.0";
  // Set from another thread to abandon the transfer (result DownloadFailed).
  const std::atomic<bool>* cancel = nullptr;
  // When set, the request is a POST of this body (give its Content-Type in
  // extraHeaders); redirects then keep the method only for 307 and 308.
  const std::string* postBody = nullptr;
  // When set, a body with status 200 goes here instead of targetFile (which
  // is then never touched).
  std::string* bodyOut = nullptr;
};

struct FetchResult {
  int code = DownloadFailed;
  long httpStatus = 0;       // status of the final answer; 0 when none came
  bool written = false;      // the body was written to targetFile
  long long bytes = 0;       // body bytes received
  std::string effectiveUrl;  // address of the final answer, after redirects
  // Where the address has moved for good: the address reached by the
  // permanent redirects (301, 308) the request met before any other answer;
  // "" when the first answer was not a permanent redirect.
  std::string permanentUrl;
  // Headers of the final answer, names in lower case, in the order received.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string error;      // why the transfer failed; empty on success
  UpdateFailure failure;  // the same, classified; kind None on success

  // The first header of that (lower-case) name, or "".
  std::string Header(const std::string& lowerName) const;
};

// GETs request.url, following at most MaxRedirects redirects over http and
// https only (also after a redirect), verifying TLS certificates, through the
// proxy when request.proxy.use. When the final answer has status 200 the body
// is written to request.targetFile atomically (replacing it). Result code:
//   DownloadOk      the transfer completed: status 200 (file written) or any
//                   other status below 400 (nothing written);
//   DownloadFailed  name lookup, connection, TLS, time-out or stall, too many
//                   redirects, a scheme other than http/https, a body larger
//                   than maxBytes, a status of 400 or more, a failed write,
//                   cancellation. The target file is never touched then.
// Each thread keeps one transfer handle between calls, so a thread that asks
// a server again reuses the connection the server kept open.
FetchResult FetchToFile(const FetchRequest& request);

// Runs first and, when given, second at the same time on the calling thread,
// each as FetchToFile would. The thread keeps the connections of both for its
// next call (a feed and its site's icon reuse them on the next download).
void FetchTogether(const FetchRequest& first, FetchResult& firstResult, const FetchRequest* second = nullptr,
                   FetchResult* secondResult = nullptr);

// The failure kind of a libcurl result code (a CURLcode).
FailureKind ClassifyCurlError(int code);

// "scheme://host[:port]/": the address up to and including its third "/";
// "" when it has fewer than three.
std::string SiteRootOf(const std::string& url);
// The host of an address ("" when it cannot be parsed).
std::string HostOf(const std::string& url);
// The host of the environment's proxy for url (http_proxy or https_proxy, else
// all_proxy), "" when none is set or no_proxy names the url's host.
std::string EnvironmentProxyHost(const std::string& url);
// The file name without its folder and without its last extension.
std::string BaseNameOf(const std::string& path);
// Whether a host name resolves (the connectivity test).
bool HostResolves(const std::string& host);

// Initialises libcurl once for the process; called by the functions above and
// by DownloadQueue before any thread starts.
void EnsureCurlInitialised();

// One download of a feed (or any file) and its site icon.
class TInetGetFileThread {
 public:
  // An empty targetFile means FeedsFolder() + a fresh GUID + ".xml".
  TInetGetFileThread(const std::string& targetFile, const std::string& url);
  virtual ~TInetGetFileThread() = default;

  // ---- results, read by the finished handler --------------------------------
  int ResultCode = DownloadOk;  // DownloadOk before the work runs
  std::string Url;
  std::string TargetFile;
  std::string IconFile;      // the downloaded site icon, "" when none
  long IconStatus = 0;       // HTTP status of the icon's answer; 0 when it was not asked or no answer came
  std::string BaseName;      // TargetFile's name without folder and last extension
  std::string SiteRoot;      // set when the feed transfer completed
  std::uint64_t NodeId = 0;  // the channel tree node this download is for; set by the owner
  FetchResult Feed;          // details of the feed transfer
  std::string Error;         // why ResultCode is DownloadFailed
  UpdateFailure Failure;     // the same, classified (kind None on success)

  // ---- set by the owner before the work starts ------------------------------
  // Run on the owner's thread once the work has ended (see DownloadQueue).
  std::function<void(TInetGetFileThread&)> OnFinished;
  // Run on the worker thread right after Execute, before the download is
  // handed back (what the owner does with the file away from its own
  // thread). It must not touch the owner's state; it is skipped when the
  // queue is going away.
  std::function<void(TInetGetFileThread&)> OnWorkerDone;
  bool FetchIcon = true;
  // Whether TargetFile is flushed to the disk when written (see FetchRequest::durable).
  bool DurableFile = true;
  // A written download in another feed format (Atom, RSS 1.0/0.9x, JSON Feed)
  // is converted to RSS 2.0 in place, its relative links resolved against the
  // address it finally came from.
  bool ConvertFeed = true;
  long StallSeconds = DefaultStallSeconds;
  std::vector<std::string> ExtraHeaders;

  // The thread body:
  // 1. Reads the settings (proxy, MaxFeedBytes, ConnectivityTestHost); a
  //    settings file that cannot be read fails the download.
  // 2. Connectivity test: resolves ConnectivityTestHost, or when that is
  //    empty the proxy's host when a proxy is used, else the host of Url.
  //    When it does not resolve: DownloadFailed, no transfer, no icon.
  // 3. ResultCode = FetchToFile(Url -> TargetFile).
  //    When the file was written and ConvertFeed is set, a feed of another
  //    format is converted to RSS 2.0 in place (see FeedFormats.h).
  // 4. When that completed: SiteRoot = SiteRootOf(Url) (the address asked
  //    for, not the one redirected to); when FetchIcon, SiteRootOf(Url) +
  //    "favicon.ico" is fetched into GetIconFolder() + BaseName + ".ico" and
  //    IconFile is set when that completed and wrote the file. The icon is
  //    requested at the same time as the feed (one round trip for both) and
  //    its file is written only when the feed transfer completed. The icon
  //    never changes ResultCode.
  // Never throws. cancel (may be null) abandons the transfers.
  void Execute(const std::atomic<bool>* cancel = nullptr);
};
