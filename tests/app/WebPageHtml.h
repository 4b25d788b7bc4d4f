// The HTML of a web page as the engine holds it now, waited for on the event
// loop (empty when the engine does not answer in time); and a wait that lets a
// page finish what it started.
#pragma once

#include <QDeadlineTimer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>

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

// Runs script in the program's own script world (which runs even where the
// page's scripts are off) and returns its result; invalid when the engine does
// not answer before the deadline.
inline QVariant AskPage(QWebEnginePage* page, const QString& script, const QDeadlineTimer& deadline) {
  QVariant result;
  bool done = false;
  page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  while (!done && !deadline.hasExpired()) QTest::qWait(10);
  return done ? result : QVariant();
}

// Waits until the page is complete and every picture has loaded or failed, so
// that scripts, load and error handlers had their turn, then makes one more
// round trip through the page's renderer, behind any task they queued. A check
// that something did not happen is sound after this. False on time-out.
inline bool SettlePage(QWebEnginePage* page, int waitMs = 20000) {
  QDeadlineTimer deadline(waitMs);
  const QString settled = QStringLiteral(
      "document.readyState === 'complete' && Array.from(document.images).every(function(i) { return i.complete; })");
  while (!AskPage(page, settled, deadline).toBool()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(20);
  }
  return AskPage(page, QStringLiteral("true"), deadline).toBool();
}
