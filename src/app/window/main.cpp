#include "app/window/PelinorApp.h"

int main(int argc, char* argv[]) { return RunPelinor(argc, argv); }
