// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks: serves files
// and canned answers by path, answers 404 for anything else, can redirect
// (also to another server, i.e. another host), stall, send bodies larger than
// any limit, add latency, and counts and records every request.
//
//   LoopbackHttpServer server;                       // listening on 127.0.0.1:<free port>
//   server.ServeFile("/feed.xml", FixturePath("feeds/a.xml"));
//   server.Redirect("/old", other.Url("/feed.xml", "localhost"));
//   Fetch(server.Url("/feed.xml")); EXPECT_EQ(server.RequestCount("/feed.xml"), 1);
//
// Every connection is answered once and closed ("Connection: close") unless
// keep-alive is on. Each connection runs on its own thread, so slow answers do
// not hold up others.
// Routes may be changed while the server runs. The destructor ends stalls at
// once and waits for every connection thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// gzip-compresses bytes (the body of a compressed answer).
std::string GzipBytes(const std::string& bytes);

struct HttpRequest {
  std::string method;
  std::string target;                          // as sent: path and query (or an absolute URL when sent to a proxy)
  std::string path;                            // target without query
  std::map<std::string, std::string> headers;  // names in lower case
  std::string Header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Length and Connection are added
  std::string body;
  // The body is sent this many times in a row (large bodies without the memory).
  size_t repeat = 1;
  // Content-Length sent: the real length when negative; a larger value makes
  // the client wait for bytes that never come (with stallFor).
  long long declaredLength = -1;
  // No Content-Length at all: the body ends when the connection closes.
  bool omitLength = false;
  // Delay before the first byte of the answer (on top of the server's latency).
  std::chrono::milliseconds delay{0};
  // After the body, keep the connection open and silent this long (or until
  // the server stops) before closing it.
  std::chrono::milliseconds stallFor{0};

  static HttpResponse Text(std::string body, std::string contentType = "text/xml; charset=utf-8", int status = 200);
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

class LoopbackHttpServer {
 public:
  LoopbackHttpServer();  // throws std::runtime_error when it cannot listen
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int Port() const { return port_; }
  // "http://<host>:<port><path>"; host "localhost" names the same server by
  // another host name.
  std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const;

  // Routes by exact path (the query is ignored for matching).
  void Handle(const std::string& path, HttpHandler handler);
  void Serve(const std::string& path, HttpResponse response);
  // The file's bytes as they are on disk at each request.
  void ServeFile(const std::string& path, const std::string& file, const std::string& contentType = "text/xml");
  void ServeText(const std::string& path, const std::string& body, const std::string& contentType = "text/xml",
                 int status = 200);
  void ServeStatus(const std::string& path, int status);
  void Redirect(const std::string& path, const std::string& location, int status = 302);
  // Headers and a little of the body, then silence for stallFor (until the server stops by default).
  void Stall(const std::string& path, std::chrono::milliseconds stallFor = std::chrono::hours(1));
  // A body of `bytes` bytes ("x" repeated), with or without Content-Length.
  void ServeOversized(const std::string& path, size_t bytes, bool sendLength = true);
  void Remove(const std::string& path);

  // A feed served like a caching web server: 200 with ETag and Last-Modified
  // headers, or 304 without a body when the request's If-None-Match names the
  // ETag or its If-Modified-Since is not older than Last-Modified. With gzip
  // set, a client that accepts gzip gets the body gzip-compressed. The body can
  // be changed later with the same call (give it a new etag then).
  void ServeConditional(const std::string& path, const std::string& body, const std::string& etag,
                        const std::string& lastModified, bool gzip = false,
                        const std::string& contentType = "text/xml; charset=utf-8");

  // Like most web servers: a connection stays open for further requests until
  // the client closes it or asks to, it has been idle 5 seconds or the server
  // stops (answers without a length, and stalls, still close it). Off by default.
  void SetKeepAlive(bool on) { keepAlive_ = on; }
  // Added before every answer, 404s included.
  void SetLatency(std::chrono::milliseconds latency) { latencyMs_ = latency.count(); }

  int RequestCount(const std::string& path) const;
  // Bytes written to clients (heads and bodies) since the start or the last reset.
  long long BytesSent() const { return bytesSent_.load(); }
  void ResetBytesSent() { bytesSent_ = 0; }
  int TotalRequests() const;
  // Connections accepted since the start.
  int ConnectionsAccepted() const { return accepted_.load(); }
  std::vector<HttpRequest> Requests() const;
  void ClearRequests();

 private:
  void AcceptLoop();
  void ServeConnection(int fd);
  // Answers one request; false when the connection is to end.
  bool Answer(int fd, const std::string& head);
  bool Wait(std::chrono::milliseconds d);  // false when the server is stopping

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<long long> latencyMs_{0};
  std::atomic<bool> keepAlive_{false};
  std::atomic<int> accepted_{0};
  std::atomic<long long> bytesSent_{0};
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::condition_variable stopCv_;
  std::map<std::string, HttpHandler> routes_;
  std::vector<HttpRequest> requests_;
  std::map<std::string, int> counts_;
  std::vector<std::thread> connections_;
};
