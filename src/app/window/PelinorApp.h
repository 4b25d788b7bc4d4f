// The program's entry (single instance, companion registration, main window)
// and its application object.
#pragma once

#include <QApplication>
#include <functional>
#include <map>
#include <string>

#include "app/window/CommandLine.h"

// start: what the window does once it shows (from ParseCommandLine).
int RunPelinor(int argc, char* argv[], const CommandLineRequest& start = {});

// The application object: routes every exception that escapes an event handler
// to the error reporter instead of ending the program.
class TPelinorApplication : public QApplication {
  Q_OBJECT
 public:
  TPelinorApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Collects errors into ErrorLog (newest first) and shows them through the
// companion library's error report, from the event loop: a report asked for
// while one is open (or before the loop runs) waits and is shown after it, all
// waiting errors in one report. A cause already told is not told again until a
// save has worked since. When the library cannot be loaded the text is kept
// and shown with the next error.
class TErrorReporter {
 public:
  static TErrorReporter& Instance();
  void Report(const std::string& message);
  const std::string& ErrorLog() const { return errorLog_; }
  void Clear();
  // Whether the report dialog is open now.
  bool Showing() const { return showing_; }
  // When set and false, reports wait (the window is closing: there is nothing
  // to show them over, and the program is on its way out).
  void SetShowAllowed(std::function<bool()> allowed) { showAllowed_ = std::move(allowed); }

 private:
  void ScheduleShow();
  void ShowPending();
  std::string errorLog_;
  std::map<std::string, unsigned long> toldCauses_;  // cause -> successful writes when told
  std::function<bool()> showAllowed_;
  bool showScheduled_ = false;
  bool showing_ = false;
};
