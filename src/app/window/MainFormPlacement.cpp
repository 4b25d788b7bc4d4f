// The window's placement and the sizes of its panes, kept in the settings.
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <charconv>

#include "app/dialogs/ButtonSplitter.h"
#include "app/tree/ChannelTreeView.h"
#include "app/tree/TreePane.h"
#include "app/window/MainForm.h"
#include "app/window/PelinorApp.h"
#include "app/window/TabArea.h"
#include "app/window/WindowTray.h"
#include "core/base/Paths.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"

// Places the window and its panes from the settings and writes them back on saving. Loading fills
// a table of defaults, overlays every setting that parses as a whole number, sets the normal
// geometry first and the maximized state last, and gathers unreadable values into a single report.
// Saving uses the same keys: geometry() on one side and setGeometry on the other both leave out
// the window frame, so the window does not creep with each round trip.
void TVuvEzedMainForm::LoadWindowPlacement() {
  // Without a stored placement the window takes the size of the keys'
  // fallbacks, or 80% of the screen where that is smaller, centred.
  QRect screen =
      QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1375, 938);
  int defaultWidth = std::min(FallbackNumber(Key::Width), screen.width() * 4 / 5);
  int defaultHeight = std::min(FallbackNumber(Key::Height), screen.height() * 4 / 5);
  // The code below reads the entries by position, keys[0] for the left edge up to keys[6] for the
  // extended pane, so their order must not change.
  struct Placement {
    const SettingKey& key;
    int value;
    bool stored;
  } keys[] = {{Key::Left, screen.x() + (screen.width() - defaultWidth) / 2, false},
              {Key::Top, screen.y() + (screen.height() - defaultHeight) / 2, false},
              {Key::Width, defaultWidth, false},
              {Key::Height, defaultHeight, false},
              {Key::TreeWidth, 0, false},
              {Key::ListHeight, 0, false},
              {Key::ExtendedHeight, 0, false}};
  QStringList bad;
  for (Placement& k : keys) {
    std::string v = Setting(k.key);
    if (v.empty()) continue;
    int n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The whole text must be a number: "640px" stops early and a value too large for int sets ec,
    // and both keep the default.
    if (ec != std::errc() || p != v.data() + v.size()) {
      bad << QStringLiteral("%1 = \"%2\"").arg(QLatin1String(k.key.name), QString::fromStdString(v));
    } else {
      k.value = n;
      k.stored = true;
    }
  }
  // Never smaller than a usable window.
  int w = std::max(keys[2].value, 320), h = std::max(keys[3].value, 240);
  setGeometry(keys[0].value, keys[1].value, w, h);
  // The panes: the side that does not stretch keeps the stored size.
  auto restore = [](QSplitter* splitter, int size, bool first) {
    if (size <= 0) return;
    QList<int> sizes = splitter->sizes();
    int total = 0;
    for (int s : sizes) total += s;
    // Example: for a stored size of 300 and panes that still measure 0 the total becomes 400,
    // giving 300 and 100; the other pane is never asked to take less than 100.
    total = std::max(total, size + 100);
    splitter->setSizes(first ? QList<int>{size, total - size} : QList<int>{total - size, size});
  };
  if (keys[4].stored) restore(splitter1_, keys[4].value, true);
  if (keys[5].stored) restore(tabs_->Splitter(), keys[5].value, true);
  if (keys[6].stored) restore(tree_->Splitter(), keys[6].value, false);
  // Setting the state after the geometry leaves the normal size in place for when the window is
  // un-maximized.
  if (SettingIsYes(Key::Status)) setWindowState(windowState() | Qt::WindowMaximized);
  if (!bad.isEmpty())
    TErrorReporter::Instance().Report(
        ("'" + bad.join(", ") + "' is not a valid integer value (" + QString::fromStdString(ConfigFilePath()) + ")")
            .toStdString());
}

void TVuvEzedMainForm::SaveWindowPlacement() {
  bool maximized = isMaximized() || (tray_->HiddenInTray() && windowState().testFlag(Qt::WindowMaximized));
  std::vector<std::pair<const SettingKey*, std::string>> values;
  // A maximized, minimized or tray-hidden window writes no geometry here, so the one stored
  // earlier stays.
  if (!maximized && !isMinimized() && !tray_->HiddenInTray()) {
    QRect g = geometry();
    values = {{&Key::Left, std::to_string(g.left())},
              {&Key::Top, std::to_string(g.top())},
              {&Key::Width, std::to_string(g.width())},
              {&Key::Height, std::to_string(g.height())}};
  }
  values.emplace_back(&Key::Status, maximized ? "Y" : "N");
  // Pane sizes; a hidden pane keeps the size it had when shown.
  QSplitter* listSplitter = tabs_->Splitter();
  QSplitter* extendedSplitter = tree_->Splitter();
  // isVisible is also false while a parent is hidden, and then the stored pane size is left alone.
  if (tree_->Panel()->isVisible() && splitter1_->sizes().value(0) > 0)
    values.emplace_back(&Key::TreeWidth, std::to_string(splitter1_->sizes().value(0)));
  if (tabs_->ListPanel()->isVisible() && listSplitter->sizes().value(0) > 0)
    values.emplace_back(&Key::ListHeight, std::to_string(listSplitter->sizes().value(0)));
  if (tree_->View()->isVisible() && extendedSplitter->sizes().value(1) > 0)
    values.emplace_back(&Key::ExtendedHeight, std::to_string(extendedSplitter->sizes().value(1)));
  for (const auto& [key, value] : values) {
    // The first failure is told once; the file is the same for the others.
    if (Result<> stored = StoreSetting(*key, value); !stored) {
      TErrorReporter::Instance().Report(stored.reason());
      return;
    }
  }
}
