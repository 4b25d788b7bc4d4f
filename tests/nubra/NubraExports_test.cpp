// The built libnubra.so as the program uses it: loaded with dlopen for each
// call, one export resolved by name, called, and the library closed again.
#include <dlfcn.h>

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "NubraApi.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/desktop/DesktopEntry.h"
#include "core/settings/Settings.h"

#ifndef NUBRA_LIBRARY_FILE
#error "NUBRA_LIBRARY_FILE names the built libnubra.so"
#endif

namespace {
// The names the library must export. They are looked up as plain strings, so each has to match the
// unmangled symbol exactly; a missing one fails the export test with its name as the message.
const char* const kExports[] = {"DllRegisterServer", "DllUnregisterServer", "GetColorTypeCount", "GradientRectXP",
                                "ShowError",         "ExportChannelToOPML", "ShowOptionForm",    "ShowImportOpmlForm",
                                "SetProxy",          "GetHtmlInfo"};

// Opens the library, resolves name, hands it to call and closes the library.
// False when the library or the export is missing.
bool WithExport(const char* name, const std::function<void(void*)>& call) {
  // RTLD_NOW binds every undefined function at load time, so a missing dependency fails here and
  // not in the middle of a call. RTLD_LOCAL keeps the library's symbols out of the global scope.
  void* library = dlopen(NUBRA_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  void* symbol = dlsym(library, name);
  // The call has to finish before dlclose, because the function pointer may be invalid once the
  // library is closed. Callbacks therefore copy out plain results and do not keep the pointer.
  if (symbol) call(symbol);
  dlclose(library);
  return symbol != nullptr;
}

// Answers the next modal dialog by clicking its button named buttonName.
void ClickInNextDialog(const QString& buttonName, QString* seenTitle = nullptr) {
  // The timer lives on the heap because this function returns before any dialog exists. Arm it
  // before the blocking call that opens the dialog: the dialog's own event loop is what fires it.
  // It keeps polling until a dialog appears and then answers exactly one.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, buttonName, seenTitle] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    // The title is taken before the click, which may close the dialog. seenTitle points into the
    // caller and must stay alive until the timer has fired.
    if (seenTitle) *seenTitle = dialog->windowTitle();
    if (auto* b = dialog->findChild<QPushButton*>(buttonName))
      b->click();
    else
      dialog->reject();
    // deleteLater, not delete, because this code runs inside the timer's own signal.
    timer->deleteLater();
  });
  timer->start();
}
}  // namespace

class NubraExportsTest : public QObject {
  Q_OBJECT
 private slots:
  void everyExportResolvesByNameAndNothingElseIsVisible() {
    void* library = dlopen(NUBRA_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(library, dlerror());
    for (const char* name : kExports) QVERIFY2(dlsym(library, name), name);
    // The library's own code stays inside it: no C++ symbol of its static parts.
    QVERIFY(!dlsym(library, "_Z14InitNubraPathsv"));
    QVERIFY(!dlsym(library, "_Z15HandoffFilePathv"));
    // A name that is surely absent shows that dlsym does answer null, which gives the two checks
    // above their meaning.
    QVERIFY(!dlsym(library, "NoSuchExport"));
    dlclose(library);
  }

  void colourTableAndGradient() {
    int count = 0;
    QVERIFY(WithExport("GetColorTypeCount", [&](void* f) { count = reinterpret_cast<GetColorTypeCountFn>(f)(); }));
    QCOMPARE(count, 11);

    QImage image(100, 10, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    // -1 is neither of the results expected below, so a callback that never ran cannot pass for
    // one that did.
    int painted = -1;
    {
      // The inner block ends the painter before the pixels are read.
      QPainter painter(&image);
      QVERIFY(WithExport("GradientRectXP",
                         [&](void* f) { painted = reinterpret_cast<GradientRectXPFn>(f)(&painter, 0, 0, 50, 10, 3); }));
    }
    QCOMPARE(painted, 1);
    // Left and right edge differ; the right and bottom limits are outside the fill.
    QVERIFY(image.pixelColor(0, 5) != image.pixelColor(49, 5));
    QVERIFY(image.pixelColor(49, 9) != QColor(Qt::magenta));
    QCOMPARE(image.pixelColor(50, 5), QColor(Qt::magenta));
    // No active painter: nothing painted, 0.
    QVERIFY(WithExport("GradientRectXP",
                       [&](void* f) { painted = reinterpret_cast<GradientRectXPFn>(f)(nullptr, 0, 0, 50, 10, 0); }));
    QCOMPARE(painted, 0);
  }

  void optionDialogAnswersOneWhenConfirmedAndTwoOtherwise() {
    TempHome home;
    RecordInstallPath();
    int result = 0;
    QString title;
    // Armed first, since ShowOptionForm returns only after the dialog has closed.
    ClickInNextDialog("CancelBtn", &title);
    QVERIFY(WithExport("ShowOptionForm", [&](void* f) { result = reinterpret_cast<ShowOptionFormFn>(f)(qApp); }));
    QCOMPARE(result, 2);
    QVERIFY(!title.isEmpty());
    // After Cancel either there is no settings file at all or it holds no ThreadCount.
    QVERIFY(!FileExists(ConfigFilePath()) || ReadSetting(MainSetting, "ThreadCount").empty());

    // The earlier timer was used up by its dialog, so each further dialog needs a new one.
    ClickInNextDialog("OkBtn");
    QVERIFY(WithExport("ShowOptionForm", [&](void* f) { result = reinterpret_cast<ShowOptionFormFn>(f)(qApp); }));
    QCOMPARE(result, 1);
    // The library wrote the settings into the data folder of the recorded install path.
    QVERIFY(!ReadSetting(MainSetting, "ThreadCount").empty());

    ClickInNextDialog("CancelBtn");
    QVERIFY(
        WithExport("ShowImportOpmlForm", [&](void* f) { result = reinterpret_cast<ShowImportOpmlFormFn>(f)(qApp); }));
    QCOMPARE(result, 2);
  }

  // "Make Pelinor the default" in the options: the tool beside the library goes
  // first for feed links, the user's reader stays after it.
  void optionsMakeTheToolTheDefault() {
    TempHome home;
    RecordInstallPath();
    QVERIFY(MakeFolders(ApplicationsFolder()));
    // An existing reader set as the default for feed links, so that the order of the two entries
    // can be checked afterwards.
    WriteAll(ApplicationsFolder() + "liferea.desktop", "[Desktop Entry]\nType=Application\nName=L\nExec=l\n");
    WriteAll(MimeAppsFile(), "[Default Applications]\nx-scheme-handler/feed=liferea.desktop;\n");
    QString before, after;
    // ClickInNextDialog makes one click only. Here the state label is read before and after a
    // first click, and a second click closes the dialog. The locals captured by reference stay
    // valid because ShowOptionForm blocks inside this function.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      auto* button = dialog ? dialog->findChild<QPushButton*>("MakeDefaultHandlerBtn") : nullptr;
      // Keeps polling until the active dialog is one that has the button.
      if (!button) return;
      auto* state = dialog->findChild<QLabel*>("HandlerStateLabel");
      before = state->text();
      button->click();
      after = state->text();
      // Leaving with Cancel shows that the handler change takes effect at the click and does not
      // wait for OK.
      dialog->findChild<QPushButton*>("CancelBtn")->click();
      timer->deleteLater();
    });
    timer->start();
    int result = 0;
    QVERIFY(WithExport("ShowOptionForm", [&](void* f) { result = reinterpret_cast<ShowOptionFormFn>(f)(qApp); }));
    QCOMPARE(result, 2);
    QVERIFY2(before != after && !after.isEmpty(), qPrintable(before + " | " + after));
    const std::string mime = ReadAll(MimeAppsFile());
    QVERIFY2(mime.find("x-scheme-handler/feed=pelinor-handoff.desktop;liferea.desktop;\n") != std::string::npos,
             mime.c_str());
    QVERIFY(HandoffIsDefaultHandler());
  }

  void registerTwiceThenUnregister() {
    TempHome home;
    RecordInstallPath();
    const std::string entry = ApplicationsFolder() + HandoffDesktopName;
    // Checked before anything is registered, so that a path outside the temporary home stops the
    // test before it touches the user's real desktop entries.
    QVERIFY(QString::fromStdString(entry).startsWith(QString::fromStdString(home.path())));
    int result = -1;
    QVERIFY(WithExport("DllRegisterServer", [&](void* f) { result = reinterpret_cast<DllRegisterServerFn>(f)(); }));
    QCOMPARE(result, 0);
    std::string desktop = ReadAll(entry);
    // The Exec line must name the tool in the library's own folder, not in that of the test
    // program.
    std::string tool = QFileInfo(QString(NUBRA_LIBRARY_FILE)).absolutePath().toStdString() + "/pelinor-handoff";
    QVERIFY2(desktop.find("Exec=" + tool) != std::string::npos, desktop.c_str());
    std::string mime = ReadAll(MimeAppsFile());
    QVERIFY(mime.find("x-scheme-handler/feed=pelinor-handoff.desktop") != std::string::npos);
    QVERIFY(mime.find("x-scheme-handler/feeds=pelinor-handoff.desktop") != std::string::npos);

    QDateTime written = QFileInfo(QString::fromStdString(entry)).lastModified();
    // The pause lets a rewritten file get a later time stamp. The equal times below then show that
    // a second registration leaves an unchanged entry alone, not merely that it writes the same
    // bytes.
    QTest::qWait(20);
    QVERIFY(WithExport("DllRegisterServer", [&](void* f) { result = reinterpret_cast<DllRegisterServerFn>(f)(); }));
    QCOMPARE(result, 0);
    QCOMPARE(ReadAll(entry), desktop);
    QCOMPARE(ReadAll(MimeAppsFile()), mime);
    QCOMPARE(QFileInfo(QString::fromStdString(entry)).lastModified(), written);

    QVERIFY(WithExport("DllUnregisterServer", [&](void* f) { result = reinterpret_cast<DllUnregisterServerFn>(f)(); }));
    QCOMPARE(result, 0);
    QVERIFY(!FileExists(entry));
    QVERIFY(ReadAll(MimeAppsFile()).find("pelinor-handoff") == std::string::npos);
    // Unregistering again finds nothing and still succeeds.
    QVERIFY(WithExport("DllUnregisterServer", [&](void* f) { result = reinterpret_cast<DllUnregisterServerFn>(f)(); }));
    QCOMPARE(result, 0);
  }
};

// Creates the QApplication that the dialogs and qApp need, then runs the private slots as tests.
QTEST_MAIN(NubraExportsTest)
#include "NubraExports_test.moc"
