// The real window and the real companion library on a full disk (a small
// tmpfs as the data folder): one error report per cause however many saves
// fail, never opened from inside the download drain or while the window
// closes, and closing with a report open ends cleanly.
#include <sys/mount.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "../app/AppTestSupport.h"
#include "LoopbackHttpServer.h"
#include "ResultCheck.h"
#include "app/platform/NubraLibrary.h"
#include "app/update/UpdateGlue.h"
#include "core/settings/ReasonText.h"
#include "core/settings/Settings.h"

using namespace apptest;
namespace fs = std::filesystem;

namespace {
// Fills the file system that holds folder until it refuses more.
void FillDisk(const std::string& folder) {
  std::string chunk(4096, 'x');
  FILE* f = std::fopen((folder + "filler").c_str(), "wb");
  if (!f) return;
  while (std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size() && std::fflush(f) == 0) {
  }
  std::fclose(f);
}
}  // namespace

class FullDiskTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TempHome> home_;
  std::string disk_;
  bool mounted_ = false;
  std::unique_ptr<LoopbackHttpServer> server_;

  // Error reports seen open, each closed again at once; whether the library
  // was loaded while each ran. With closeWindow_ set, the window is closed
  // while the report is open (as a terminate signal or the tray's exit do).
  int reportsOpened_ = 0;
  bool libraryHeldWhileOpen_ = true;
  TVuvEzedMainForm* closeWindow_ = nullptr;
  QDialog* openReport_ = nullptr;
  QString lastReportText_;

  std::unique_ptr<QTimer> watcher_;

  void WatchReports() {
    watcher_ = std::make_unique<QTimer>();
    QTimer* timer = watcher_.get();
    connect(timer, &QTimer::timeout, this, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog || dialog->objectName() != "ErrorForm") {
        openReport_ = nullptr;
        return;
      }
      if (dialog == openReport_) return;
      openReport_ = dialog;
      ++reportsOpened_;
      libraryHeldWhileOpen_ = libraryHeldWhileOpen_ && NubraLibrary::IsHeld();
      lastReportText_.clear();
      for (QWidget* w : dialog->findChildren<QWidget*>())
        if (QVariant t = w->property("plainText"); t.isValid()) lastReportText_ += t.toString();
      if (closeWindow_) closeWindow_->RequestClose();
      dialog->reject();
    });
    timer->start(20);
  }

 private slots:
  void init() {
    home_ = std::make_unique<TempHome>();
    disk_ = home_->path() + "disk/";
    fs::create_directories(disk_);
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=1m") != 0)
      QSKIP(qPrintable(QString("a tmpfs cannot be mounted here: ") + std::strerror(errno)));
    mounted_ = true;
    for (const char* sub : {"data/feeds", "data/Extended", "data/Language"}) fs::create_directories(disk_ + sub);
    fs::copy(home_->data() + "Language", disk_ + "data/Language", fs::copy_options::recursive);
    ::setenv("PELINOR_HOME", disk_.c_str(), 1);
    InitAppFolder(PELINOR_BIN_DIR);
    // The real library built beside the program.
    NubraLibrary::SetResolverForTesting({});
    NubraLibrary::SetSearchFoldersForTesting({QString(PELINOR_BIN_DIR)});
    TErrorReporter::Instance().Clear();
    server_ = std::make_unique<LoopbackHttpServer>();
    std::string channels;
    for (int i = 1; i <= 4; ++i) {
      std::string name = "/f" + std::to_string(i) + ".xml";
      server_->ServeText(name, Feed("Feed " + std::to_string(i), 400));
      channels += Channel("F" + std::to_string(i), server_->Url(name));
    }
    WriteChannels(channels);
    Unwrap(StoreSettingValue(MainSetting, "ThreadCount", "2"));
    reportsOpened_ = 0;
    libraryHeldWhileOpen_ = true;
    closeWindow_ = nullptr;
    openReport_ = nullptr;
  }
  void cleanup() {
    watcher_.reset();
    server_.reset();
    if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
    mounted_ = false;
    home_.reset();
  }

  void oneReportPerCauseAndACleanEndWithAReportOpen() {
    std::unique_ptr<TVuvEzedMainForm> form;
    QVERIFY(ShowNewForm(form));
    WatchReports();
    FillDisk(disk_);
    // Every download, feed and channel-list save of the batch fails alike.
    form->Updates()->Scheduler().UpdateAllChannelMenuClick();
    QVERIFY(WaitFor(
        [&] {
          return !form->Updates()->Scheduler().BatchRunning() && form->Updates()->Scheduler().RunningUpdates() == 0;
        },
        60000));
    // Saves refused during the batch reach the user as one report.
    form->SaveWindowPlacement();
    QVERIFY(WaitFor([&] { return reportsOpened_ >= 1 && !openReport_; }, 10000));
    QTest::qWait(200);
    QCOMPARE(reportsOpened_, 1);
    // The system's words for ENOSPC, in the words of the language file (Chinese here).
    const QString told = QString::fromStdString(ReasonText(std::strerror(ENOSPC)));
    QVERIFY2(lastReportText_.contains(told), qPrintable(lastReportText_));
    QVERIFY(libraryHeldWhileOpen_);

    // Room again: a save works, so the next refusal is news and is told; the
    // window is closed while that report is open.
    fs::remove(disk_ + "filler");
    Unwrap(StoreSettingValue(MainSetting, "Left", "1"));
    FillDisk(disk_);
    closeWindow_ = form.get();
    form->SaveWindowPlacement();
    QVERIFY(WaitFor([&] { return form->IsClosing() && !openReport_; }, 10000));
    QCOMPARE(reportsOpened_, 2);
    QVERIFY(libraryHeldWhileOpen_);
    // The close handler's own failed saves open nothing more.
    QTest::qWait(200);
    QCOMPARE(reportsOpened_, 2);
    closeWindow_ = nullptr;
    form.reset();
    QTest::qWait(50);
  }
};

PELINOR_APP_TEST_MAIN(FullDiskTest)
#include "FullDisk_test.moc"
