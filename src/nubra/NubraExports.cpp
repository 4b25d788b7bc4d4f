// The C exports of libnubra.so. Each export sets up the library's paths from
// the install path the program recorded, runs one dialog or routine with the
// program's main window as owner, and frees everything before it returns: the
// program unloads the library right after the call.
#include <QApplication>
#include <QPainter>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "ErrFram.h"
#include "ExportChannelFrm.h"
#include "GradientTable.h"
#include "HandOff.h"
#include "HostWindow.h"
#include "ImportOpmlFrm.h"
#include "NubraApi.h"
#include "NubraPaths.h"
#include "OptionFrm.h"
#include "ProxySetup.h"
#include "core/desktop/DesktopEntry.h"

#define NUBRA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Runs an entry point of the C interface. No exception may cross into the
// caller (a C program or another language's runtime, where unwinding through
// foreign frames is undefined), whatever its type: this is the library's
// top-level handler, and it turns any escaped fault into the failure value.
template <typename F>
auto Guarded(F&& f, decltype(f()) failed) -> decltype(f()) {
  try {
    return f();
  } catch (...) {
    return failed;
  }
}

// The hand-off kind as a number; the page kind when it is not one.
int KindOf(const char* kind) {
  if (!kind || !*kind) return HandoffKindPage;
  // As std::stoi reads it (leading blanks, a sign, digits up to the first other
  // character), without its exceptions.
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(kind, &end, 10);
  if (end == kind || errno == ERANGE || value < INT_MIN || value > INT_MAX) return HandoffKindPage;
  return static_cast<int>(value);
}
}  // namespace

NUBRA_EXPORT int DllRegisterServer() {
  return Guarded(
      [] {
        InitNubraPaths();
        std::string tool = FindProgramBesideLibrary("pelinor-handoff");
        if (tool.empty()) return 1;
        return RegisterHandoffHandlerAtStart(tool).ok() ? 0 : 1;
      },
      1);
}

NUBRA_EXPORT int DllUnregisterServer() {
  // Nothing left behind counts as success, whatever there was to remove.
  return Guarded(
      [] {
        UnregisterHandoffHandler();
        return 0;
      },
      0);
}

NUBRA_EXPORT int GetColorTypeCount() { return ColorTypeCount; }

NUBRA_EXPORT int GradientRectXP(QPainter* painter, int left, int top, int right, int bottom, int colorType) {
  return Guarded(
      [&] {
        // Right and bottom lie outside the rectangle, as in a device context.
        return PaintGradient(painter, QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), colorType) ? 1 : 0;
      },
      0);
}

NUBRA_EXPORT void ShowError(QApplication* /*app*/, const char* text) {
  Guarded(
      [&] {
        InitNubraPaths();
        TErrorForm form(HostMainWindow());
        form.SetErrorText(QString::fromUtf8(text ? text : ""));
        form.exec();
        return 0;
      },
      0);
}

NUBRA_EXPORT void ExportChannelToOPML(QApplication* /*app*/, ChannelTree* tree, int scope) {
  Guarded(
      [&] {
        InitNubraPaths();
        TExportChannelForm form(HostMainWindow());
        form.Prepare(tree, scope);
        form.exec();
        return 0;
      },
      0);
}

NUBRA_EXPORT int ShowOptionForm(QApplication* /*app*/) {
  return Guarded(
      [] {
        InitNubraPaths();
        TOptionForm form(HostMainWindow());
        form.exec();
        return form.Tag;
      },
      2);
}

NUBRA_EXPORT int ShowImportOpmlForm(QApplication* /*app*/) {
  return Guarded(
      [] {
        InitNubraPaths();
        TImportOpmlForm form(HostMainWindow());
        form.exec();
        return form.Tag;
      },
      2);
}

NUBRA_EXPORT void SetProxy(QApplication* /*app*/) {
  Guarded(
      [] {
        InitNubraPaths();
        ApplyProxySettings(HostMainWindow());
        return 0;
      },
      0);
}

NUBRA_EXPORT int GetHtmlInfo(const char* title, const char* url, const char* kind) {
  return Guarded(
      [&] {
        InitNubraPaths();
        HandoffRecord r{title ? title : "", url ? url : "", KindOf(kind)};
        return static_cast<int>(HandOverToProgram(r));
      },
      static_cast<int>(HandoffResult::NotRunning));
}
