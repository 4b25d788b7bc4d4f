/*
 * Shows a short notice in its own top-level window and removes it again after a timeout or a
 * click. The constructor reads the colour scheme once, picks a readable text colour for it, places
 * the window and starts the timer; paintEvent later draws the gradient from the stored scheme.
 * Each notice owns itself and is deleted by closing.
 */
#include "app/window/AlertForm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"
#include "core/xml/XmlFile.h"

namespace {
struct GradientEntry {
  int r1, g1, b1, r2, g2, b2;
};
// Rows are scheme indexes 0 to 10. ColorType and GradientColors both test against 10, so a change
// in the number of rows must be made there too.
constexpr GradientEntry kGradients[11] = {
    {255, 240, 207, 229, 151, 0},   {242, 241, 238, 255, 204, 193}, {206, 231, 255, 105, 130, 238},
    {247, 243, 239, 214, 255, 189}, {198, 211, 165, 140, 162, 107}, {132, 174, 255, 0, 85, 231},
    {222, 223, 247, 82, 109, 173},  {214, 211, 222, 33, 36, 33},    {173, 134, 115, 107, 73, 57},
    {148, 190, 140, 107, 158, 107}, {66, 235, 82, 57, 170, 57},
};
}  // namespace

TAlertForm::TAlertForm(const QString& text, int lifetimeMs)
    : QWidget(nullptr,
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  setObjectName("TAlertForm");
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The window has no parent, so this attribute is what frees it. A pointer from ShowNotice is
  // therefore not valid once the notice has closed.
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::NoFocus);
  colorType_ = ColorType();
  label_ = new QLabel(text, this);
  label_->setObjectName("MsgLabel");
  label_->setWordWrap(true);
  label_->setAlignment(Qt::AlignCenter);
  label_->setTextFormat(Qt::PlainText);
  QColor start, end;
  GradientColors(colorType_, start, end);
  // Dark text on light schemes, light text on dark ones.
  QColor mid((start.red() + end.red()) / 2, (start.green() + end.green()) / 2, (start.blue() + end.blue()) / 2);
  // Scheme 8 has the middle colour (140, 103, 86) and a lightness of about (140 + 86) / 2 = 113,
  // just above the limit, so its text is dark.
  label_->setStyleSheet(mid.lightness() < 110 ? "color: white;" : "color: #202020;");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 12, 14, 12);
  layout->addWidget(label_);
  resize(260, 110);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    // Uses the size set by resize above. On an available area of 1920 x 1040 at the origin,
    // right() is 1919 and bottom() 1039, so the notice goes to (1647, 917).
    move(area.right() - width() - 12, area.bottom() - height() - 12);
  }
  closeTimer_.setSingleShot(true);
  connect(&closeTimer_, &QTimer::timeout, this, &QWidget::close);
  closeTimer_.start(lifetimeMs);
}

TAlertForm* TAlertForm::ShowNotice(const QString& text) {
  auto* form = new TAlertForm(text);
  form->show();
  return form;
}

void TAlertForm::CloseAll() {
  // The loop runs over a list returned by value, and closing defers the deletion, so the alerts
  // can be closed while iterating.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* alert = qobject_cast<TAlertForm*>(w)) alert->close();
}

int TAlertForm::ColorType() {
  std::string value = Setting(Key::MsgColorType);
  bool ok = false;
  // "3" gives 3, while "12", "-1" and "abc" all give 0.
  int n = QString::fromStdString(value).toInt(&ok);
  return ok && n >= 0 && n <= 10 ? n : 0;
}

void TAlertForm::GradientColors(int colorType, QColor& start, QColor& end) {
  if (colorType < 0 || colorType > 10) colorType = 0;
  const GradientEntry& e = kGradients[colorType];
  start = QColor(e.r1, e.g1, e.b1);
  end = QColor(e.r2, e.g2, e.b2);
}

QString TAlertForm::Text() const { return label_->text(); }

void TAlertForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QColor start, end;
  GradientColors(colorType_, start, end);
  QLinearGradient g(rect().topLeft(), rect().topRight());
  g.setColorAt(0, start);
  g.setColorAt(1, end);
  p.fillRect(rect(), g);
  p.setPen(end.darker(130));
  // The outline of a one-pixel pen reaches one pixel beyond the rectangle's width and height;
  // without the adjustment the right and bottom edges would be clipped.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TAlertForm::mousePressEvent(QMouseEvent*) { close(); }
