/*
 * Passes folders and addresses to the desktop, recording each request before the environment check
 * so that suppressed ones are remembered too.
 */
#include "app/reader/ReaderWindowLinks.h"

#include <QDesktopServices>
#include <QUrl>
#include <cstdlib>

namespace {
QString& LastRequest() {
  static QString last;
  return last;
}
}  // namespace

QString ReaderDesktopOpen(const QString& urlOrPath) {
  LastRequest() = urlOrPath;
  const char* off = std::getenv("PELINOR_NO_DESKTOP_SERVICES");
  if (off && *off) return urlOrPath;
  // A path must not be parsed as a URL: in /tmp/a#b the part after # would become a fragment.
  QUrl url = urlOrPath.startsWith('/') ? QUrl::fromLocalFile(urlOrPath) : QUrl(urlOrPath);
  QDesktopServices::openUrl(url);
  return urlOrPath;
}

QString LastReaderDesktopRequest() { return LastRequest(); }
