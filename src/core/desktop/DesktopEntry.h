// Desktop entries (.desktop files) of the program: the hand-off handler that
// makes pelinor-handoff open feed:/feeds: links and RSS/Atom files, and the
// shortcuts the options dialog creates on the desktop, in the applications menu
// and in autostart.
#pragma once

#include <string>

#include "core/base/Result.h"

// $XDG_DATA_HOME/applications/ (default ~/.local/share/applications/).
std::string ApplicationsFolder();
// $XDG_CONFIG_HOME/autostart/ (default ~/.config/autostart/).
std::string AutostartFolder();
// XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Desktop/.
std::string DesktopFolder();
// $XDG_CONFIG_HOME/mimeapps.list.
std::string MimeAppsFile();

inline constexpr const char* HandoffDesktopName = "pelinor-handoff.desktop";

// A program path as the Exec key wants it: quoted and escaped when it holds
// anything but letters, digits and "/._-+".
std::string DesktopExecArgument(const std::string& path);

// Writes ApplicationsFolder() + HandoffDesktopName for the tool (with its
// MimeType and %u) and names it in mimeapps.list as the default handler of
// feed:/feeds: links and RSS/Atom files that have none chosen (no default and
// no added association in any mimeapps.list, see ChosenApplications). A
// handler the user chose is never replaced or moved, unless makeDefault asks
// for the tool first everywhere (the user's own request in the options).
// Files whose content would not change are not rewritten, so a second
// registration changes nothing. Fails, with the reason, when a file cannot be
// written.
Result<> RegisterHandoffHandler(const std::string& toolPath, bool makeDefault = false);
// The registration of a start: the user's first start (none recorded in
// ProgramKeyFile()) registers as above; later starts leave mimeapps.list alone,
// so what the user chose since stands, and only keep an entry that is there
// naming toolPath (the program may have moved). A first start that failed is
// tried again at the next.
Result<> RegisterHandoffHandlerAtStart(const std::string& toolPath);
// Whether the tool is what the desktop opens feed:/feeds: links and RSS/Atom
// files with.
bool HandoffIsDefaultHandler();
// Removes the entry and every mention of it from mimeapps.list (keys left empty
// are dropped); other handlers stay. True when nothing of it is left.
bool UnregisterHandoffHandler();

// Where a shortcut goes: the options dialog's four buttons.
enum class ShortcutPlace { Desktop = 1, ApplicationsMenu = 2, ProgramsMenu = 3, Autostart = 4 };
// The folder of a place; any value other than the four gives the desktop.
std::string ShortcutFolder(int place);
// Writes folder + name + ".desktop" (name made safe as a file name) starting
// program, replacing an existing one; a shortcut on the desktop is made
// executable so desktops trust it. Returns the file written, "" on failure.
std::string CreateProgramShortcut(int place, const std::string& name, const std::string& description,
                                  const std::string& program);
