// Colours that follow the desktop's palette, shared by the program's windows
// and the library's dialogs. The designs paint notes blue and captions black,
// which suits a light window; on a dark desktop those become its own light
// colours.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

// Whether the desktop's colours are dark: light text on a dark window.
inline bool IsDarkPalette(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

// The design's blue: blue on a light window, the desktop's link colour (or a
// light blue when that is too dark to read) on a dark one.
inline QColor DesignBlue(const QPalette& palette) {
  if (!IsDarkPalette(palette)) return QColor(Qt::blue);
  const QColor link = palette.color(QPalette::Link);
  return link.lightness() >= 140 ? link : QColor(0x8a, 0xb4, 0xf8);
}

// The design's black: black on a light window, the window's text on a dark one.
inline QColor DesignBlack(const QPalette& palette) {
  return IsDarkPalette(palette) ? palette.color(QPalette::WindowText) : QColor(Qt::black);
}

// A style sheet that paints a label's text in colour.
inline QString TextColourSheet(const QColor& colour) { return QStringLiteral("color: %1;").arg(colour.name()); }
