// The main() of a benchmark program that runs the real window: the offscreen
// platform unless one is set, the web engine without its sandbox, no desktop
// services, and the program's own application object.
#pragma once

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "app/window/PelinorApp.h"

inline int RunAppBenchmarks(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("PELINOR_NO_DESKTOP_SERVICES", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  TPelinorApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
