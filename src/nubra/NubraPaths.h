// Where the library finds the program's data and files. The library runs inside
// the program and inside pelinor-handoff, so it never trusts its host's paths:
// the data folder comes from the install path the program records.
#pragma once

#include <string>

// Sets the data folder (AppFolder) from the recorded install path. When the
// program never recorded one, the data folder is found by the program's own
// rule from the library's folder. Call at the start of every export.
void InitNubraPaths();

// Full path of the file that holds this code (libnubra.so, or the executable
// when the library is linked statically, as in tests).
std::string NubraModuleFile();

// A program file (e.g. "pelinor", "pelinor-handoff") lying beside the library,
// or in the bin/ folder of the prefix the library is installed under; "" when
// none exists.
std::string FindProgramBesideLibrary(const std::string& name);
