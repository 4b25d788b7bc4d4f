/*
 * Writes freedesktop .desktop files for the feed hand-off tool and for program shortcuts, and
 * edits the user's mimeapps.list so that feed links and feed documents can open with the tool.
 * Registering writes the tool's entry and then puts its name into the default lists; unregistering
 * deletes the entry and takes the name out of the lists again. mimeapps.list is held as lines
 * tagged with their group, so that a change touches only the lines concerned. A key in the
 * program's own key file records that the first registration has been done.
 */
#include "core/desktop/DesktopEntry.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/base/Utils.h"
#include "core/desktop/MimeDefaults.h"

namespace {
// Escapes a value of a desktop entry's string key.
std::string EntryValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out;
}

// True also when the file already holds text and nothing was written. A file that cannot be read
// counts as changed; error is set only by the write.
bool WriteIfChanged(const std::string& path, const std::string& text, std::string* error = nullptr) {
  std::string old;
  if (ReadFileBytes(path, old) && old == text) return true;
  return WriteFileAtomic(path, text, error);
}

struct IniLine {
  std::string group;  // the group the line belongs to
  std::string text;
};

// Keeps comments, blank lines and headers as lines of their own, so JoinIni can write them back. A
// header carries the name of the group it opens, and lines before the first header have an empty
// group. An unreadable file gives no lines.
std::vector<IniLine> ReadIni(const std::string& path) {
  std::vector<IniLine> lines;
  std::string text, group;
  if (!ReadFileBytes(path, text)) return lines;
  for (const std::string& line : SplitLines(text)) {
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') group = line.substr(1, line.size() - 2);
    lines.push_back({group, line});
  }
  return lines;
}

std::string JoinIni(const std::vector<IniLine>& lines) {
  std::string out;
  for (const IniLine& l : lines) out += l.text + "\n";
  return out;
}

std::string JoinList(const std::vector<std::string>& items) {
  std::string out;
  // Each item is closed by a semicolon, the last one too, as lists in these files are written.
  for (const std::string& i : items) out += i + ";";
  return out;
}

// Puts entry first in the list of key in group (adding the group or the key
// when missing); the others keep their order after it.
void PutFirst(std::vector<IniLine>& lines, const std::string& group, const std::string& key, const std::string& entry) {
  int groupLine = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].group != group) continue;
    // The first line of a group is its header, and a missing key is inserted right below it.
    if (groupLine < 0) groupLine = static_cast<int>(i);
    const std::string& t = lines[i].text;
    // The "=" is part of the comparison; without it x-scheme-handler/feed would also match the
    // line of x-scheme-handler/feeds.
    if (t.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::vector<std::string> out{entry};
    // Leaves out an older mention of entry, so it is listed once: b;a;c; with entry a becomes
    // a;b;c;.
    for (const std::string& it : SplitDesktopList(t.substr(key.size() + 1)))
      if (it != entry) out.push_back(it);
    lines[i].text = key + "=" + JoinList(out);
    return;
  }
  if (groupLine < 0) {
    // Sets the new group off with a blank line, unless the file is empty or already ends with one.
    if (!lines.empty() && !lines.back().text.empty()) lines.push_back({lines.back().group, ""});
    lines.push_back({group, "[" + group + "]"});
    lines.push_back({group, key + "=" + entry + ";"});
    return;
  }
  lines.insert(lines.begin() + groupLine + 1, {group, key + "=" + entry + ";"});
}

// Used for the entry's MimeType line, for registering and for the default check, so a type added
// here takes part in all three.
const char* const HandledTypes[] = {"x-scheme-handler/feed", "x-scheme-handler/feeds", "application/rss+xml",
                                    "application/atom+xml"};
// Set in the program's key once a start has registered the handler.
const char* const HandlersRegisteredKey = "HandlersRegistered";

// Turns a shortcut's name into a single file name: separators and control characters become "_",
// and leading dots go, so the file is neither hidden nor a parent reference. "../a" becomes ".._a"
// and then "_a".
std::string SafeFileName(const std::string& name) {
  std::string out;
  for (char c : name) out += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
  while (!out.empty() && out.front() == '.') out.erase(out.begin());
  return out.empty() ? "Pelinor" : out;
}
}  // namespace

// These three append directly to the base folder, which therefore has to end with a slash.
std::string ApplicationsFolder() { return UserDataHome() + "applications/"; }
std::string AutostartFolder() { return UserConfigHome() + "autostart/"; }
std::string MimeAppsFile() { return UserConfigHome() + "mimeapps.list"; }

std::string DesktopFolder() {
  std::string text;
  if (ReadFileBytes(UserConfigHome() + "user-dirs.dirs", text)) {
    size_t k = text.find("XDG_DESKTOP_DIR=\"");
    // The key has to begin a line, so a commented-out setting is not taken.
    if (k != std::string::npos && (k == 0 || text[k - 1] == '\n')) {
      // 17 is the length of XDG_DESKTOP_DIR=" including the quote, so start is the first character
      // of the value.
      size_t start = k + 17, end = text.find('"', start);
      if (end != std::string::npos) {
        std::string v = text.substr(start, end - start);
        // Dropping the six characters of $HOME/ leaves the part below the home folder: $HOME/Desk
        // becomes the home folder plus Desk.
        if (v.compare(0, 6, "$HOME/") == 0) v = HomeFolder() + v.substr(6);
        // A bare $HOME is how user-dirs.dirs marks a folder as not set up, so the default below is
        // used.
        if (!v.empty() && v != "$HOME") return WithSlash(v);
      }
    }
  }
  return HomeFolder() + "Desktop/";
}

std::string DesktopExecArgument(const std::string& path) {
  // An empty path is not plain and comes out as "", which keeps it an argument of its own.
  bool plain = !path.empty();
  for (char c : path) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
              c == '_' || c == '-' || c == '+';
    plain = plain && ok;
  }
  std::string out;
  if (plain) return path;
  // Quoting rules of the Exec key, then the general escape of string values.
  out = "\"";
  for (char c : path) {
    // For a dollar sign, Exec quoting asks for one backslash and the string escape doubles it, so
    // a$b is written as a\\$b.
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += "\\\\";
    if (c == '%') {
      // A single % would start a field code such as %u.
      out += "%%";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

namespace {
// The hand-off tool's desktop entry.
std::string HandoffEntryText(const std::string& toolPath) {
  std::string mimeTypes;
  for (const char* m : HandledTypes) mimeTypes += std::string(m) + ";";
  // %u stands outside the quoted tool path so that the launcher replaces it with the address to
  // open. NoDisplay keeps the entry out of menus while it can still serve as a handler.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Pelinor\n"
         "GenericName=Feed Reader\n"
         "Comment=Subscribe to a feed with Pelinor\n"
         "Exec=" +
         DesktopExecArgument(toolPath) +
         " %u\n"
         "Icon=pelinor\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "Categories=Network;Feed;\n"
         "MimeType=" +
         mimeTypes + "\n";
}
}  // namespace

Result<> RegisterHandoffHandler(const std::string& toolPath, bool makeDefault) {
  std::string folder = ApplicationsFolder(), error;
  if (!MakeFolders(folder)) return Fail(folder + ": cannot be created");
  // Comes before the defaults, so that mimeapps.list is not pointed at an entry that could not be
  // written.
  if (!WriteIfChanged(folder + HandoffDesktopName, HandoffEntryText(toolPath), &error)) return Fail(error);

  // The user's choice stands: the tool becomes the default only of what has
  // no handler chosen (or everywhere when the user asks for it), and an
  // existing default is never moved.
  std::vector<IniLine> lines = ReadIni(MimeAppsFile());
  for (const char* m : HandledTypes) {
    std::vector<std::string> others = ChosenApplications(m);
    // The tool's own name is no foreign choice, so registering again gives the same result.
    others.erase(std::remove(others.begin(), others.end(), HandoffDesktopName), others.end());
    // Other applications stay in the list behind the tool and move up again when
    // UnregisterHandoffHandler takes its name out.
    if (makeDefault || others.empty()) PutFirst(lines, "Default Applications", m, HandoffDesktopName);
  }
  // The result is not needed: if the folder is missing, the write below fails and reports it.
  MakeFolders(UserConfigHome());
  if (!WriteIfChanged(MimeAppsFile(), JoinIni(lines), &error)) return Fail(error);
  return {};
}

Result<> RegisterHandoffHandlerAtStart(const std::string& toolPath) {
  if (ReadIniValue(ProgramKeyFile(), HandlersRegisteredKey).empty()) {
    Result<> done = RegisterHandoffHandler(toolPath);
    if (!done) return done;
    // Set only after a successful registration, so a failed one is tried again at the next start.
    if (!WriteIniValue(ProgramKeyFile(), HandlersRegisteredKey, "Y"))
      return Fail(ProgramKeyFile() + ": cannot be written");
    return {};
  }
  // An entry that is there keeps naming this tool, which may have moved.
  const std::string entry = ApplicationsFolder() + HandoffDesktopName;
  std::string error;
  // A missing entry is not created again. UnregisterHandoffHandler leaves the key set, so a
  // handler that was removed stays removed.
  if (FileExists(entry) && !WriteIfChanged(entry, HandoffEntryText(toolPath), &error)) return Fail(error);
  return {};
}

// True only when the tool comes first for every handled type; a type with no chosen application
// makes it false.
bool HandoffIsDefaultHandler() {
  for (const char* m : HandledTypes) {
    std::vector<std::string> chosen = ChosenApplications(m);
    if (chosen.empty() || chosen.front() != HandoffDesktopName) return false;
  }
  return true;
}

bool UnregisterHandoffHandler() {
  bool ok = true;
  std::string entry = ApplicationsFolder() + HandoffDesktopName;
  // A missing entry counts as success. A failed removal does not stop the cleaning of
  // mimeapps.list, but it is kept in the result.
  if (FileExists(entry)) ok = RemoveFile(entry);
  std::vector<IniLine> lines = ReadIni(MimeAppsFile());
  if (lines.empty()) return ok;
  std::vector<IniLine> kept;
  bool changed = false;
  for (const IniLine& l : lines) {
    size_t eq = l.text.find('=');
    if (l.text.empty() || l.text[0] == '[' || l.text[0] == '#' || eq == std::string::npos) {
      kept.push_back(l);
      continue;
    }
    // Looks at the lists of all groups, not only the default applications, so no association with
    // the deleted entry remains.
    std::vector<std::string> items = SplitDesktopList(l.text.substr(eq + 1)), others;
    for (const std::string& i : items)
      if (i != HandoffDesktopName) others.push_back(i);
    if (others.size() == items.size()) {
      kept.push_back(l);
      continue;
    }
    changed = true;
    // A key whose list held only the tool is dropped altogether instead of staying with an empty
    // value.
    if (!others.empty()) kept.push_back({l.group, l.text.substr(0, eq + 1) + JoinList(others)});
  }
  // The write stands before ok in the condition so that it runs even when removing the entry
  // failed.
  if (changed) ok = WriteFileAtomic(MimeAppsFile(), JoinIni(kept)) && ok;
  return ok;
}

// A number that matches no listed place gives the desktop folder.
std::string ShortcutFolder(int place) {
  switch (place) {
    case static_cast<int>(ShortcutPlace::ApplicationsMenu):
    case static_cast<int>(ShortcutPlace::ProgramsMenu):
      return ApplicationsFolder();
    case static_cast<int>(ShortcutPlace::Autostart):
      return AutostartFolder();
    default:
      return DesktopFolder();
  }
}

// Returns the path of the file written, or "" when the folder or the file could not be made. A
// shortcut of the same file name in that folder is replaced.
std::string CreateProgramShortcut(int place, const std::string& name, const std::string& description,
                                  const std::string& program) {
  std::string folder = ShortcutFolder(place);
  if (!MakeFolders(folder)) return {};
  // Keeps the final slash: /opt/p/app gives /opt/p/. Without any slash, rfind gives npos, adding 1
  // wraps to 0 and the folder is empty.
  std::string workDir = program.substr(0, program.rfind('/') + 1);
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" +
      EntryValue(name) +
      "\n"
      "Comment=" +
      EntryValue(description) +
      "\n"
      "Exec=" +
      DesktopExecArgument(program) +
      "\n"
      "Path=" +
      EntryValue(workDir) +
      "\n"
      "Icon=pelinor\n"
      "Terminal=false\n"
      "Categories=Network;Feed;\n";
  std::string path = folder + SafeFileName(name) + ".desktop";
  if (!WriteFileAtomic(path, text)) return {};
  // Many file managers start a .desktop file on the desktop only when it is executable; entries in
  // the menu and autostart folders do not need that.
  if (place != static_cast<int>(ShortcutPlace::ApplicationsMenu) &&
      place != static_cast<int>(ShortcutPlace::ProgramsMenu) && place != static_cast<int>(ShortcutPlace::Autostart))
    ::chmod(path.c_str(), 0755);
  return path;
}
