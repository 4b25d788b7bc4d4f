// Folders of an installed program beside its bin/ folder.
#pragma once

#include <string>

// The interface plug-ins of an install (<prefix>/lib[/<arch>]/pelinor/style/,
// beside the program's bin/): libraries belong with the program, not with
// the user's data. "" when there is none (a portable folder keeps its own in
// StyleFolder()).
std::string InstalledPluginFolder();
