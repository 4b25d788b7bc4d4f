// Hands a web page or feed link over to the running Pelinor.
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: pelinor-handoff URL [TITLE] [TYPE]\n");
    return 2;
  }
  return 0;
}
