// A real HTTP proxy for the tests: tinyproxy on 127.0.0.1 with basic
// authentication, configured in a folder of its own and ended with the object.
//
//   if (!TinyProxy::Available()) GTEST_SKIP() << "tinyproxy is not installed";
//   TinyProxy proxy("alice", "s3cret");
//   ... UseProxy=Y, ProxySvr=127.0.0.1, ProxyPort=proxy.Port() ...
#pragma once

#include <memory>
#include <string>

#include "ChildProcess.h"

class TinyProxy {
 public:
  static bool Available();
  // Throws std::runtime_error when the proxy does not come up.
  TinyProxy(const std::string& user, const std::string& password);
  ~TinyProxy();
  int Port() const { return port_; }
  // tinyproxy's own log (connections and refusals).
  std::string Log() const;

 private:
  std::string folder_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};
