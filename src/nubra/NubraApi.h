// The C exports of libnubra.so. The program loads the library per call from its
// own folder (QLibrary), resolves one function by name, calls it and unloads it.
#pragma once

class QApplication;
class QPainter;
class ChannelTree;

extern "C" {
// Desktop integration (handler of feed:/feeds: links and feed files); 0 on success.
typedef int (*DllRegisterServerFn)();
typedef int (*DllUnregisterServerFn)();
// Size of the colour-gradient table (11).
typedef int (*GetColorTypeCountFn)();
// Paints a horizontal gradient of table entry colorType; non-zero on success.
typedef int (*GradientRectXPFn)(QPainter* painter, int left, int top, int right, int bottom, int colorType);
// Modal error report with text (UTF-8).
typedef void (*ShowErrorFn)(QApplication* app, const char* text);
// Modal OPML export of the program's channel tree; scope 1: the selected folder, else all.
typedef void (*ExportChannelToOPMLFn)(QApplication* app, ChannelTree* tree, int scope);
// Modal options dialog: 1 when confirmed and every setting was written, 2 otherwise.
typedef int (*ShowOptionFormFn)(QApplication* app);
// Modal OPML import: 1 when confirmed and data/channels.opml was replaced, 2 otherwise.
typedef int (*ShowImportOpmlFormFn)(QApplication* app);
// Applies the proxy settings to the process's network layer.
typedef void (*SetProxyFn)(QApplication* app);
// Hands a page or link to the running program (starting it when needed); 0 on
// success, 1 the program did not answer, 2 the hand-off file could not be
// written, 3 the address is not a web (http: or https:) address.
typedef int (*GetHtmlInfoFn)(const char* title, const char* url, const char* kind);
}

// The options dialog's "apply" button posts a plain QEvent of this type
// (QEvent::User + LIST_COLORS_CHANGED) to the program's main window, the
// top-level widget named "TVuvEzedMainForm"; the window reloads the item lists'
// font and colours.
inline constexpr int ListColorsChangedEventType = 1000 + 6578;

// File name of the library, looked for beside the program and in the installed library folder.
inline constexpr const char* NubraLibraryName = "libnubra.so";
