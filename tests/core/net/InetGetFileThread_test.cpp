#include "core/net/InetGetFileThread.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "ChildProcess.h"
#include "LoopbackHttpServer.h"
#include "ResultCheck.h"
#include "TestSupport.h"
#include "TinyProxy.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/base/Utils.h"
#include "core/net/DownloadQueue.h"
#include "core/settings/Settings.h"
#include "core/xml/BrokenFile.h"

namespace {

using namespace std::chrono_literals;

const std::string kFeed = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>T</title></channel></rss>";
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.ServeText("/feed.xml", kFeed);
    server.ServeText("/favicon.ico", kPng, "image/x-icon");
  }
  std::unique_ptr<TInetGetFileThread> Run(const std::string& url, const std::string& target = "") {
    auto t = std::make_unique<TInetGetFileThread>(target.empty() ? Target() : target, url);
    t->Execute();
    return t;
  }
  std::string Target() const { return FeedsFolder() + "{0000-LID}.xml_"; }

  TempHome home;
  LoopbackHttpServer server;
};

TEST_F(DownloadTest, WritesTheFeedAndTheSiteIcon) {
  auto t = Run(server.Url("/feed.xml"));
  EXPECT_EQ(t->ResultCode, DownloadOk) << t->Error;
  EXPECT_EQ(ReadAll(Target()), kFeed);
  EXPECT_EQ(t->BaseName, "{0000-LID}");
  EXPECT_EQ(t->SiteRoot, server.Url("/"));
  EXPECT_EQ(t->IconFile, GetIconFolder() + "{0000-LID}.ico");
  EXPECT_EQ(ReadAll(t->IconFile), kPng);
  EXPECT_EQ(server.RequestCount("/feed.xml"), 1);
  EXPECT_EQ(server.RequestCount("/favicon.ico"), 1);
  EXPECT_EQ(t->Feed.httpStatus, 200);
  EXPECT_EQ(t->Feed.Header("content-type"), "text/xml");
}

TEST_F(DownloadTest, NamesFollowTheTargetFile) {
  EXPECT_EQ(TInetGetFileThread(FeedsFolder() + "cache.xml", "http://x/").BaseName, "cache");
  auto t = Run(server.Url("/feed.xml"), CacheFeedPath());
  EXPECT_EQ(t->IconFile, GetIconFolder() + "cache.ico");
  TInetGetFileThread fresh("", "http://127.0.0.1/");
  EXPECT_EQ(fresh.TargetFile, FeedsFolder() + fresh.BaseName + ".xml");
  EXPECT_EQ(fresh.BaseName.size(), 38u);
  EXPECT_EQ(fresh.ResultCode, DownloadOk);
}

TEST(DownloadNames, SiteRootAndHost) {
  EXPECT_EQ(SiteRootOf("http://example.org:8080/a/b.xml"), "http://example.org:8080/");
  EXPECT_EQ(SiteRootOf("https://h/"), "https://h/");
  EXPECT_EQ(SiteRootOf("http://h"), "");
  EXPECT_EQ(HostOf("http://user@Example.org:81/x?y"), "Example.org");
  EXPECT_EQ(HostOf("http://[::1]:80/"), "::1");
  EXPECT_EQ(HostOf("not a url"), "");
  EXPECT_EQ(BaseNameOf("/a.b/c.d.xml_"), "c.d");
}

TEST_F(DownloadTest, FailedTransfersWriteNothing) {
  server.ServeStatus("/gone", 404);
  server.ServeStatus("/broken", 500);
  server.Stall("/stall");
  server.ServeOversized("/big", 2000, true);
  server.ServeOversized("/big-unannounced", 2000, false);
  server.Redirect("/to-file", "file:///etc/passwd");
  server.Redirect("/loop", server.Url("/loop"));
  Unwrap(StoreSettingValue(MainSetting, MaxFeedBytesKey, "1000"));
  struct Case {
    const char* what;
    std::string url;
    const char* error;
    FailureKind kind;  // the reason the channel will show
    long status = 0;
  };
  const Case cases[] = {
      {"404", server.Url("/gone"), "", FailureKind::HttpStatus, 404},
      {"500", server.Url("/broken"), "", FailureKind::HttpStatus, 500},
      {"stalled transfer", server.Url("/stall"), "no data for 1 seconds", FailureKind::TimedOut},
      {"body over MaxFeedBytes", server.Url("/big"), "larger than 1000", FailureKind::TooLarge},
      {"body over MaxFeedBytes without a length", server.Url("/big-unannounced"), "larger than 1000",
       FailureKind::TooLarge},
      {"redirect to a file", server.Url("/to-file"), "", FailureKind::BadAddress},
      {"endless redirects", server.Url("/loop"), "", FailureKind::BadAddress},
      {"file address", "file:///etc/passwd", "", FailureKind::BadAddress},
      {"ftp address", "ftp://127.0.0.1/feed.xml", "", FailureKind::BadAddress},
      {"nothing listening", "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/feed.xml", "",
       FailureKind::CannotConnect},
  };
  for (const auto& c : cases) {
    WriteAll(Target(), "old");
    auto t = std::make_unique<TInetGetFileThread>(Target(), c.url);
    t->StallSeconds = 1;
    t->Execute();
    EXPECT_EQ(t->ResultCode, DownloadFailed) << c.what;
    EXPECT_FALSE(t->Error.empty()) << c.what;
    EXPECT_NE(t->Error.find(c.error), std::string::npos) << c.what << ": " << t->Error;
    EXPECT_EQ(t->Failure.kind, c.kind) << c.what << ": " << t->Error;
    EXPECT_EQ(t->Failure.httpStatus, c.status) << c.what;
    EXPECT_FALSE(FailureText(t->Failure).empty()) << c.what;
    if (c.kind == FailureKind::TooLarge) {
      EXPECT_EQ(t->Failure.limitBytes, 1000) << c.what;
    }
    EXPECT_EQ(ReadAll(Target()), "old") << c.what;
    EXPECT_EQ(t->IconFile, "") << c.what;
    // The icon may have been asked for alongside the feed; none is kept.
    EXPECT_FALSE(FileExists(GetIconFolder() + "{0000-LID}.ico")) << c.what;
    EXPECT_FALSE(FileExists(GetIconFolder() + "{0000-LID}.ico_")) << c.what;
  }
  EXPECT_EQ(server.RequestCount("/loop"), MaxRedirects + 1);
}

// Transfer errors the loopback cannot stage (name service, broken TLS, broken
// connections) are classified by their libcurl code.
TEST(DownloadFailures, CurlCodesHaveTheReasonTheUserSees) {
  const std::pair<CURLcode, FailureKind> cases[] = {
      {CURLE_OK, FailureKind::None},
      {CURLE_COULDNT_RESOLVE_HOST, FailureKind::NoSuchHost},
      {CURLE_COULDNT_RESOLVE_PROXY, FailureKind::NoSuchHost},
      {CURLE_COULDNT_CONNECT, FailureKind::CannotConnect},
      {CURLE_OPERATION_TIMEDOUT, FailureKind::TimedOut},
      {CURLE_PEER_FAILED_VERIFICATION, FailureKind::Certificate},
      {CURLE_SSL_CONNECT_ERROR, FailureKind::Certificate},
      {CURLE_TOO_MANY_REDIRECTS, FailureKind::BadAddress},
      {CURLE_UNSUPPORTED_PROTOCOL, FailureKind::BadAddress},
      {CURLE_GOT_NOTHING, FailureKind::ConnectionLost},
      {CURLE_RECV_ERROR, FailureKind::ConnectionLost},
      {CURLE_FILESIZE_EXCEEDED, FailureKind::TooLarge},
      {CURLE_OUT_OF_MEMORY, FailureKind::Other},
  };
  for (const auto& [code, kind] : cases) EXPECT_EQ(ClassifyCurlError(code), kind) << code;
}

TEST_F(DownloadTest, AFailedFeedKeepsTheOldIcon) {
  WriteAll(GetIconFolder() + "{0000-LID}.ico", "old icon");
  server.ServeStatus("/gone.xml", 404);
  auto t = Run(server.Url("/gone.xml"));
  EXPECT_EQ(t->ResultCode, DownloadFailed);
  EXPECT_EQ(ReadAll(GetIconFolder() + "{0000-LID}.ico"), "old icon");
  EXPECT_FALSE(FileExists(GetIconFolder() + "{0000-LID}.ico_"));
}

TEST_F(DownloadTest, DefaultLimitIs32MiB) {
  server.ServeOversized("/huge", DefaultMaxFeedBytes + 1, false);
  server.ServeOversized("/fits", 1 << 20, false);
  EXPECT_EQ(Run(server.Url("/huge"))->ResultCode, DownloadFailed);
  EXPECT_FALSE(FileExists(Target()));
  EXPECT_EQ(Run(server.Url("/fits"))->ResultCode, DownloadOk);
  EXPECT_EQ(FileSizeOf(Target()), 1 << 20);
}

TEST_F(DownloadTest, RedirectsAcrossHostsUpToTen) {
  LoopbackHttpServer other;
  other.ServeText("/real.xml", kFeed);
  server.Redirect("/moved", other.Url("/real.xml", "localhost"));
  for (int i = 0; i < 10; ++i) server.Redirect("/r" + std::to_string(i), server.Url("/r" + std::to_string(i + 1)));
  server.Redirect("/r10", server.Url("/feed.xml"));

  auto t = Run(server.Url("/moved"));
  EXPECT_EQ(t->ResultCode, DownloadOk) << t->Error;
  EXPECT_EQ(ReadAll(Target()), kFeed);
  EXPECT_EQ(t->Feed.effectiveUrl, other.Url("/real.xml", "localhost"));
  // The icon comes from the site that was asked first.
  EXPECT_EQ(t->SiteRoot, server.Url("/"));
  EXPECT_EQ(server.RequestCount("/favicon.ico"), 1);
  EXPECT_EQ(other.RequestCount("/favicon.ico"), 0);

  EXPECT_EQ(Run(server.Url("/r1"))->ResultCode, DownloadOk);      // ten redirects
  EXPECT_EQ(Run(server.Url("/r0"))->ResultCode, DownloadFailed);  // eleven
}

TEST_F(DownloadTest, OtherCompletedAnswersWriteNothingButSucceed) {
  server.ServeStatus("/empty", 204);
  auto t = Run(server.Url("/empty"));
  EXPECT_EQ(t->ResultCode, DownloadOk);
  EXPECT_FALSE(FileExists(Target()));
  EXPECT_EQ(t->Feed.httpStatus, 204);
}

TEST_F(DownloadTest, IconFailureDoesNotFailTheFeed) {
  server.ServeStatus("/favicon.ico", 404);
  auto t = Run(server.Url("/feed.xml"));
  EXPECT_EQ(t->ResultCode, DownloadOk);
  EXPECT_EQ(t->IconFile, "");
  EXPECT_FALSE(FileExists(GetIconFolder() + "{0000-LID}.ico"));
}

TEST_F(DownloadTest, ConnectivityTestHostSetting) {
  Unwrap(StoreSettingValue(MainSetting, ConnectivityTestHostKey, "no-such-host.invalid"));
  auto t = Run(server.Url("/feed.xml"));
  EXPECT_EQ(t->ResultCode, DownloadFailed);
  EXPECT_EQ(server.TotalRequests(), 0);  // no HTTP attempt at all
  // The program's own test host is unknown: the network is the problem, not the feed.
  EXPECT_EQ(t->Failure.kind, FailureKind::NoNetwork);
  EXPECT_EQ(t->Failure.host, "no-such-host.invalid");

  Unwrap(StoreSettingValue(MainSetting, ConnectivityTestHostKey, "localhost"));
  EXPECT_EQ(Run(server.Url("/feed.xml"))->ResultCode, DownloadOk);
  // Empty: the feed's own host is tested, so a feed on 127.0.0.1 works without outside names.
  Unwrap(StoreSettingValue(MainSetting, ConnectivityTestHostKey, ""));
  EXPECT_EQ(Run(server.Url("/feed.xml"))->ResultCode, DownloadOk);
  auto unknown = Run("http://no-such-host.invalid/feed.xml");
  EXPECT_EQ(unknown->ResultCode, DownloadFailed);
  // The feed's own host is unknown: the address is the problem.
  EXPECT_EQ(unknown->Failure.kind, FailureKind::NoSuchHost);
  EXPECT_EQ(unknown->Failure.host, "no-such-host.invalid");
}

TEST_F(DownloadTest, BrokenSettingsAreSetAsideAndTheDefaultsServe) {
  TakeBrokenFileNotices();
  WriteAll(ConfigFilePath(), "<config><MainSetting>");
  auto t = Run(server.Url("/feed.xml"));
  EXPECT_EQ(t->ResultCode, DownloadOk);
  std::vector<BrokenFileNotice> notices = TakeBrokenFileNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(ReadAll(notices[0].keptAs), "<config><MainSetting>");
}

TEST_F(DownloadTest, ExtraHeadersGoOutAndAnswerHeadersComeBack) {
  server.Handle("/tagged", [](const HttpRequest& r) {
    HttpResponse resp = HttpResponse::Text(kFeed);
    resp.headers.emplace_back("ETag", "\"v1\"");
    resp.headers.emplace_back("X-Seen", r.Header("if-none-match"));
    return resp;
  });
  auto t = std::make_unique<TInetGetFileThread>(Target(), server.Url("/tagged"));
  t->ExtraHeaders = {"If-None-Match: \"v0\""};
  t->FetchIcon = false;
  t->Execute();
  EXPECT_EQ(t->Feed.Header("etag"), "\"v1\"");
  EXPECT_EQ(t->Feed.Header("x-seen"), "\"v0\"");
  EXPECT_EQ(server.RequestCount("/favicon.ico"), 0);
  EXPECT_EQ(server.Requests().front().Header("user-agent"), "Pelinor/1.0");
}

TEST_F(DownloadTest, ProxyPortDefaultsTo8080) {
  Unwrap(StoreSettingValue(MainSetting, "UseProxy", "Y"));
  Unwrap(StoreSettingValue(MainSetting, "ProxySvr", "127.0.0.1"));
  Unwrap(StoreSettingValue(MainSetting, "ProxyPort", ""));
  ProxyConfig p = ReadProxyConfig();
  EXPECT_TRUE(p.use);
  EXPECT_EQ(p.port, 8080);
  Unwrap(StoreSettingValue(MainSetting, "ProxyPort", "abc"));
  EXPECT_EQ(ReadProxyConfig().port, 8080);
}

TEST_F(DownloadTest, GoesThroughTheProxyWithTheStoredLogin) {
  if (!TinyProxy::Available()) GTEST_SKIP() << "tinyproxy is not installed";
  TinyProxy proxy("alice", "s3cret-pass");
  Unwrap(StoreSettingValue(MainSetting, "UseProxy", "Y"));
  Unwrap(StoreSettingValue(MainSetting, "ProxySvr", "127.0.0.1"));
  Unwrap(StoreSettingValue(MainSetting, "ProxyPort", std::to_string(proxy.Port())));
  Unwrap(StoreSettingValue(MainSetting, "ProxyUser", "alice"));
  Unwrap(StoreSettingValue(MainSetting, "ProxyPsw", "s3cret-pass"));
  EXPECT_NE(ReadAll(ConfigFilePath()).find("enc1:"), std::string::npos);  // stored protected

  auto t = Run(server.Url("/feed.xml"));
  EXPECT_EQ(t->ResultCode, DownloadOk) << t->Error;
  EXPECT_EQ(ReadAll(Target()), kFeed);
  ASSERT_EQ(server.RequestCount("/feed.xml"), 1);
  EXPECT_EQ(server.Requests().front().Header("proxy-authorization"), "");  // the proxy consumed the login
  EXPECT_NE(proxy.Log().find("/feed.xml"), std::string::npos);

  RemoveFile(Target());
  Unwrap(StoreSettingValue(MainSetting, "ProxyPsw", "wrong"));
  t = Run(server.Url("/feed.xml"));
  EXPECT_EQ(t->ResultCode, DownloadFailed);
  // tinyproxy refuses a wrong login with 401, a missing one with 407.
  EXPECT_TRUE(t->Feed.httpStatus == 401 || t->Feed.httpStatus == 407) << t->Feed.httpStatus;
  EXPECT_FALSE(FileExists(Target()));
  EXPECT_EQ(server.RequestCount("/feed.xml"), 1);  // never reached the server
}

namespace {
// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) old_ = old;
    had_ = old != nullptr;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

size_t Occurrences(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t p = text.find(word); p != std::string::npos; p = text.find(word, p + 1)) ++n;
  return n;
}
}  // namespace

// With no proxy in the options the system's proxy from the environment is
// used, no_proxy is honoured, and a proxy in the options still wins.
TEST_F(DownloadTest, TheEnvironmentsProxyServesWhenTheOptionsNameNone) {
  if (!TinyProxy::Available()) GTEST_SKIP() << "tinyproxy is not installed";
  TinyProxy proxy("env", "env-pass");
  // How many requests for the feed the proxy passed on.
  auto Proxied = [&] { return Occurrences(proxy.Log(), "GET " + server.Url("/feed.xml")); };
  const std::string port = std::to_string(proxy.Port());
  ScopedEnv http("http_proxy", "http://env:env-pass@127.0.0.1:" + port);
  ScopedEnv none("no_proxy", "");
  auto t = Run(server.Url("/feed.xml"));
  EXPECT_EQ(t->ResultCode, DownloadOk) << t->Error;
  EXPECT_EQ(ReadAll(Target()), kFeed);
  EXPECT_EQ(Proxied(), 1u) << proxy.Log();
  EXPECT_EQ(EnvironmentProxyHost(server.Url("/feed.xml")), "127.0.0.1");

  // A host that no_proxy names is reached directly.
  RemoveFile(Target());
  {
    ScopedEnv bypass("no_proxy", "example.org, 127.0.0.1");
    EXPECT_EQ(EnvironmentProxyHost(server.Url("/feed.xml")), "");
    t = Run(server.Url("/feed.xml"));
    EXPECT_EQ(t->ResultCode, DownloadOk) << t->Error;
  }
  EXPECT_EQ(Proxied(), 1u);
  EXPECT_EQ(server.RequestCount("/feed.xml"), 2);

  // The options' proxy wins over a dead one in the environment.
  RemoveFile(Target());
  ScopedEnv dead("http_proxy", "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()));
  Unwrap(StoreSettingValue(MainSetting, "UseProxy", "Y"));
  Unwrap(StoreSettingValue(MainSetting, "ProxySvr", "127.0.0.1"));
  Unwrap(StoreSettingValue(MainSetting, "ProxyPort", port));
  Unwrap(StoreSettingValue(MainSetting, "ProxyUser", "env"));
  Unwrap(StoreSettingValue(MainSetting, "ProxyPsw", "env-pass"));
  t = Run(server.Url("/feed.xml"));
  EXPECT_EQ(t->ResultCode, DownloadOk) << t->Error;
  EXPECT_EQ(Proxied(), 2u);
}

// Beyond the environment, the desktop's proxy serves when the options name
// none; the environment's proxy and the options' proxy each win over it.
TEST_F(DownloadTest, TheDesktopsProxyServesWhenNeitherOptionsNorEnvironmentNameOne) {
  if (!TinyProxy::Available()) GTEST_SKIP() << "tinyproxy is not installed";
  TinyProxy proxy("desk", "desk-pass");
  auto Proxied = [&] { return Occurrences(proxy.Log(), "GET " + server.Url("/feed.xml")); };
  const std::string port = std::to_string(proxy.Port());
  const std::string dead = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort());
  std::vector<std::string> asked;
  std::mutex askedMutex;
  std::string answer = "http://desk:desk-pass@127.0.0.1:" + port;
  SetDesktopProxyLookup([&](const std::string& url) {
    std::lock_guard<std::mutex> lock(askedMutex);
    asked.push_back(url);
    return answer;
  });
  struct Unset {
    ~Unset() { SetDesktopProxyLookup({}); }
  } unset;
  ScopedEnv noHttp("http_proxy", ""), noAll("all_proxy", ""), noAllUpper("ALL_PROXY", ""), none("no_proxy", "");

  auto t = Run(server.Url("/feed.xml"));
  EXPECT_EQ(t->ResultCode, DownloadOk) << t->Error;
  EXPECT_EQ(ReadAll(Target()), kFeed);
  EXPECT_EQ(Proxied(), 1u) << proxy.Log();
  {
    std::lock_guard<std::mutex> lock(askedMutex);
    EXPECT_NE(std::find(asked.begin(), asked.end(), server.Url("/feed.xml")), asked.end());
  }

  // A direct answer of the desktop: straight to the server.
  RemoveFile(Target());
  answer = "";
  t = Run(server.Url("/feed.xml"));
  EXPECT_EQ(t->ResultCode, DownloadOk) << t->Error;
  EXPECT_EQ(Proxied(), 1u);
  EXPECT_EQ(server.RequestCount("/feed.xml"), 2);

  // The environment's proxy wins: the desktop's (dead) is not taken.
  RemoveFile(Target());
  answer = dead;
  {
    ScopedEnv http("http_proxy", "http://desk:desk-pass@127.0.0.1:" + port);
    EXPECT_EQ(DesktopProxyFor(server.Url("/feed.xml")), "");
    t = Run(server.Url("/feed.xml"));
    EXPECT_EQ(t->ResultCode, DownloadOk) << t->Error;
  }
  EXPECT_EQ(Proxied(), 2u);

  // The options' proxy wins over a dead desktop proxy.
  RemoveFile(Target());
  Unwrap(StoreSettingValue(MainSetting, "UseProxy", "Y"));
  Unwrap(StoreSettingValue(MainSetting, "ProxySvr", "127.0.0.1"));
  Unwrap(StoreSettingValue(MainSetting, "ProxyPort", port));
  Unwrap(StoreSettingValue(MainSetting, "ProxyUser", "desk"));
  Unwrap(StoreSettingValue(MainSetting, "ProxyPsw", "desk-pass"));
  t = Run(server.Url("/feed.xml"));
  EXPECT_EQ(t->ResultCode, DownloadOk) << t->Error;
  EXPECT_EQ(Proxied(), 3u);
}

TEST_F(DownloadTest, UntrustedCertificateIsRefused) {
  if (!ProgramAvailable("openssl")) GTEST_SKIP() << "openssl is not installed";
  const std::string key = home.path() + "key.pem", cert = home.path() + "cert.pem";
  {
    ChildProcess gen({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                      "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1"});
    for (int i = 0; i < 200 && gen.Running(); ++i) std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(FileExists(cert));
  int port = FreeLoopbackPort();
  ChildProcess tls({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", cert, "-key", key,
                    "-www", "-quiet"});
  ASSERT_TRUE(WaitForPort(port));
  auto t = Run("https://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_EQ(t->ResultCode, DownloadFailed);
  EXPECT_NE(t->Error.find("certificate"), std::string::npos) << t->Error;
  EXPECT_EQ(t->Failure.kind, FailureKind::Certificate);
  EXPECT_EQ(t->Failure.host, "127.0.0.1");
  EXPECT_NE(FailureText(t->Failure).find("127.0.0.1"), std::string::npos);
  EXPECT_FALSE(FileExists(Target()));
}

TEST_F(DownloadTest, QueueHandsResultsToTheDrainingThread) {
  server.SetLatency(50ms);
  DownloadQueue queue;
  std::atomic<int> wakeups{0};
  queue.SetWakeup([&] { ++wakeups; });
  std::vector<std::string> done;
  const auto owner = std::this_thread::get_id();
  for (int i = 0; i < 4; ++i) {
    auto t = std::make_unique<TInetGetFileThread>(FeedsFolder() + std::to_string(i) + ".xml_", server.Url("/feed.xml"));
    t->NodeId = static_cast<std::uint64_t>(i + 1);
    t->OnFinished = [&](TInetGetFileThread& d) {
      EXPECT_EQ(std::this_thread::get_id(), owner);
      EXPECT_EQ(d.ResultCode, DownloadOk);
      done.push_back(d.TargetFile);
    };
    queue.Start(std::move(t));
  }
  EXPECT_EQ(queue.Pending(), 4u);
  auto until = std::chrono::steady_clock::now() + 10s;
  while (done.size() < 4 && std::chrono::steady_clock::now() < until) {
    if (queue.WaitForFinished(100ms)) queue.Drain();
  }
  EXPECT_EQ(done.size(), 4u);
  // A worker may wake the owner just after its download was drained.
  while (wakeups.load() < 4 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(wakeups.load(), 4);
  EXPECT_EQ(queue.Pending(), 0u);
  EXPECT_EQ(queue.Drain(), 0u);
}

// Downloads one after another go through one worker, which asks a server that
// keeps connections open over the connection it already has.
TEST_F(DownloadTest, QueueReusesWorkerAndConnection) {
  server.SetKeepAlive(true);
  DownloadQueue queue;
  for (int i = 0; i < 3; ++i) {
    auto t = std::make_unique<TInetGetFileThread>(FeedsFolder() + std::to_string(i) + ".xml_", server.Url("/feed.xml"));
    t->FetchIcon = false;
    bool finished = false;
    t->OnFinished = [&](TInetGetFileThread& d) {
      EXPECT_EQ(d.ResultCode, DownloadOk) << d.Error;
      EXPECT_TRUE(FileExists(d.TargetFile));
      finished = true;
    };
    queue.Start(std::move(t));
    ASSERT_TRUE(queue.WaitForFinished(10s));
    queue.Drain();
    EXPECT_TRUE(finished);
  }
  EXPECT_EQ(server.RequestCount("/feed.xml"), 3);
  EXPECT_EQ(server.ConnectionsAccepted(), 1);
}

TEST_F(DownloadTest, QueueDrainsAtMostTheLimit) {
  DownloadQueue queue;
  std::atomic<int> wakeups{0};
  queue.SetWakeup([&] { ++wakeups; });
  int ran = 0;
  for (int i = 0; i < 3; ++i) {
    auto t = std::make_unique<TInetGetFileThread>(FeedsFolder() + std::to_string(i) + ".xml_", server.Url("/feed.xml"));
    t->OnFinished = [&](TInetGetFileThread&) { ++ran; };
    queue.Start(std::move(t));
  }
  auto until = std::chrono::steady_clock::now() + 10s;
  while (wakeups.load() < 3 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(wakeups.load(), 3);
  // Three wait; one is handed back.
  EXPECT_EQ(queue.Drain(1), 1u);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(queue.Pending(), 2u);
  EXPECT_EQ(queue.Drain(), 2u);
  EXPECT_EQ(ran, 3);
  EXPECT_EQ(queue.Drain(1), 0u);
}

TEST_F(DownloadTest, QueueGoesAwayWithoutWaitingForStalls) {
  server.Stall("/stall");
  bool ran = false;
  auto start = std::chrono::steady_clock::now();
  {
    DownloadQueue queue;
    auto t = std::make_unique<TInetGetFileThread>(Target(), server.Url("/stall"));
    t->OnFinished = [&](TInetGetFileThread&) { ran = true; };
    queue.Start(std::move(t));
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(FileExists(Target()));
}

}  // namespace
