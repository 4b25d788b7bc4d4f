// Memory of the main process (resident set from /proc/self/status): the window
// with 200 channels and a 5,000-item list open, before any page is shown (the
// web engine not yet started) and after the first item page. The goal is under
// 120 MB for the main process; the web engine's own processes are not counted.
// Each benchmark runs in a fresh process (--benchmark_filter) for a clean figure.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTreeView>
#include <QWindow>
#include <memory>

#include "AppBenchMain.h"
#include "TestSupport.h"
#include "app/lists/ItemListModel.h"
#include "app/lists/ListViewFram.h"
#include "app/platform/NubraLibrary.h"
#include "app/reader/ExploreFram.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/window/MainForm.h"
#include "app/window/PageControl.h"
#include "app/window/PelinorApp.h"
#include "app/window/ProgramWiring.h"
#include "app/window/TabArea.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"

namespace {
// Items count from 1, and the channel title goes into each item title, so no two channels hold the
// same titles ("Item 1 of Channel 0").
std::string Feed(const std::string& title, int n) {
  std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n<channel>\n<title>" + title +
                  "</title>\n<link>http://example.test/</link>\n<description>d</description>\n";
  for (int i = 1; i <= n; ++i)
    s += "<item><title>Item " + std::to_string(i) + " of " + title + "</title><link>http://example.test/" +
         std::to_string(i) +
         "</link><author>a</author><pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate>"
         "<description>Text of item " +
         std::to_string(i) +
         ", a sentence or two as feeds carry.</description>"
         "<read>N</read></item>\n";
  return s + "</channel>\n</rss>\n";
}

// Takes the number from the VmRSS line, which the kernel gives in kB: "VmRSS:  123456 kB" loses
// its 6-character label, is trimmed and split at the blank, and 123456 / 1024 gives about 120.6.
// Returns -1 when the file can't be opened or has no such line.
double ResidentMegabytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return -1;
}

// Keeps events flowing for at least ms milliseconds, so timers and queued calls on this thread
// still run; the short sleep keeps the wait itself from spinning.
void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

// home is declared before form, so the form is destroyed first, while its data folder is still
// there. The constructor writes the files before it creates the form, which then starts from a
// full channel list.
struct Window {
  TempHome home;
  std::unique_ptr<TVuvEzedMainForm> form;
  Window() {
    NubraLibrary::SetSearchFoldersForTesting({QStringLiteral("/nonexistent")});
    std::string body;
    for (int f = 0; f < 10; ++f) {
      body += "<outline text=\"Folder " + std::to_string(f) + "\">\n";
      for (int c = 0; c < 20; ++c) {
        // The lid ties a channel to its stored feed and must be unique: folder 3, channel 7 gives
        // 3 * 20 + 7 = 67, so "{MEM-67}" and the file "{MEM-67}.xml".
        std::string name = "Channel " + std::to_string(f * 20 + c), lid = "{MEM-" + std::to_string(f * 20 + c) + "}";
        body += "<outline text=\"" + name + "\" title=\"" + name + "\" type=\"rss\" xmlUrl=\"http://127.0.0.1:1/" +
                std::to_string(f * 20 + c) + ".xml\" lid=\"" + lid + "\" allinfo=\"30\" unreadinfo=\"30\"/>\n";
        // Only the first channel of the first folder is big; the other 199 hold 30 items each,
        // 10,970 items in all.
        WriteAll(FeedsFolder() + lid + ".xml", Feed(name, f == 0 && c == 0 ? 5000 : 30));
      }
      body += "</outline>\n";
    }
    WriteAll(ChannelsFilePath(),
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\">\n<head><title>t</title></head>\n"
             "<body>\n" +
                 body + "</body>\n</opml>\n");
    form = std::make_unique<TVuvEzedMainForm>();
    form->FormCreate();
    WireProgramDialogs(form.get());
    form->show();
    // Waits for the window to be exposed, but 10 seconds at most; after that the set-up goes on
    // without an error.
    QElapsedTimer t;
    t.start();
    while (!(form->windowHandle() && form->windowHandle()->isExposed()) && t.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The big channel's list.
    TChannelTreeModel* m = form->TreeModel();
    // The folders sit below the tree's single top row used here: row 0 under it is "Folder 0",
    // whose row 0 is the 5,000-item channel.
    QModelIndex folder = m->index(0, 0, m->index(0, 0));
    form->TreeView()->expand(folder);
    form->TreeView()->setCurrentIndex(m->index(0, 0, folder));
  }
  // The list pointer is tested first, as there may be no active list. The row count tells the big
  // channel from the others, which have 30.
  bool ListOpen() const { return form->Tabs().ActiveList() && form->Tabs().ActiveList()->Model()->rowCount() == 5000; }
};

void BM_MainProcessWithListOpen(benchmark::State& state) {
  double mb = 0;
  for (auto _ : state) {
    Window w;
    if (!w.ListOpen()) state.SkipWithError("the 5,000-item list did not open");
    Settle(1000);
    // Read while w is still alive, since the window and its lists are freed at the end of the
    // iteration.
    mb = ResidentMegabytes();
    // Checked after the reading, so a browser view that appeared during the wait also fails the
    // run. A missing reader page fails it too, and the count is tested first so that
    // ActiveReader() is then not used.
    if (!w.form->Tabs().ReaderPages()->count() || w.form->Tabs().ActiveReader()->HasView())
      state.SkipWithError("the browser started before any page was shown");
  }
  state.counters["rss_MB"] = mb;
}
// One iteration, because mb keeps just the last reading and memory left from an earlier window
// could raise it.
BENCHMARK(BM_MainProcessWithListOpen)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MainProcessAfterFirstItemPage(benchmark::State& state) {
  double mb = 0;
  for (auto _ : state) {
    Window w;
    if (!w.ListOpen()) state.SkipWithError("the 5,000-item list did not open");
    QTreeView* list = w.form->Tabs().ActiveList()->ListView();
    // Making the first item current is what brings up its page; the wait after it is longer than
    // in the other benchmark because the web engine has to start and load.
    list->setCurrentIndex(w.form->Tabs().ActiveList()->Model()->index(0, 1));
    Settle(3000);
    mb = ResidentMegabytes();
  }
  state.counters["rss_MB"] = mb;
}
BENCHMARK(BM_MainProcessAfterFirstItemPage)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace

// Windows are built only inside the benchmark functions, which run after RunAppBenchmarks has made
// the application object that Qt widgets need.
int main(int argc, char** argv) { return RunAppBenchmarks(argc, argv); }
