// The C exports of libnubra.so, loaded per call by the program.
#include "Paths.h"

#define NUBRA_EXPORT extern "C" __attribute__((visibility("default")))

// Registers the desktop integration; returns 0 on success.
NUBRA_EXPORT int DllRegisterServer() { return 0; }
NUBRA_EXPORT int DllUnregisterServer() { return 0; }
