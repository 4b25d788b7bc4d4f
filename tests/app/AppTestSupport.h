// Helpers shared by the window tests: the test program's main, feed and
// channel-list files written in a TempHome, waiting on the event loop.
#pragma once

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPalette>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "app/lists/ItemListModel.h"
#include "app/lists/ListViewFram.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/TreePane.h"
#include "app/window/MainForm.h"
#include "app/window/PelinorApp.h"
#include "app/window/TabArea.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"

// A main() that sets up the application as the program does.
#define PELINOR_APP_TEST_MAIN(TestClass)                        \
  int main(int argc, char** argv) {                             \
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); \
    qputenv("PELINOR_NO_DESKTOP_SERVICES", "1");                \
    TPelinorApplication app(argc, argv);                        \
    app.setAttribute(Qt::AA_Use96Dpi, true);                    \
    TestClass tc;                                               \
    QTEST_SET_MAIN_SOURCE_PATH                                  \
    return QTest::qExec(&tc, argc, argv);                       \
  }

namespace apptest {

// A dark desktop's colours: light text on dark windows, fields and buttons.
inline QPalette DarkPalette(QPalette palette) {
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Window, QColor(0x2a, 0x2a, 0x2e));
    palette.setColor(group, QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    palette.setColor(group, QPalette::Base, QColor(0x1e, 0x1e, 0x22));
    palette.setColor(group, QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    palette.setColor(group, QPalette::Button, QColor(0x33, 0x33, 0x38));
    palette.setColor(group, QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
  }
  return palette;
}

// An RSS 2.0 feed with n items "Item 1".."Item n" (links http://example.test/n).
inline std::string Feed(const std::string& title, int n, const std::string& pubDate = "Tue, 10 Jun 2003 04:00:00 GMT",
                        const std::string& extraItemXml = "") {
  std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n<channel>\n<title>" + title +
                  "</title>\n<link>http://example.test/</link>\n<description>d</description>\n<pubDate>" + pubDate +
                  "</pubDate>\n";
  for (int i = 1; i <= n; ++i)
    s += "<item><title>Item " + std::to_string(i) + "</title><link>http://example.test/" + std::to_string(i) +
         "</link><author>a" + std::to_string(i % 7) + "</author><pubDate>Tue, 10 Jun 2003 0" + std::to_string(i % 10) +
         ":00:00 GMT</pubDate><description>Text of item " + std::to_string(i) + "</description>" + extraItemXml +
         "</item>\n";
  s += "</channel>\n</rss>\n";
  return s;
}

// channels.opml with the given body outlines.
inline std::string Opml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml "
         "version=\"1.0\">\n\t<head>\n\t\t<title>t</title>\n\t</head>\n"
         "\t<body>\n" +
         body + "\t</body>\n</opml>\n";
}

inline std::string Channel(const std::string& name, const std::string& url, const std::string& lid = "",
                           const std::string& extra = "") {
  std::string s = "<outline text=\"" + name + "\" title=\"" + name + "\" type=\"rss\" xmlUrl=\"" + url + "\"";
  if (!lid.empty()) s += " lid=\"" + lid + "\"";
  return s + extra + "/>\n";
}

inline void WriteChannels(const std::string& body) { WriteAll(ChannelsFilePath(), Opml(body)); }
inline void WriteFeed(const std::string& lid, const std::string& xml) { WriteAll(FeedsFolder() + lid + ".xml", xml); }

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(5);
  }
  return true;
}

// Checks every change of model against the rules of Qt's item models for as
// long as the model lives (a broken rule fails the running test).
inline void CheckModel(QAbstractItemModel* model) {
  if (model) new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
}

// Every item model of the window under CheckModel: the channel tree, the
// extended tree and the list of each list tab, present and future.
inline void CheckModels(TVuvEzedMainForm* form) {
  CheckModel(form->TreeModel());
  if (form->Tree().ExtendedView()) CheckModel(form->Tree().ExtendedView()->model());
  for (TListViewFrame* f : form->Tabs().ListFrames()) CheckModel(f->Model());
  QObject::connect(form, &TVuvEzedMainForm::ListFrameCreated, form, [](TListViewFrame* f) { CheckModel(f->Model()); });
}

// A new main window created as the program creates it, then shown; wire (when
// given) connects its dialogs first. False when the window was not exposed.
inline bool ShowNewForm(std::unique_ptr<TVuvEzedMainForm>& form,
                        const std::function<void(TVuvEzedMainForm*)>& wire = {}) {
  form = std::make_unique<TVuvEzedMainForm>();
  form->FormCreate();
  if (wire) wire(form.get());
  CheckModels(form.get());
  form->show();
  return QTest::qWaitForWindowExposed(form.get());
}

}  // namespace apptest
