#include "app/window/PelinorApp.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDialog>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QSplashScreen>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <exception>

#include "app/platform/DesktopProxy.h"
#include "app/platform/NubraLibrary.h"
#include "app/platform/QtTranslations.h"
#include "app/window/AppImages.h"
#include "app/window/AppLog.h"
#include "app/window/CommandLine.h"
#include "app/window/MainForm.h"
#include "app/window/ProgramWiring.h"
#include "app/window/SingleInstance.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/desktop/InstanceProtocol.h"
#include "core/desktop/StartupFiles.h"
#include "core/settings/FirstLanguage.h"
#include "core/settings/ReasonText.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"

namespace {
int g_signalPipe[2] = {-1, -1};

void OnTerminateSignal(int) {
  char c = 1;
  // Only async-signal-safe work here: wake the event loop.
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// SIGTERM, SIGINT and SIGHUP close the window through its normal shutdown.
void WatchTerminateSignals(TVuvEzedMainForm* form) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, form);
  QObject::connect(notifier, &QSocketNotifier::activated, form, [form, notifier] {
    char c;
    [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &c, 1);
    notifier->setEnabled(false);
    // Open modal dialogs (a wizard opened by a hand-off, a message) would keep
    // their own event loops running after the window closed: they are cancelled.
    for (int i = 0; i < 16; ++i) {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) break;
      if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
      else
        modal->close();
    }
    form->RequestClose();
  });
  struct sigaction sa {};
  sa.sa_handler = OnTerminateSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}
// A text of the start, before the window: in the language chosen, or on a
// first start the one the desktop's language will choose.
QString StartText(const char* key, const char* defaultText) {
  std::string caption = defaultText, hint;
  LookupText(StartLanguageFile(DesktopLanguage()), "ReadMain", key, hint, caption);
  return QString::fromStdString(caption);
}

// Says why the program does not start: on the error output, and in a box
// when there is a screen to show one on.
void StartRefused(const QString& text) {
  std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
  QMessageBox::critical(nullptr, QStringLiteral("Pelinor"), text);
}
}  // namespace

int RunPelinor(int argc, char* argv[], const CommandLineRequest& start) {
  // The embedded browser shares its OpenGL contexts with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  TPelinorApplication app(argc, argv);
  QApplication::setApplicationName("Pelinor");
  QApplication::setOrganizationName("Torvane");
  InitAppFolder(QCoreApplication::applicationDirPath().toStdString());

  // The runtime folder must be the user's own: in another user's folder that
  // user could keep us from starting or receive our hand-offs.
  std::string problem;
  if (!InstanceFolderUsable(&problem)) {
    StartRefused(StartText("StartUnsafeRuntime",
                           "Pelinor 不能启动：运行文件夹不安全（%1）。请删除该文件夹，或让它只属于当前用户"
                           "（权限 0700）后再启动。")
                     .arg(QString::fromStdString(problem)));
    return 1;
  }
  // One program per user and install: a second start brings the first to the front.
  TSingleInstance instance;
  if (!instance.TryLock()) {
    // An address or file given to this start goes to the running program.
    HandStartRequestToRunning(start);
    return 0;
  }
  // One program per data folder, whatever its runtime folder: a second one
  // hands over to the first, or says which program holds the data.
  QString holder;
  if (!instance.TryLockData(&holder)) {
    if (TSingleInstance::SendToDataHolder(QString::fromLatin1(ActivateMessage))) return 0;
    StartRefused(StartText("StartDataInUse", "Pelinor 不能启动：数据文件夹 %1 正由另一个程序使用：%2。")
                     .arg(QString::fromStdString(DataFolder()), holder));
    return 1;
  }
  // A first start speaks the desktop's language; the choice is the user's afterwards.
  ChooseFirstStartLanguage(DesktopLanguage());
  ApplyQtTranslations(CurrentLanguageFile());
  // Downloads without a proxy of their own follow the desktop's proxy settings.
  UseDesktopProxySettings();
  InstallAppLog();
  qCInfo(lcApp) << "started, data in" << QString::fromStdString(AppFolder());
  // Leftovers of a crash go, and no broken data file can stop the start.
  PrepareDataFiles();

  if (!NubraLibrary::RegisterCompanionServer())
    QMessageBox::information(nullptr, StartText("RegisterFailedTitle", "注册失败"),
                             StartText("RegisterFailedMsg", "无法注册Nubra.dll！\n\nIE右键菜单功能将不能使用！"));

  AppImages::InitTheme();
  QApplication::setWindowIcon(AppImages::AppIcon());
  QSplashScreen splash(AppImages::SplashPixmap());
  splash.setObjectName("FLASH");
  splash.show();
  app.processEvents();

  int code = 0;
  {
    TVuvEzedMainForm form;
    form.AttachInstance(&instance);
    form.FormCreate();
    WireProgramDialogs(&form);
    WireScriptedRequests(&form, &instance);
    WatchTerminateSignals(&form);
    // The end of the desktop session closes the window like the close button.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form, [&form] { form.RequestClose(); });
    form.show();
    splash.finish(&form);
    QTimer::singleShot(0, &form, [&form, start] {
      // The window is up and its event loop runs: the line a start check waits for.
      qCInfo(lcApp) << "window shown";
      RunStartRequest(&form, start);
    });
    // Waiting for the window to show runs events: a terminate signal may
    // already have closed it, and an event loop started now would never end.
    code = form.IsClosing() ? 0 : app.exec();
    if (!form.IsClosing()) form.RequestClose();
  }
  return code;
}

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

namespace {
// What a message is about: for "file: reason" messages (a save that failed)
// the reason, which is the same for every file a full or read-only disk
// refuses; otherwise the whole message.
std::string CauseOf(const std::string& message) {
  size_t colon = message.rfind(": ");
  return colon == std::string::npos ? message : message.substr(colon + 2);
}
}  // namespace

void TErrorReporter::Report(const std::string& message) {
  // One report per cause: the second save refused for a full disk adds
  // nothing the first did not say. A cause is told again once a save has
  // worked since it was told (the disk had room again).
  std::string cause = CauseOf(message);
  unsigned long writes = SuccessfulWriteCount();
  auto told = toldCauses_.find(cause);
  if (told != toldCauses_.end() && told->second == writes) return;
  toldCauses_[cause] = writes;
  errorLog_ = "Error occur:\r\n\t" + message + "\r\n" + std::string(59, '-') + "\r\n" + errorLog_;
  // Shown from the event loop, never from inside the code that failed (a
  // download's finished handler, a save in the middle of a batch).
  ScheduleShow();
}

void TErrorReporter::ScheduleShow() {
  if (showScheduled_ || showing_) return;
  showScheduled_ = true;
  QMetaObject::invokeMethod(
      qApp, [this] { ShowPending(); }, Qt::QueuedConnection);
}

void TErrorReporter::ShowPending() {
  showScheduled_ = false;
  if (showing_ || errorLog_.empty() || QCoreApplication::closingDown()) return;
  if (showAllowed_ && !showAllowed_()) return;
  showing_ = true;
  // Copy first: the dialog runs a nested loop in which more errors arrive. The
  // reasons are told in the user's language (looked up here, not while
  // reporting: a lookup may write the settings file, which counts as a save).
  std::string text = errorLog_;
  bool shown = NubraLibrary::ShowError(ReasonText(text));
  showing_ = false;
  if (!shown) return;  // kept for the next report
  // Errors raised while the report was open were put in front of the shown text.
  if (errorLog_.size() >= text.size() && errorLog_.compare(errorLog_.size() - text.size(), text.size(), text) == 0)
    errorLog_.resize(errorLog_.size() - text.size());
  else
    errorLog_.clear();
  if (!errorLog_.empty()) ScheduleShow();
}

void TErrorReporter::Clear() {
  errorLog_.clear();
  toldCauses_.clear();
}
