// "Glazeui": a glassy blue look for the program's windows, given by a style
// sheet while the plug-in is the active interface.
#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QRegularExpression>
#include <QString>
#include <cstring>

namespace {

// GetStyleClassName copies at most 127 characters of this; a longer name would be cut.
const char* const DisplayName = "Glazeui";
// StyleClassUI compares the caller's host name with this exactly, case included, and does nothing
// for another one.
const char* const HostName = "exp1orer";

// The program's style sheet before the plug-in became active.
QString* savedSheet = nullptr;

// Colours that should follow a dark desktop must be written as # and six hex digits, since
// SheetFor finds them by that pattern. A named colour or a three-digit one would stay as it is in
// both looks; "transparent" relies on that.
const char* const Sheet = R"QSS(
QMainWindow, QDialog { background: #eef3f9; color: #1c3350; }
QLabel, QCheckBox, QRadioButton, QGroupBox { color: #1c3350; }
QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfeff, stop:0.5 #e4edf7, stop:1 #cfdcec);
           border: 0; border-bottom: 1px solid #a9bdd6; spacing: 2px; padding: 2px; }
QToolButton { border: 1px solid transparent; border-radius: 4px; padding: 3px; color: #1c3350; }
QToolButton:hover { border-color: #7fa6d6; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                    stop:0 #ffffff, stop:0.45 #e2efff, stop:0.55 #cfe3fb, stop:1 #e6f1ff); }
QToolButton:pressed, QToolButton:checked { border-color: #5b86bf; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                    stop:0 #c3d9f3, stop:1 #e3eefb); }
QMenuBar, QMenu { background: #f7faff; color: #1c3350; }
QMenu { border: 1px solid #9fb6d3; padding: 3px; }
QMenu::item { padding: 4px 22px 4px 22px; border-radius: 3px; }
QMenu::item:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e5f0ff, stop:1 #c8ddf8);
                       color: #0d2540; }
QMenu::separator { height: 1px; background: #c9d7e8; margin: 3px 6px; }
QTabWidget::pane { border: 1px solid #a9bdd6; top: -1px; background: #ffffff; }
QTabBar::tab { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f8fbff, stop:1 #dae6f3);
               border: 1px solid #a9bdd6; border-bottom: 0; padding: 3px 10px; margin-right: 1px;
               border-top-left-radius: 4px; border-top-right-radius: 4px; color: #2b4566; }
QTabBar::tab:selected { background: #ffffff; color: #0d2540; }
QTabBar::tab:hover:!selected { background: #eaf3ff; }
QTreeView, QListView, QTableView { background: #ffffff; color: #1c2a3a; alternate-background-color: #f4f8fd;
               border: 1px solid #b7c8dd; selection-background-color: #cfe3fb; selection-color: #0d2540; }
QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfdff, stop:1 #dfe8f3);
               border: 0; border-right: 1px solid #b7c8dd; border-bottom: 1px solid #b7c8dd; padding: 3px 6px;
               color: #2b4566; }
QLineEdit, QComboBox, QSpinBox { background: #ffffff; color: #1c2a3a; border: 1px solid #9fb6d3; border-radius: 3px; padding: 2px 4px; }
QLineEdit:focus, QComboBox:focus { border-color: #3d7bd0; }
QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:0.5 #e6effa, stop:1 #d2e0f1);
              border: 1px solid #8eaad0; border-radius: 4px; padding: 4px 14px; color: #1c3350; }
QPushButton:hover { border-color: #3d7bd0; }
QPushButton:pressed { background: #cfe0f5; }
QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e9f0f8, stop:1 #d5e1ee); color: #2b4566; }
QStatusBar QLabel { color: #2b4566; }
QSplitter::handle { background: #d5e1ee; }
QScrollBar:vertical { background: #eef3f9; width: 12px; margin: 0; }
QScrollBar::handle:vertical { background: #b9cde6; border-radius: 5px; min-height: 24px; margin: 1px; }
QScrollBar::handle:vertical:hover { background: #8fb0d9; }
QScrollBar:horizontal { background: #eef3f9; height: 12px; margin: 0; }
QScrollBar::handle:horizontal { background: #b9cde6; border-radius: 5px; min-width: 24px; margin: 1px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QToolTip { background: #fffbe6; color: #333333; border: 1px solid #c9b458; }
QMenu::item:disabled, QMenu::item:disabled:selected { color: #9aa6b6; background: transparent; }
QToolButton:disabled { color: #9aa6b6; border-color: transparent; background: transparent; }
QPushButton:disabled { color: #9aa6b6; background: #eef2f7; border-color: #c3cfdd; }
QLineEdit:disabled, QComboBox:disabled { color: #9aa6b6; background: #f3f6fa; }
)QSS";

// The sheet for the desktop's colours: as written on a light desktop; on a
// dark one every colour keeps its hue and has its lightness turned over, so
// light backgrounds become dark ones and dark text light text.
QString SheetFor(const QPalette& palette) {
  QString sheet = QString::fromUtf8(Sheet);
  // The desktop counts as dark when its window colour is darker than its window text. Equal
  // lightness counts as light, and the sheet is then used unchanged.
  const bool dark = palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
  if (!dark) return sheet;
  // Static, so that the pattern is built once and not at each activation.
  static const QRegularExpression hex(QStringLiteral("#[0-9a-fA-F]{6}"));
  QString out;
  qsizetype last = 0;
  // The sheet is copied piece by piece: the text since the previous colour, then the new colour.
  // last is the end of the previous match in the original sheet, so a replacement is never matched
  // again.
  for (auto it = hex.globalMatch(sheet); it.hasNext();) {
    QRegularExpressionMatch m = it.next();
    out += sheet.mid(last, m.capturedStart() - last);
    QColor c(m.captured());
    float h, sat, l, a;
    c.getHslF(&h, &sat, &l, &a);
    // Lightness 0 to 1 is turned over into 0.92 down to 0.12, which avoids pure black and pure
    // white, and saturation falls to 60 percent. White (#ffffff, lightness 1) gets 0.12 + 0 * 0.8
    // = 0.12; the dark text #1c3350, lightness about 0.21, gets about 0.12 + 0.79 * 0.8 = 0.75.
    // name() writes the result as #rrggbb again, which the style sheet can read.
    out += QColor::fromHslF(h, sat * 0.6f, 0.12f + (1.0f - l) * 0.8f, a).name();
    last = m.capturedEnd();
  }
  // The rest after the last colour; without a match last is still 0 and the whole sheet comes
  // back.
  return out + sheet.mid(last);
}

}  // namespace

extern "C" {

// Writes the plug-in's display name into a 128-byte buffer.
__attribute__((visibility("default"))) void GetStyleClassName(char* buffer) {
  if (!buffer) return;
  // strncpy writes no terminator when the name fills the 127 bytes, so the last byte is set by
  // hand. It also pads a short name with zeros, so the caller's buffer must really hold 128 bytes
  // whatever the length of the name.
  std::strncpy(buffer, DisplayName, 127);
  buffer[127] = '\0';
}

// mode 1: the plug-in becomes the active interface; mode 0: it is about to be
// unloaded and gives the program its own look back.
__attribute__((visibility("default"))) void StyleClassUI(const char* host, int, int mode) {
  if (!host || std::strcmp(host, HostName) != 0) return;
  // Null when there is no application object or when it is one without widgets, which has no style
  // sheet to change.
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return;
  if (mode == 1) {
    // Saved only on the first activation. A second call with mode 1 would otherwise store the
    // plug-in's own sheet as the program's, and mode 0 could no longer bring the old look back.
    // The sheet itself is made anew each time, from the palette of that moment.
    if (!savedSheet) savedSheet = new QString(app->styleSheet());
    app->setStyleSheet(SheetFor(QApplication::palette()));
  } else if (mode == 0 && savedSheet) {
    // Without a saved sheet mode 0 does nothing, so a repeated call is harmless. The pointer goes
    // back to null so that a later activation saves the program's sheet afresh.
    app->setStyleSheet(*savedSheet);
    delete savedSheet;
    savedSheet = nullptr;
  }
}
}
