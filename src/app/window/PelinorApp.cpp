#include "app/window/PelinorApp.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDialog>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QSplashScreen>
#include <csignal>
#include <exception>

#include "app/platform/NubraLibrary.h"
#include "app/window/AppImages.h"
#include "app/window/AppLog.h"
#include "app/window/CommandLine.h"
#include "app/window/MainForm.h"
#include "app/window/ProgramWiring.h"
#include "app/window/SingleInstance.h"
#include "core/base/Paths.h"
#include "core/desktop/InstanceProtocol.h"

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
}  // namespace

int RunPelinor(int argc, char* argv[]) {
  // The embedded browser shares its OpenGL contexts with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  TPelinorApplication app(argc, argv);
  QApplication::setApplicationName("Pelinor");
  QApplication::setOrganizationName("Torvane");
  InitAppFolder(QCoreApplication::applicationDirPath().toStdString());

  // One program per user and install: a second start brings the first to the front.
  TSingleInstance instance;
  if (!instance.TryLock()) {
    TSingleInstance::SendToRunning(QString::fromLatin1(ActivateMessage));
    return 0;
  }
  InstallAppLog();
  qCInfo(lcApp) << "started, data in" << QString::fromStdString(AppFolder());

  if (!NubraLibrary::RegisterCompanionServer())
    QMessageBox::information(nullptr, QString::fromUtf8("注册失败"),
                             QString::fromUtf8("无法注册Nubra.dll！\n\nIE右键菜单功能将不能使用！"));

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

void TErrorReporter::Report(const std::string& message) {
  errorLog_ = "Error occur:\r\n\t" + message + "\r\n" + std::string(59, '-') + "\r\n" + errorLog_;
  // Copy first: the dialog may run a nested loop in which another error arrives.
  std::string text = errorLog_;
  if (!NubraLibrary::ShowError(text)) return;  // kept for the next report
  // Errors raised while the report was open were put in front of the shown text.
  if (errorLog_.size() >= text.size() && errorLog_.compare(errorLog_.size() - text.size(), text.size(), text) == 0)
    errorLog_.resize(errorLog_.size() - text.size());
  else
    errorLog_.clear();
}
