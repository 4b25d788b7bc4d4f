// The HTML of a web page as the engine holds it now, waited for on the event
// loop (empty when the engine does not answer in time).
#pragma once

#include <QDeadlineTimer>
#include <QTest>
#include <QWebEnginePage>

inline QString PageHtml(QWebEnginePage* page, int waitMs = 20000) {
  QString html;
  bool done = false;
  page->toHtml([&](const QString& h) {
    html = h;
    done = true;
  });
  QDeadlineTimer deadline(waitMs);
  while (!done && !deadline.hasExpired()) QTest::qWait(20);
  return html;
}
