/*
 * Sets up the application folder, shows a window with that folder's path and runs the event loop
 * until it ends.
 */
#include "PelinorApp.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "Paths.h"

int RunPelinor(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Pelinor");
  // applicationDirPath needs the QApplication made above.
  InitAppFolder(QCoreApplication::applicationDirPath().toStdString());
  RecordInstallPath();
  QMainWindow window;
  window.setObjectName("TVuvEzedMainForm");
  window.setWindowTitle("Pelinor");
  window.setCentralWidget(new QLabel(QString::fromStdString(AppFolder())));
  window.resize(800, 600);
  window.show();
  return app.exec();
}
