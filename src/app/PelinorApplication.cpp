#include "PelinorApplication.h"

#include <exception>

#include "NubraLibrary.h"

TPelinorApplication::TPelinorApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TPelinorApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    TErrorReporter::Instance().Report(e.what());
  } catch (...) {
    TErrorReporter::Instance().Report("Unknown error");
  }
  return false;
}

TErrorReporter& TErrorReporter::Instance() {
  static TErrorReporter reporter;
  return reporter;
}

void TErrorReporter::Report(const std::string& message) {
  errorLog_ = "Error occur:\r\n\t" + message + "\r\n" + std::string(59, '-') + "\r\n" + errorLog_;
  // Copy first: the dialog may run a nested loop in which another error arrives.
  std::string text = errorLog_;
  if (!NubraLibrary::ShowError(text)) return;  // kept for the next report
  // Errors raised while the report was open were put in front of the shown text.
  if (errorLog_.size() >= text.size() && errorLog_.compare(errorLog_.size() - text.size(), text.size(), text) == 0)
    errorLog_.resize(errorLog_.size() - text.size());
  else
    errorLog_.clear();
}
