// Answers the modal dialogs a test opens. Every few milliseconds the active
// modal widget is looked at: message boxes are recorded and answered, any
// other dialog is handed once to onDialog.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

struct SeenMessage {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Chooses path in a file dialog as a user does: goes to its folder, types its
// name and accepts. (QFileDialog::selectFile leaves the name field alone while
// it has the focus, which depends on what ran before.)
inline void ChooseInFileDialog(QFileDialog* dialog, const QString& path) {
  const QFileInfo file(path);
  dialog->setDirectory(file.absolutePath());
  if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
    name->setText(file.fileName());
  else
    dialog->selectFile(path);
  QMetaObject::invokeMethod(dialog, "accept");
}

class ModalDriver {
 public:
  ModalDriver() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  // The button message boxes are answered with.
  QMessageBox::StandardButton answer = QMessageBox::Ok;
  // Any other modal dialog, once per dialog.
  std::function<void(QDialog*)> onDialog;
  QList<SeenMessage> messages;

 private:
  void Poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return;
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      if (box->property("modalDriverSeen").toBool()) return;
      box->setProperty("modalDriverSeen", true);
      messages.push_back({box->windowTitle(), box->text(), box->icon()});
      QAbstractButton* b = box->button(answer);
      if (!b) b = box->defaultButton();
      if (b)
        b->click();
      else
        box->reject();
      return;
    }
    auto* dialog = qobject_cast<QDialog*>(w);
    if (!dialog || !onDialog || dialog->property("modalDriverSeen").toBool()) return;
    dialog->setProperty("modalDriverSeen", true);
    onDialog(dialog);
  }

  QTimer timer_;
};
