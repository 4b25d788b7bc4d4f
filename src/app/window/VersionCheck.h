// The check for a newer version: asks the server named by setting
// UpdateServer for its version file and tells about a newer version.
#pragma once

#include <QObject>
#include <string>

class TVuvEzedMainForm;

class TVersionCheck : public QObject {
  Q_OBJECT
 public:
  explicit TVersionCheck(TVuvEzedMainForm& form) : form_(form) {}

  // Starts the request (an empty or unusable UpdateServer: no request).
  void Start();
  static int ParseVersionNumber(const std::string& text);
  // Reads the downloaded version file and tells about a newer version.
  void Done(const std::string& file);

 private:
  TVuvEzedMainForm& form_;
};
