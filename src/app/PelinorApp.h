// The program's entry: single instance, companion registration, main window.
#pragma once

int RunPelinor(int argc, char* argv[]);
