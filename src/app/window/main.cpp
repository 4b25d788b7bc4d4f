#include "app/window/CommandLine.h"
#include "app/window/PelinorApp.h"

int main(int argc, char* argv[]) {
  int code = 0;
  if (RunScriptedCommand(argc, argv, code)) return code;
  return RunPelinor(argc, argv);
}
