/*
 * Writes a tinyproxy configuration into a fresh temporary folder, runs the program on it as a
 * child process and waits until its port answers. The object owns both process and folder.
 */
#include "TinyProxy.h"

#include <filesystem>
#include <stdexcept>

#include "core/base/FileIo.h"

bool TinyProxy::Available() { return ProgramAvailable("tinyproxy"); }

TinyProxy::TinyProxy(const std::string& user, const std::string& password) {
  std::string tmpl = "/tmp/pelinor-tinyproxy-XXXXXX";
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  folder_ = tmpl + "/";
  // Another process can take the free port before tinyproxy binds it, so each of up to three
  // attempts picks a new one.
  for (int attempt = 0; attempt < 3 && !process_; ++attempt) {
    port_ = FreeLoopbackPort();
    std::string conf = "Port " + std::to_string(port_) +
                       "\nListen 127.0.0.1\nTimeout 30\nMaxClients 50\nAllow 127.0.0.1\n"
                       "BasicAuth " +
                       user + " " + password + "\nLogLevel Info\nLogFile \"" + folder_ +
                       "tinyproxy.log\"\nDisableViaHeader Yes\n";
    WriteFileAtomic(folder_ + "tinyproxy.conf", conf);
    auto p = std::make_unique<ChildProcess>(
        std::vector<std::string>{"tinyproxy", "-d", "-c", folder_ + "tinyproxy.conf"}, folder_ + "stdout.log");
    // An open port alone could belong to another program, so the child must still be running too.
    if (WaitForPort(port_, 3000) && p->Running()) process_ = std::move(p);
  }
  if (!process_) throw std::runtime_error("tinyproxy did not start");
}

TinyProxy::~TinyProxy() {
  // The process goes before the folder that holds its log and configuration.
  process_.reset();
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

std::string TinyProxy::Log() const {
  std::string bytes;
  ReadFileBytes(folder_ + "tinyproxy.log", bytes);
  return bytes;
}
