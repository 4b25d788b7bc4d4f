/*
 * Returns the scripted command's code, or else runs the application with start.
 */
#include "app/window/CommandLine.h"
#include "app/window/PelinorApp.h"

int main(int argc, char* argv[]) {
  int code = 0;
  CommandLineRequest start;
  if (RunScriptedCommand(argc, argv, code, &start)) return code;
  return RunPelinor(argc, argv, start);
}
