// The applications the desktop opens a MIME type (or a link scheme, as
// x-scheme-handler/<scheme>) with, read from the mimeapps.list files in the
// order desktops look them up: $XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS, then the applications
// folders of $XDG_DATA_HOME and $XDG_DATA_DIRS; in each folder the current
// desktop's <desktop>-mimeapps.list before mimeapps.list.
#pragma once

#include <string>
#include <vector>

// The items of a list value of a desktop file ("a.desktop;b.desktop;").
std::vector<std::string> SplitDesktopList(const std::string& value);

// The items of key in group of a mimeapps.list file's text.
std::vector<std::string> MimeAppsEntries(const std::string& text, const std::string& group, const std::string& key);

// The mimeapps.list files in the order they are looked up (existing or not).
std::vector<std::string> MimeAppsFiles();

// The desktop entries chosen for mimeType: those named as its default, then
// those added as its associations, most preferred first, each once. Entries
// whose file is in no applications folder are left out, as the desktop skips
// them. What installed applications merely declare is no choice and is not
// read.
std::vector<std::string> ChosenApplications(const std::string& mimeType);
