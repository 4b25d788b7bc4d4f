#include "core/desktop/MimeDefaults.h"

#include <algorithm>
#include <cstdlib>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/base/Utils.h"

namespace {
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : std::string();
}

// The folders of a colon-separated variable, each ending in '/'; fallback
// when the variable is unset or empty.
std::vector<std::string> Folders(const char* name, const std::string& fallback) {
  std::string value = Env(name);
  if (value.empty()) value = fallback;
  std::vector<std::string> out;
  for (const std::string& f : SplitDesktopList(ReplaceAllText(value, ":", ";")))
    if (f.front() == '/') out.push_back(WithSlash(f));
  return out;
}

// The applications folders, the user's first.
std::vector<std::string> ApplicationFolders() {
  std::vector<std::string> out{UserDataHome() + "applications/"};
  for (const std::string& f : Folders("XDG_DATA_DIRS", "/usr/local/share/:/usr/share/"))
    out.push_back(f + "applications/");
  return out;
}

// Whether the entry's file is in an applications folder. A desktop file ID
// with a dash may name a file in a sub-folder ("kde-foo.desktop" is kde/foo.desktop).
bool EntryInstalled(const std::string& id, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    if (FileExists(folder + id)) return true;
    for (size_t dash = id.find('-'); dash != std::string::npos; dash = id.find('-', dash + 1)) {
      std::string path = id;
      path[dash] = '/';
      if (FileExists(folder + path)) return true;
    }
  }
  return false;
}
}  // namespace

std::vector<std::string> SplitDesktopList(const std::string& value) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos <= value.size()) {
    size_t end = value.find(';', pos);
    if (end == std::string::npos) end = value.size();
    if (end > pos) out.push_back(value.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

std::vector<std::string> MimeAppsEntries(const std::string& text, const std::string& group, const std::string& key) {
  std::string current;
  for (const std::string& raw : SplitLines(text)) {
    const std::string line = TrimSpace(raw);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = line.substr(1, line.size() - 2);
      continue;
    }
    if (current != group) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos || TrimSpace(line.substr(0, eq)) != key) continue;
    return SplitDesktopList(TrimSpace(line.substr(eq + 1)));
  }
  return {};
}

std::vector<std::string> MimeAppsFiles() {
  std::vector<std::string> desktops;
  for (const std::string& d : SplitDesktopList(ReplaceAllText(Env("XDG_CURRENT_DESKTOP"), ":", ";")))
    desktops.push_back(AsciiLower(d));
  std::vector<std::string> folders{UserConfigHome()};
  for (const std::string& f : Folders("XDG_CONFIG_DIRS", "/etc/xdg/")) folders.push_back(f);
  for (const std::string& f : ApplicationFolders()) folders.push_back(f);
  std::vector<std::string> files;
  for (const std::string& folder : folders) {
    for (const std::string& d : desktops) files.push_back(folder + d + "-mimeapps.list");
    files.push_back(folder + "mimeapps.list");
  }
  return files;
}

std::vector<std::string> ChosenApplications(const std::string& mimeType) {
  const std::vector<std::string> applications = ApplicationFolders();
  // Every file is read once: the defaults of all files come before the added
  // associations of any.
  std::vector<std::string> defaults, added;
  for (const std::string& file : MimeAppsFiles()) {
    std::string text;
    if (!ReadFileBytes(file, text)) continue;
    for (const std::string& id : MimeAppsEntries(text, "Default Applications", mimeType)) defaults.push_back(id);
    for (const std::string& id : MimeAppsEntries(text, "Added Associations", mimeType)) added.push_back(id);
  }
  defaults.insert(defaults.end(), added.begin(), added.end());
  std::vector<std::string> chosen;
  for (const std::string& id : defaults)
    if (std::find(chosen.begin(), chosen.end(), id) == chosen.end() && EntryInstalled(id, applications))
      chosen.push_back(id);
  return chosen;
}
