/*
 * Fills a combo box with colours, each stored as its item's data beside a swatch and a name.
 * Reading and setting the colour work on that data, not on the item text. Two static helpers
 * convert between a QColor and a single number.
 */
#include "ColorBox.h"

#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace {
struct NamedColor {
  const char* name;
  QColor color;
};

QIcon Swatch(const QColor& c) {
  QPixmap p(16, 12);
  p.fill(c);
  QPainter painter(&p);
  painter.setPen(Qt::black);
  // A one-pixel outline reaches one pixel past the given width and height, so 15 by 11 frames the
  // full 16 by 12 pixmap.
  painter.drawRect(0, 0, 15, 11);
  return QIcon(p);
}
}  // namespace

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent) {
  const NamedColor standard[] = {
      {"Black", QColor(0, 0, 0)},
      {"Maroon", QColor(128, 0, 0)},
      {"Green", QColor(0, 128, 0)},
      {"Olive", QColor(128, 128, 0)},
      {"Navy", QColor(0, 0, 128)},
      {"Purple", QColor(128, 0, 128)},
      {"Teal", QColor(0, 128, 128)},
      {"Gray", QColor(128, 128, 128)},
      {"Silver", QColor(192, 192, 192)},
      {"Red", QColor(255, 0, 0)},
      {"Lime", QColor(0, 255, 0)},
      {"Yellow", QColor(255, 255, 0)},
      {"Blue", QColor(0, 0, 255)},
      {"Fuchsia", QColor(255, 0, 255)},
      {"Aqua", QColor(0, 255, 255)},
      {"White", QColor(255, 255, 255)},
      {"Money Green", QColor(192, 220, 192)},
      {"Sky Blue", QColor(166, 202, 240)},
      {"Cream", QColor(255, 251, 240)},
      {"Medium Gray", QColor(160, 160, 164)},
  };
  for (const NamedColor& n : standard) addItem(Swatch(n.color), n.name, n.color);
  // The system colours are read once, here; a later palette change does not alter the items.
  const QPalette pal;
  const NamedColor system[] = {
      {"Window Text", pal.color(QPalette::WindowText)},
      {"Window", pal.color(QPalette::Base)},
      {"Highlight", pal.color(QPalette::Highlight)},
      {"Highlight Text", pal.color(QPalette::HighlightedText)},
      {"Gray Text", pal.color(QPalette::Disabled, QPalette::Text)},
      {"Link", pal.color(QPalette::Link)},
  };
  for (const NamedColor& n : system) addItem(Swatch(n.color), n.name, n.color);
}

// Black stands in when no item is current.
QColor TColorBox::color() const {
  QVariant v = currentData();
  return v.isValid() ? v.value<QColor>() : QColor(Qt::black);
}

void TColorBox::setColor(const QColor& c) {
  for (int i = 0; i < count(); ++i) {
    // The comparison ignores alpha, and the first match wins: a white window colour selects
    // "White".
    if (itemData(i).value<QColor>().rgb() == c.rgb()) {
      setCurrentIndex(i);
      return;
    }
  }
  // An unlisted colour is named by its hex form, such as "#102030", and found again by the loop
  // next time.
  addItem(Swatch(c), c.name(), c);
  setCurrentIndex(count() - 1);
}

// Red takes the lowest byte: (166, 202, 240) gives 166 + 202 * 256 + 240 * 65536 = 15780518.
qint64 TColorBox::ToColorNumber(const QColor& c) {
  return static_cast<qint64>(c.red()) | (static_cast<qint64>(c.green()) << 8) | (static_cast<qint64>(c.blue()) << 16);
}

// Bits above the lowest 24 are ignored, so every number gives a valid colour.
QColor TColorBox::FromColorNumber(qint64 number) {
  return QColor(static_cast<int>(number & 0xFF), static_cast<int>((number >> 8) & 0xFF),
                static_cast<int>((number >> 16) & 0xFF));
}
