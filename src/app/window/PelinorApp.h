// The program's entry (single instance, companion registration, main window)
// and its application object.
#pragma once

#include <QApplication>
#include <functional>
#include <string>

int RunPelinor(int argc, char* argv[]);

// The application object: routes every exception that escapes an event handler
// to the error reporter instead of ending the program.
class TPelinorApplication : public QApplication {
  Q_OBJECT
 public:
  TPelinorApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Collects errors into ErrorLog (newest first) and shows them through the
// companion library's error report; when the library cannot be loaded the text
// is kept and shown with the next error.
class TErrorReporter {
 public:
  static TErrorReporter& Instance();
  void Report(const std::string& message);
  const std::string& ErrorLog() const { return errorLog_; }
  void Clear() { errorLog_.clear(); }

 private:
  std::string errorLog_;
};
