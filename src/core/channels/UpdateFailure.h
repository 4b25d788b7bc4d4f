// Why a download or an update of a channel failed, as a kind the program can
// act on and a text the user can act on. The downloader classifies transfer
// errors; the update stages add "not a feed".
#pragma once

#include <string>

enum class FailureKind {
  None,
  NoNetwork,       // the connectivity test host does not resolve
  NoSuchHost,      // the server's (or the proxy's) name does not resolve
  CannotConnect,   // the server refused or did not take the connection
  ConnectionLost,  // the connection broke off before the answer was complete
  HttpStatus,      // the server answered with an error status (or without a feed body)
  TimedOut,        // no answer or no data for too long
  TooLarge,        // the answer is larger than the limit
  NotAFeed,        // the answer is no feed (a web page, an error page, broken XML)
  Certificate,     // TLS: the certificate could not be verified, or no secure connection
  BadAddress,      // not an http(s) address, malformed, or too many redirects
  Cancelled,       // the program abandoned the transfer
  Local,           // a local file could not be read or written
  Other,           // any other transfer error
};

struct UpdateFailure {
  FailureKind kind = FailureKind::None;
  long httpStatus = 0;       // HttpStatus: the status of the final answer
  std::string host;          // the host concerned (NoSuchHost, CannotConnect, Certificate, ...)
  long long limitBytes = 0;  // TooLarge: the limit
  std::string detail;        // the technical message (for Local and Other, and for the curious)

  bool Failed() const { return kind != FailureKind::None; }
};

// The reason in words the user can act on, from the current language file
// (section "ReadMain", keys "Fail...Msg"). "" when nothing failed.
std::string FailureText(const UpdateFailure& failure);

// "最近一次更新失败：" + FailureText: the line shown with a channel (tooltip,
// status bar, properties). "" when nothing failed.
std::string ChannelFailureLine(const UpdateFailure& failure);

// The end-of-batch notice: "更新完成。" when no channel failed, otherwise
// "<updated> updated, <new> new items, <failed> failed" in the current language.
std::string BatchSummaryText(int updated, int newItems, int failed);
