// Update-all in the program's window against a loopback server that answers
// every request after a fixed latency, with Newsboat's `newsboat -x reload` on
// the same server in the same run for comparison.
//
// The server runs in a child process (this program started again with
// --feed-server), so the CPU time read with getrusage(RUSAGE_SELF) is the
// window's alone; Newsboat's comes from wait4. Each case is one iteration in
// a fresh PELINOR_HOME with a channel list as an import leaves it: folders of
// 100 channels, no `lid`, no stored feed, no icon (the site has none, so each
// channel also asks for /favicon.ico and gets a 404).
//
// Counters: wall_s and cpu_s of the update-all, from the command until the
// last download is applied; cpu_ms_per_ch; newsboat_wall_s, newsboat_cpu_s and
// wall_vs_newsboat when Newsboat ran; floor_s (channels x latency / downloads)
// and wall_vs_floor.
//
// Real window (X11 under Xvfb) and offscreen:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/bench_app_UpdateAll
//   QT_QPA_PLATFORM=offscreen build/bench/bench_app_UpdateAll
// The 5,000-channel cases take minutes and run only with PELINOR_BENCH_LARGE=1.
// Newsboat comes with scripts/install-deps.sh; without it its counters are absent.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "ResultCheck.h"
#include "TestSupport.h"
#include "UpdateBenchFeeds.h"
#include "app/platform/NubraLibrary.h"
#include "app/update/UpdateGlue.h"
#include "app/window/MainForm.h"
#include "app/window/PelinorApp.h"
#include "app/window/ProgramWiring.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/settings/Settings.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The child process: serves /<n>.xml for n < channels (with ETag and
// Last-Modified, 304 when they match) until its standard input closes.
int ServeFeeds(int channels, int items, int latencyMs) {
  LoopbackHttpServer server;
  ServeBenchFeeds(server, channels, items, latencyMs);
  std::printf("%d\n", server.Port());
  std::fflush(stdout);
  char buffer[256];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  return 0;
}

class FeedServer {
 public:
  FeedServer(int channels, int items, int latencyMs) {
    process_.setProgram(QCoreApplication::applicationFilePath());
    process_.setArguments(
        {"--feed-server", QString::number(channels), QString::number(items), QString::number(latencyMs)});
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    while (!process_.canReadLine() && process_.waitForReadyRead(60000)) {
    }
    port_ = process_.readLine().trimmed().toInt();
  }
  ~FeedServer() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(30000)) process_.kill();
  }
  bool Ok() const { return port_ > 0; }
  std::string Url(int channel) const { return "http://127.0.0.1:" + std::to_string(port_) + BenchFeedPath(channel); }

 private:
  QProcess process_;
  int port_ = 0;
};

struct Figures {
  double wall = 0;
  double cpu = 0;
};

// Runs the event loop for ms milliseconds.
void Settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The program's window, as the program wires it, shown and settled.
std::unique_ptr<TVuvEzedMainForm> ShowWindow() {
  auto form = std::make_unique<TVuvEzedMainForm>();
  form->FormCreate();
  WireProgramDialogs(form.get());
  form->resize(1400, 900);
  form->show();
  QElapsedTimer t;
  t.start();
  while (!(form->windowHandle() && form->windowHandle()->isExposed()) && t.elapsed() < 10000) Settle(10);
  // The start-up work (the reader's web engine) ends before the measure.
  Settle(1500);
  return form;
}

// The update-all command as the tool bar gives it, until the last download is applied.
Figures UpdateAll(TVuvEzedMainForm* form) {
  UpdateScheduler& scheduler = form->Updates()->Scheduler();
  QAction* command = form->findChild<QAction*>(QStringLiteral("UpdateAllChannelMenu"));
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = Clock::now();
  command->trigger();
  QEventLoop loop;
  QTimer check;
  check.setInterval(5);
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (scheduler.RunningUpdates() == 0 && scheduler.NextToUpdate() == NoNode) loop.quit();
  });
  check.start();
  loop.exec();
  Figures f;
  f.wall = std::chrono::duration<double>(Clock::now() - start).count();
  getrusage(RUSAGE_SELF, &after);
  f.cpu = CpuSeconds(after) - CpuSeconds(before);
  // The batch ends at the scheduler's next tick.
  while (scheduler.BatchRunning()) Settle(20);
  return f;
}

bool HaveNewsboat() { return !QStandardPaths::findExecutable(QStringLiteral("newsboat")).isEmpty(); }

// `newsboat -x reload` with a private configuration, cache and URL list, and
// HOME and the XDG folders in a folder of its own.
Figures RunNewsboat(const FeedServer& server, int channels, int threads, const std::string& dir) {
  std::filesystem::create_directories(dir);
  const std::string urls = dir + "urls", config = dir + "config", cache = dir + "cache.db";
  std::string list;
  for (int c = 0; c < channels; ++c) list += server.Url(c) + "\n";
  WriteAll(urls, list);
  WriteAll(config, "reload-threads " + std::to_string(threads) + "\nshow-read-feeds yes\n");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_", 0) == 0) continue;
    env.push_back(v);
  }
  env.push_back("HOME=" + dir);
  env.push_back("XDG_CONFIG_HOME=" + dir + "xdg-config");
  env.push_back("XDG_DATA_HOME=" + dir + "xdg-data");
  env.push_back("XDG_CACHE_HOME=" + dir + "xdg-cache");
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {"newsboat", "-x", "reload", "-u", urls, "-c", cache, "-C", config};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  Figures f;
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "newsboat", &actions, nullptr, argv.data(), envp.data()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return f;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  f.wall = std::chrono::duration<double>(Clock::now() - start).count();
  f.cpu = CpuSeconds(usage);
  return f;
}

constexpr int kLatencyMs = 10;
constexpr int kDownloads = 10;

// Arguments: channels, items per feed, Newsboat beside (0/1), a second
// update-all after the first (0/1; every answer is then a 304).
void BM_UpdateAllInWindow(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const int items = static_cast<int>(state.range(1));
  const bool newsboat = state.range(2) != 0 && HaveNewsboat();
  const bool again = state.range(3) != 0;
  for (auto _ : state) {
    FeedServer server(channels, items, kLatencyMs);
    if (!server.Ok()) {
      state.SkipWithError("the feed server did not start");
      return;
    }
    TempHome home;
    NubraLibrary::SetSearchFoldersForTesting({QString::fromStdString(home.path() + "nolib")});
    WriteImportedChannelList(channels, 100, [&](int c) { return server.Url(c); });
    Unwrap(StoreSettingValue(MainSetting, "ThreadCount", std::to_string(kDownloads)));
    std::unique_ptr<TVuvEzedMainForm> form = ShowWindow();
    const Figures first = UpdateAll(form.get());
    state.SetIterationTime(first.wall);
    state.counters["wall_s"] = first.wall;
    state.counters["cpu_s"] = first.cpu;
    state.counters["cpu_ms_per_ch"] = 1000.0 * first.cpu / channels;
    const double floor = static_cast<double>(channels) * kLatencyMs / 1000.0 / kDownloads;
    state.counters["floor_s"] = floor;
    state.counters["wall_vs_floor"] = first.wall / floor;
    if (again) {
      Settle(200);
      const Figures second = UpdateAll(form.get());
      state.counters["again_wall_s"] = second.wall;
      state.counters["again_cpu_s"] = second.cpu;
      state.counters["again_cpu_ms_per_ch"] = 1000.0 * second.cpu / channels;
      state.counters["again_wall_vs_floor"] = second.wall / floor;
    }
    form.reset();
    if (newsboat) {
      const Figures nb = RunNewsboat(server, channels, kDownloads, home.path() + "newsboat/");
      state.counters["newsboat_wall_s"] = nb.wall;
      state.counters["newsboat_cpu_s"] = nb.cpu;
      state.counters["newsboat_cpu_ms_per_ch"] = 1000.0 * nb.cpu / channels;
      if (nb.wall > 0) state.counters["wall_vs_newsboat"] = first.wall / nb.wall;
    }
  }
  state.SetLabel(QGuiApplication::platformName().toStdString());
}

void Register() {
  auto add = [](const char* name, std::vector<int64_t> args) {
    benchmark::RegisterBenchmark(name, BM_UpdateAllInWindow)
        ->ArgNames({"channels", "items", "newsboat", "again"})
        ->Args(args)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  };
  add("BM_UpdateAllInWindow", {2000, 10, 1, 0});
  add("BM_UpdateAllInWindow", {200, 50, 1, 0});
  add("BM_UpdateAllInWindow", {1000, 10, 0, 1});
  const char* large = std::getenv("PELINOR_BENCH_LARGE");
  if (large && std::string(large) == "1") add("BM_UpdateAllInWindow", {5000, 10, 0, 1});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--feed-server")
    return ServeFeeds(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  // A display (Xvfb) is used when there is one; offscreen otherwise.
  if (qgetenv("QT_QPA_PLATFORM").isEmpty() && qgetenv("DISPLAY").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("PELINOR_NO_DESKTOP_SERVICES", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  TPelinorApplication app(argc, argv);
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
