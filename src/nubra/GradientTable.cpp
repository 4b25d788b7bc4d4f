/*
 * Looks up a pair of colours by number and paints a left-to-right blend between them.
 */
#include "GradientTable.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRect>

namespace {
struct Entry {
  int r1, g1, b1, r2, g2, b2;
};
// Each row holds the start colour, then the end colour. Raising ColorTypeCount without adding rows
// would leave zeroed entries, which paint black.
constexpr Entry Table[ColorTypeCount] = {
    {255, 240, 207, 229, 151, 0},   {242, 241, 238, 255, 204, 193}, {206, 231, 255, 105, 130, 238},
    {247, 243, 239, 214, 255, 189}, {198, 211, 165, 140, 162, 107}, {132, 174, 255, 0, 85, 231},
    {222, 223, 247, 82, 109, 173},  {214, 211, 222, 33, 36, 33},    {173, 134, 115, 107, 73, 57},
    {148, 190, 140, 107, 158, 107}, {66, 235, 82, 57, 170, 57},
};
}  // namespace

GradientColors GradientOf(int colorType) {
  // The range check comes before indexing, so -1 and 11 both give entry 0.
  const Entry& e = Table[(colorType < 0 || colorType >= ColorTypeCount) ? 0 : colorType];
  return {QColor(e.r1, e.g1, e.b1), QColor(e.r2, e.g2, e.b2)};
}

bool PaintGradient(QPainter* painter, const QRect& rect, int colorType) {
  if (!painter || !painter->isActive()) return false;
  GradientColors c = GradientOf(colorType);
  // Start colour on the first column, end colour on the last one.
  QLinearGradient g(QPointF(rect.left(), 0), QPointF(rect.right(), 0));
  // Positions run from 0 at rect.left() to 1 at rect.right(), which in QRect is left + width - 1:
  // 109 for a left of 10 and a width of 100.
  g.setColorAt(0, c.start);
  g.setColorAt(1, c.end);
  painter->fillRect(rect, g);
  return true;
}
