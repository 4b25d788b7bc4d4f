// The window's status bar: the fixed panel, the message panel (hints, hovered
// links, why a channel's last update failed) and the update panel, which keeps
// its size whatever its text.
#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QMainWindow;
class TStatusLabel;

class TStatusPanel : public QObject {
  Q_OBJECT
 public:
  // Builds the panels into the window's status bar.
  explicit TStatusPanel(QMainWindow* window);

  void SetMessage(const QString& text);
  QString Message() const;
  void SetUpdateStatus(const QString& text);
  QString UpdateStatusText() const;
  // A channel's failure line goes to the message panel; an empty line drops
  // the failure line shown before, when the panel still shows it.
  void ShowFailureLine(const QString& line);

 private:
  QLabel* fixed_ = nullptr;
  QLabel* message_ = nullptr;
  TStatusLabel* update_ = nullptr;
  QString failureStatus_;  // the failure line ShowFailureLine put in the message panel
};
