// Whether the desktop's colours are dark: light text on a dark window.
#pragma once

#include <QPalette>

inline bool IsDarkPalette(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}
