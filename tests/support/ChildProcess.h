// Helpers of the tests that run real servers: a child process that is ended
// with the test, and a free port on 127.0.0.1.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts argv[0] (looked up in PATH) with its output sent to logFile ("" for
// /dev/null). The destructor ends it (SIGTERM, then SIGKILL) and reaps it.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::string& logFile = "");
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  pid_t Pid() const { return pid_; }
  bool Running();

 private:
  pid_t pid_ = -1;
};

// Whether an executable of that name is found in PATH.
bool ProgramAvailable(const std::string& name);
// A port on 127.0.0.1 that nothing listens on at the moment.
int FreeLoopbackPort();
// Waits until something accepts connections on 127.0.0.1:port; false after timeoutMs.
bool WaitForPort(int port, int timeoutMs = 5000);
