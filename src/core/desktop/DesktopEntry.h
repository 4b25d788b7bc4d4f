// Desktop entries (.desktop files) of the program: the hand-off handler that
// makes pelinor-handoff open feed:/feeds: links and RSS/Atom files, and the
// shortcuts the options dialog creates on the desktop, in the applications menu
// and in autostart.
#pragma once

#include <string>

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
// MimeType and %u) and names it in mimeapps.list: the default handler of
// x-scheme-handler/feed and feeds where no default is set, and an added
// association of application/rss+xml and application/atom+xml after those the
// user has. A default the user chose is never replaced or reordered, unless
// makeDefault asks for the tool first everywhere (the user's own request).
// Files whose content would not change are not rewritten, so a second
// registration changes nothing. False when a file cannot be written.
bool RegisterHandoffHandler(const std::string& toolPath, bool makeDefault = false);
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
