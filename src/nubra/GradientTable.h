// The table of 11 colour gradients offered for the notice pop-up (setting
// MsgColorType), and the horizontal gradient fill that paints them.
#pragma once

#include <QColor>

class QPainter;
class QRect;

inline constexpr int ColorTypeCount = 11;

struct GradientColors {
  QColor start;  // at the left edge
  QColor end;    // at the right edge
};

// The entry of colorType; any value outside 0..10 gives entry 0.
GradientColors GradientOf(int colorType);

// Fills rect with a horizontal gradient of the entry. False when the painter is
// missing or not active.
bool PaintGradient(QPainter* painter, const QRect& rect, int colorType);
