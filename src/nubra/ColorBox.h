// A drop-down of named colours (standard, extended and system colours), each
// item showing a swatch and its name. Colours outside the list are added as an
// extra item when set.
#pragma once

#include <QColor>
#include <QComboBox>

class TColorBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TColorBox(QWidget* parent = nullptr);
  QColor color() const;
  void setColor(const QColor& color);
  // The colour as the settings store keeps colours: 0x00BBGGRR in decimal.
  static qint64 ToColorNumber(const QColor& color);
  static QColor FromColorNumber(qint64 number);
};
