// Speed of the main window: start-up with a large channel list, opening a big
// channel, marking an item read, and the GUI thread's largest stall while
// every channel updates from a loopback server.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <memory>

#include "AppBenchMain.h"
#include "LoopbackHttpServer.h"
#include "ResultCheck.h"
#include "TestSupport.h"
#include "app/lists/ItemListModel.h"
#include "app/lists/ListViewFram.h"
#include "app/platform/NubraLibrary.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/update/UpdateGlue.h"
#include "app/window/MainForm.h"
#include "app/window/PelinorApp.h"
#include "app/window/ProgramWiring.h"
#include "app/window/TabArea.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/OpmlFile.h"
#include "core/desktop/InstanceProtocol.h"
#include "core/extended/ExtendedFile.h"
#include "core/settings/Settings.h"

namespace {
std::string Feed(const std::string& title, int n) {
  std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n<channel>\n<title>" + title +
                  "</title>\n<link>http://example.test/</link>\n<description>d</description>\n"
                  "<pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate>\n";
  for (int i = 1; i <= n; ++i)
    s += "<item><title>Item " + std::to_string(i) + "</title><link>http://example.test/" + std::to_string(i) +
         "</link><author>a</author><pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate><description>Text " +
         std::to_string(i) + "</description></item>\n";
  return s + "</channel>\n</rss>\n";
}
std::string Channel(const std::string& name, const std::string& url, const std::string& lid = "") {
  std::string s = "<outline text=\"" + name + "\" title=\"" + name + "\" type=\"rss\" xmlUrl=\"" + url + "\"";
  if (!lid.empty()) s += " lid=\"" + lid + "\"";
  return s + "/>\n";
}
void WriteChannels(const std::string& body) {
  WriteAll(ChannelsFilePath(),
           "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\">\n<head><title>t</title>"
           "</head>\n<body>\n" +
               body + "</body>\n</opml>\n");
}
void WriteFeed(const std::string& lid, const std::string& xml) { WriteAll(FeedsFolder() + lid + ".xml", xml); }
// Runs the event loop until the window is on the screen.
void WaitShown(QWidget* w) {
  QElapsedTimer t;
  t.start();
  while (!(w->windowHandle() && w->windowHandle()->isExposed()) && t.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QCoreApplication::processEvents();
}
[[maybe_unused]] bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

void Quiet() { NubraLibrary::SetSearchFoldersForTesting({QStringLiteral("/nonexistent")}); }

// 10,000 channels in 100 folders.
void WriteBigChannelList() {
  std::string body;
  for (int f = 0; f < 100; ++f) {
    body += "<outline text=\"Folder " + std::to_string(f) + "\" title=\"Folder\">\n";
    for (int c = 0; c < 100; ++c)
      body += Channel("Channel " + std::to_string(f) + "-" + std::to_string(c),
                      "http://127.0.0.1:1/" + std::to_string(f * 100 + c) + ".xml");
    body += "</outline>\n";
  }
  WriteChannels(body);
}

void BM_StartToFirstShownWindow(benchmark::State& state) {
  TempHome home;
  Quiet();
  WriteBigChannelList();
  for (auto _ : state) {
    auto form = std::make_unique<TVuvEzedMainForm>();
    form->FormCreate();
    form->show();
    WaitShown(form.get());
    QCoreApplication::processEvents();
    state.PauseTiming();
    form.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstShownWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

// The real program: from its start until its window was first shown (the
// instance socket appears at the first show).
void BM_ProcessStartToShownWindow(benchmark::State& state) {
  TempHome home;
  WriteBigChannelList();
  QString program = QString::fromLatin1(PELINOR_BIN_DIR) + "/pelinor";
  QString socket = QString::fromStdString(InstanceSocketPath());
  for (auto _ : state) {
    QProcess p;
    p.setProgram(program);
    p.start();
    while (!QFile::exists(socket)) QThread::msleep(2);
    state.PauseTiming();
    p.terminate();
    p.waitForFinished(20000);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ProcessStartToShownWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

struct BigChannel {
  TempHome home;
  std::unique_ptr<TVuvEzedMainForm> form;
  QModelIndex node;
  BigChannel() {
    Quiet();
    WriteChannels(Channel("Big", "http://127.0.0.1:1/big.xml", "{BIG}"));
    WriteFeed("{BIG}", Feed("Big channel", 5000));
    form = std::make_unique<TVuvEzedMainForm>();
    form->FormCreate();
    form->show();
    WaitShown(form.get());
    TChannelTreeModel* m = form->TreeModel();
    node = m->index(0, 0, m->index(0, 0));
  }
};

void BM_OpenChannelOf5000Items(benchmark::State& state) {
  BigChannel big;
  for (auto _ : state) {
    big.form->TreeView()->setCurrentIndex(big.node);
    TListViewFrame* list = big.form->Tabs().ActiveList();
    list->ListView()->viewport()->repaint();
    if (list->Model()->rowCount() != 5000) state.SkipWithError("rows missing");
    state.PauseTiming();
    big.form->Tabs().CloseAllChannelPageMenuClick();
    big.form->TreeView()->setCurrentIndex(big.form->TreeModel()->index(0, 0));
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenChannelOf5000Items)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MarkReadByClickUntilSaved(benchmark::State& state) {
  BigChannel big;
  big.form->TreeView()->setCurrentIndex(big.node);
  TListViewFrame* list = big.form->Tabs().ActiveList();
  int row = 0;
  for (auto _ : state) {
    // Icon column: flips the mark and saves the 5,000-item file each time.
    list->ClickRow(row, 0);
    row = (row + 1) % 5000;
  }
}
BENCHMARK(BM_MarkReadByClickUntilSaved)->Unit(benchmark::kMillisecond)->Iterations(10);

// Shows the form, lets its start-up work settle, then runs update-all and
// returns the largest time between two events of a 10 ms timer until the
// last download is applied.
constexpr int kStallTickMs = 10;
qint64 LargestGapDuringUpdateAll(TVuvEzedMainForm* form) {
  form->show();
  WaitShown(form);
  // The start-up work (the reader's web engine) settles before the measure.
  WaitFor([] { return false; }, 1500);
  qint64 largest = 0;
  QElapsedTimer sinceTick;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(kStallTickMs);
  QObject::connect(&probe, &QTimer::timeout, [&] { largest = std::max(largest, sinceTick.restart()); });
  sinceTick.start();
  probe.start();
  form->Updates()->Scheduler().UpdateAllChannelMenuClick();
  WaitFor(
      [&] {
        return !form->Updates()->Scheduler().BatchRunning() && form->Updates()->Scheduler().RunningUpdates() == 0;
      },
      600000);
  probe.stop();
  return largest;
}

// Update-all of 200 channels (30 items each) from the loopback server, in the
// window as the program wires it (three watches search every changed feed) and
// in the bare window.
// largest_gap_ms: the largest time between two events of a 10 ms timer;
// largest_stall_ms: that gap less the timer's interval.
void BM_LargestGuiStallDuringUpdateAll(benchmark::State& state) {
  TempHome home;
  Quiet();
  LoopbackHttpServer server;
  std::string body;
  for (int i = 0; i < 200; ++i) {
    server.ServeText("/" + std::to_string(i) + ".xml", Feed("Feed " + std::to_string(i), 30));
    body += Channel("C" + std::to_string(i), server.Url("/" + std::to_string(i) + ".xml"));
  }
  WriteChannels(body);
  Unwrap(StoreSettingValue(MainSetting, "ThreadCount", "5"));
  EnsureExtendedFile(ExtendedFilePath());
  for (const char* name : {"Items", "Text", "Other"}) {
    Unwrap(AddOutline(ExtendedFilePath(), WatchRootText, name));
    std::string path = WatchOutlinePath(name);
    Unwrap(SetOutlineAttr(ExtendedFilePath(), path, "path", name));
    Unwrap(SetOutlineAttr(ExtendedFilePath(), path, "extendedtype", WatchType));
    Unwrap(SetOutlineAttr(ExtendedFilePath(), path, "keywords", std::string(name) == "Items" ? "item" : name));
    Unwrap(SetOutlineAttr(ExtendedFilePath(), path, "location", "11"));
    Unwrap(SetOutlineAttr(ExtendedFilePath(), path, "options", "100"));
  }
  for (auto _ : state) {
    auto form = std::make_unique<TVuvEzedMainForm>();
    form->FormCreate();
    if (state.range(0)) WireProgramDialogs(form.get());
    const qint64 largest = LargestGapDuringUpdateAll(form.get());
    state.counters["largest_gap_ms"] = double(largest);
    state.counters["largest_stall_ms"] = double(std::max<qint64>(0, largest - kStallTickMs));
    state.counters["watch_items"] =
        std::atof(Unwrap(GetOutlineAttr(ExtendedFilePath(), WatchOutlinePath("Items"), "allinfo")).c_str());
  }
}
// Argument 1: with the program's dialogs and watches wired in; 0: the bare window.
BENCHMARK(BM_LargestGuiStallDuringUpdateAll)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(1);

// A feed of about 30 MB (3,000 items of 10 KB) updated in the window as the
// program wires it: the largest GUI stall while it is downloaded and stored.
void BM_LargestGuiStallWhileBigFeedStored(benchmark::State& state) {
  TempHome home;
  Quiet();
  LoopbackHttpServer server;
  std::string feed =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n<channel>\n<title>Big"
      "</title>\n<link>http://example.test/</link>\n<description>d</description>\n";
  const std::string text(10000, 'w');
  for (int i = 1; i <= 3000; ++i)
    feed += "<item><title>Item " + std::to_string(i) + "</title><link>http://example.test/" + std::to_string(i) +
            "</link><guid>big" + std::to_string(i) + "</guid><description>" + text + "</description></item>\n";
  feed += "</channel>\n</rss>\n";
  server.ServeText("/big.xml", feed);
  WriteChannels(Channel("Big", server.Url("/big.xml")));
  for (auto _ : state) {
    auto form = std::make_unique<TVuvEzedMainForm>();
    form->FormCreate();
    WireProgramDialogs(form.get());
    const qint64 largest = LargestGapDuringUpdateAll(form.get());
    state.counters["feed_MB"] = double(feed.size()) / 1e6;
    state.counters["largest_gap_ms"] = double(largest);
    state.counters["largest_stall_ms"] = double(std::max<qint64>(0, largest - kStallTickMs));
  }
}
BENCHMARK(BM_LargestGuiStallWhileBigFeedStored)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace

int main(int argc, char** argv) { return RunAppBenchmarks(argc, argv); }
