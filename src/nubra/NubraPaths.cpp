#include "Paths.h"

// The library finds the program's data through the install path the program recorded.
void InitNubraPaths() {
  std::string installed = ReadInstallPath();
  if (!installed.empty()) SetAppFolder(installed);
}
