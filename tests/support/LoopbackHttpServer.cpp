#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

#include "core/base/FileIo.h"

namespace {

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// send() may take just a part, so it is repeated until all is gone. MSG_NOSIGNAL turns a closed
// peer into an error return; otherwise SIGPIPE would end the test program.
bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Reads until head holds the blank line that ends a request head; false when
// 5 seconds pass without a byte, the peer closes or the server stops.
bool ReadHead(int fd, std::string& head, const std::atomic<bool>& stopping) {
  char buf[4096];
  // Looks at head before reading, so a request that arrived together with the previous one is
  // served without waiting for new bytes.
  while (head.find("\r\n\r\n") == std::string::npos) {
    int ready = 0;
    // Waits in slices of 50 ms, up to 100 of them, so that a stopping server is noticed soon. The
    // count starts again after each received block.
    for (int waited = 0; ready == 0 && waited < 5000 && !stopping; waited += 50) {
      pollfd p{fd, POLLIN, 0};
      ready = ::poll(&p, 1, 50);
    }
    if (ready <= 0) return false;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    head.append(buf, static_cast<size_t>(n));
    // A head above 1 MiB ends the connection.
    if (head.size() > (1 << 20)) return false;
  }
  return true;
}

// Expects a head that holds at least one line end, as ReadHead() ensures. "GET /a?b=1 HTTP/1.1"
// gives the method GET, the target "/a?b=1" and the path "/a".
HttpRequest ParseHead(const std::string& head) {
  HttpRequest r;
  size_t lineEnd = head.find("\r\n");
  std::string first = head.substr(0, lineEnd);
  size_t s1 = first.find(' '), s2 = first.rfind(' ');
  // With fewer than two spaces both positions are equal, and method and target stay empty.
  if (s1 != std::string::npos && s2 > s1) {
    r.method = first.substr(0, s1);
    r.target = first.substr(s1 + 1, s2 - s1 - 1);
  }
  r.path = r.target;
  // A proxied request names the whole address: keep only its path for routing.
  if (r.path.rfind("http://", 0) == 0) {
    size_t slash = r.path.find('/', 7);
    r.path = slash == std::string::npos ? "/" : r.path.substr(slash);
  }
  r.path = r.path.substr(0, r.path.find('?'));
  size_t pos = lineEnd + 2;
  while (pos < head.size()) {
    size_t e = head.find("\r\n", pos);
    if (e == std::string::npos || e == pos) break;
    std::string line = head.substr(pos, e - pos);
    size_t colon = line.find(':');
    // Names are stored in lower case, which is why lookups in this file use lower-case names. A
    // repeated header keeps its last value.
    if (colon != std::string::npos) r.headers[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
    pos = e + 2;
  }
  return r;
}

}  // namespace

std::string GzipBytes(const std::string& bytes) {
  z_stream z{};
  // 15 window bits + 16: a gzip wrapper instead of a zlib one.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // deflateBound() gives room for the worst case, so the single deflate() call below can finish
  // the stream. Any other result gives an empty string.
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END ? out : std::string();
}

HttpResponse HttpResponse::Text(std::string body, std::string contentType, int status) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  r.headers.emplace_back("Content-Type", std::move(contentType));
  return r;
}

LoopbackHttpServer::LoopbackHttpServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket failed");
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname() reports below.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 128) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(listenFd_);
    // The destructor does not run when a constructor throws, so the socket is closed here first.
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  // Started last, because AcceptLoop() uses the listening socket at once. Clients can already
  // connect, as the kernel queues them.
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  {
    // Set under the lock so that a thread in Wait() cannot check the flag, miss the notification
    // and then sleep its full time.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stopCv_.notify_all();
  // The accept thread must end first: on its way out it moves the threads of open connections into
  // connections_.
  acceptThread_.join();
  ::close(listenFd_);
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taken out under the lock but joined without it, since connection threads may still need
    // mutex_ to finish.
    threads.swap(connections_);
  }
  for (auto& t : threads) t.join();
}

std::string LoopbackHttpServer::Url(const std::string& path, const std::string& host) const {
  return "http://" + host + ":" + std::to_string(port_) + path;
}

// Replaces an earlier handler of the same path and may be called while the server runs. An answer
// already under way keeps the handler it copied.
void LoopbackHttpServer::Handle(const std::string& path, HttpHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(handler);
}

void LoopbackHttpServer::Serve(const std::string& path, HttpResponse response) {
  Handle(path, [response](const HttpRequest&) { return response; });
}

void LoopbackHttpServer::ServeFile(const std::string& path, const std::string& file, const std::string& contentType) {
  // The file is read anew for each request, so a test can change it between two fetches.
  Handle(path, [file, contentType](const HttpRequest&) {
    std::string bytes;
    if (!ReadFileBytes(file, bytes)) return HttpResponse::Text("missing", "text/plain", 404);
    return HttpResponse::Text(std::move(bytes), contentType);
  });
}

void LoopbackHttpServer::ServeText(const std::string& path, const std::string& body, const std::string& contentType,
                                   int status) {
  Serve(path, HttpResponse::Text(body, contentType, status));
}

void LoopbackHttpServer::ServeStatus(const std::string& path, int status) {
  Serve(path, HttpResponse::Text(std::string(Reason(status)) + "\n", "text/html", status));
}

void LoopbackHttpServer::Redirect(const std::string& path, const std::string& location, int status) {
  HttpResponse r = HttpResponse::Text("moved\n", "text/plain", status);
  r.headers.emplace_back("Location", location);
  Serve(path, r);
}

// Announces 100 bytes more than it sends (126 for a body of 26), so the client keeps waiting for
// the rest. Answer() holds the connection open for stallFor and then closes it.
void LoopbackHttpServer::Stall(const std::string& path, std::chrono::milliseconds stallFor) {
  HttpResponse r = HttpResponse::Text("<?xml version=\"1.0\"?><rss>");
  r.declaredLength = static_cast<long long>(r.body.size()) + 100;
  r.stallFor = stallFor;
  Serve(path, r);
}

void LoopbackHttpServer::ServeOversized(const std::string& path, size_t bytes, bool sendLength) {
  const size_t block = 64 * 1024;
  HttpResponse r = HttpResponse::Text(std::string(block, 'x'), "text/xml");
  // Rounds up to whole blocks of 64 KiB: 100000 bytes become 2 blocks, or 131072 bytes. One block
  // is held in memory and sent repeatedly.
  r.repeat = (bytes + block - 1) / block;
  // Without a length the end of the body is marked by closing the connection.
  r.omitLength = !sendLength;
  Serve(path, r);
}

void LoopbackHttpServer::ServeConditional(const std::string& path, const std::string& body, const std::string& etag,
                                          const std::string& lastModified, bool gzip, const std::string& contentType) {
  // Compressed once here; the handler keeps its own copies of all the values.
  std::string compressed = gzip ? GzipBytes(body) : std::string();
  Handle(path, [=](const HttpRequest& request) {
    HttpResponse r;
    r.headers.emplace_back("ETag", etag);
    r.headers.emplace_back("Last-Modified", lastModified);
    std::string inm = request.Header("if-none-match");
    std::string ims = request.Header("if-modified-since");
    std::string list;
    for (char c : inm)
      if (c != ' ') list += c;
    // The commas around both sides make a tag match as a whole: in ,"a","b", the tag "b" is found,
    // but a part of a longer tag is not. "*" matches any.
    bool etagMatches = !list.empty() && (list == "*" || ("," + list + ",").find("," + etag + ",") != std::string::npos);
    // -1 stands for a header that is absent or not readable as a date; then the page counts as
    // modified.
    time_t since = ims.empty() ? -1 : curl_getdate(ims.c_str(), nullptr);
    time_t modified = curl_getdate(lastModified.c_str(), nullptr);
    // If-None-Match decides when it is sent; If-Modified-Since only otherwise.
    bool notModified = !inm.empty() ? etagMatches : (since >= 0 && modified >= 0 && modified <= since);
    // The 304 answer carries ETag and Last-Modified but no body.
    if (notModified) {
      r.status = 304;
      return r;
    }
    r.headers.emplace_back("Content-Type", contentType);
    // The packed body goes out only to a client that says it accepts gzip; others get the plain
    // text.
    if (gzip && Lower(request.Header("accept-encoding")).find("gzip") != std::string::npos) {
      r.headers.emplace_back("Content-Encoding", "gzip");
      r.body = compressed;
    } else {
      r.body = body;
    }
    return r;
  });
}

void LoopbackHttpServer::Remove(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_.erase(path);
}

// Counts by path without the query, so /a?x=1 and /a?x=2 add to the same number. Requests answered
// with 404 for want of a handler count too.
int LoopbackHttpServer::RequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = counts_.find(path);
  return it == counts_.end() ? 0 : it->second;
}

int LoopbackHttpServer::TotalRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(requests_.size());
}

// Returns a copy, because connection threads may add requests at any time.
std::vector<HttpRequest> LoopbackHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LoopbackHttpServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
  counts_.clear();
}

// True when the full time has passed, false as soon as the server stops. It takes mutex_ itself,
// so the caller must not hold it.
bool LoopbackHttpServer::Wait(std::chrono::milliseconds d) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !stopCv_.wait_for(lock, d, [this] { return stopping_.load(); });
}

void LoopbackHttpServer::AcceptLoop() {
  // Each thread is paired with a flag that it sets as its last act, so joining a flagged thread
  // hardly waits.
  std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> live;
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The limit of 50 ms lets the loop notice stopping_ and clear ended threads even when no
    // client comes.
    int ready = ::poll(&p, 1, 50);
    // Join the connections that have ended.
    for (auto it = live.begin(); it != live.end();) {
      if (it->second->load()) {
        it->first.join();
        it = live.erase(it);
      } else {
        ++it;
      }
    }
    if (ready <= 0) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++accepted_;
    // Head and body are sent separately; without this option a small body could be held back until
    // the client confirms the head.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Shared ownership keeps the flag alive for both the thread and this list, whichever is done
    // with it last.
    auto done = std::make_shared<std::atomic<bool>>(false);
    live.emplace_back(std::thread([this, fd, done] {
                        ServeConnection(fd);
                        ::close(fd);
                        *done = true;
                      }),
                      done);
  }
  // Connections still open are left to the destructor, which joins them after this thread.
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& l : live) connections_.push_back(std::move(l.first));
}

void LoopbackHttpServer::ServeConnection(int fd) {
  // Kept across requests: bytes that arrive after one head are the start of the next.
  std::string received;
  for (;;) {
    if (!ReadHead(fd, received, stopping_)) return;
    const size_t end = received.find("\r\n\r\n") + 4;
    const std::string head = received.substr(0, end);
    received.erase(0, end);
    if (!Answer(fd, head)) return;
  }
}

// Returns whether the connection stays open for another request.
bool LoopbackHttpServer::Answer(int fd, const std::string& head) {
  HttpRequest request = ParseHead(head);
  HttpHandler handler;
  {
    // The request is recorded before it is answered, so a client holding the response finds it
    // counted. The handler is copied so that it can run without the lock; a slow one does not hold
    // up other connections.
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
    ++counts_[request.path];
    auto it = routes_.find(request.path);
    if (it != routes_.end()) handler = it->second;
  }
  HttpResponse response = handler ? handler(request) : HttpResponse::Text("Not Found\n", "text/html", 404);
  // The delay common to all answers and that of this response add up. When the server stops
  // meanwhile, nothing is sent.
  if (!Wait(std::chrono::milliseconds(latencyMs_.load()) + response.delay)) return false;
  // A client can reuse the connection only if it knows where the body ends, so a missing length or
  // a stall rules that out.
  const bool keep = keepAlive_ && !response.omitLength && response.stallFor.count() == 0 &&
                    Lower(request.Header("connection")) != "close";

  const size_t total = response.body.size() * response.repeat;
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
  for (const auto& h : response.headers) out += h.first + ": " + h.second + "\r\n";
  if (!response.omitLength) {
    // A declared length replaces the real one, even when they differ; Stall() relies on this.
    long long length = response.declaredLength >= 0 ? response.declaredLength : static_cast<long long>(total);
    out += "Content-Length: " + std::to_string(length) + "\r\n";
  }
  out += keep ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  // Counted before sending: a client that has read everything must find it counted.
  bytesSent_ += static_cast<long long>(out.size());
  if (!SendAll(fd, out.data(), out.size())) return false;
  // HEAD gets the same headers, with the length, but no body.
  if (request.method != "HEAD") {
    for (size_t i = 0; i < response.repeat && !stopping_; ++i) {
      bytesSent_ += static_cast<long long>(response.body.size());
      if (!SendAll(fd, response.body.data(), response.body.size())) return false;
    }
  }
  if (keep) return !stopping_;
  // The stall comes after the partial body. Closing the sending side then tells the client that no
  // more will come.
  if (response.stallFor.count() > 0) Wait(response.stallFor);
  ::shutdown(fd, SHUT_WR);
  return false;
}
