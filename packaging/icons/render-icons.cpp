// Renders the program's scalable icon into the PNG sizes of the desktop's
// hicolor icon theme: render-icons SOURCE.svg OUTPUT_FOLDER SIZE...
// writes OUTPUT_FOLDER/<SIZE>x<SIZE>/apps/pelinor.png.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// Loads the SVG once, then paints it afresh for each size and saves the result, stopping at the
// first failure, so images written before it stay on disk. Exit code 2 means bad arguments, 1 an
// unusable SVG or a failed write.
int main(int argc, char* argv[]) {
  // Must come before QGuiApplication, which picks its platform plug-in when constructed; offscreen
  // needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 4) {
    std::fprintf(stderr, "usage: render-icons SOURCE.svg OUTPUT_FOLDER SIZE...\n");
    return 2;
  }
  QSvgRenderer svg(args[1]);
  if (!svg.isValid()) {
    std::fprintf(stderr, "render-icons: %s is not a usable SVG file\n", qPrintable(args[1]));
    return 1;
  }
  for (const QString& sizeText : args.mid(3)) {
    const int size = sizeText.toInt();
    // toInt gives 0 for text that is no number, so that ends here too.
    if (size <= 0) return 2;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    const QString folder = QString("%1/%2x%2/apps").arg(args[2]).arg(size);
    if (!QDir().mkpath(folder) || !image.save(folder + "/pelinor.png")) {
      std::fprintf(stderr, "render-icons: cannot write %s\n", qPrintable(folder));
      return 1;
    }
  }
  return 0;
}
