/*
 * Supplies dialog texts from the current language file and shows message boxes built from them. A
 * lookup starts from the built-in defaults and yields a caption and a hint; for widgets these
 * become text and tool tip, for boxes text and title. Two process-wide hooks can take the place of
 * the boxes and observe the addresses being opened.
 */
#include "app/dialogs/DialogTexts.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>
#include <QWidget>

#include "core/settings/Language.h"
#include "core/xml/XmlFile.h"

namespace {
// A static inside the function is created on first use, so the hook can be set or read at any
// point of start-up.
DialogMessageHook& MessageHook() {
  static DialogMessageHook hook;
  return hook;
}
OpenUrlHook& UrlHook() {
  static OpenUrlHook hook;
  return hook;
}
}  // namespace

DialogText LookupDialogText(const std::string& section, const std::string& key, const std::string& defaultCaption,
                            const std::string& defaultHint) {
  std::string caption = defaultCaption, hint = defaultHint;
  // The variables go in holding the defaults and come out holding the result. The hint is passed
  // before the caption, the reverse of the order in DialogText.
  LookupText(CurrentLanguageFile(), section, key, hint, caption);
  return {QString::fromStdString(caption), QString::fromStdString(hint)};
}

DialogText LookupDialogText(const std::string& section, const std::string& key, const std::string& defaultCaption) {
  return LookupDialogText(section, key, defaultCaption, defaultCaption);
}

void SetWidgetText(QWidget* widget, const QString& text) {
  // Check boxes and push buttons both match QAbstractButton. Anything that is not a label, button
  // or group box gets the text as its window title.
  if (auto* label = qobject_cast<QLabel*>(widget))
    label->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(widget))
    button->setText(text);
  else if (auto* group = qobject_cast<QGroupBox*>(widget))
    group->setTitle(text);
  else
    widget->setWindowTitle(text);
}

void ApplyWidgetText(QWidget* widget, const std::string& section, const std::string& defaultCaption,
                     const std::string& defaultHint) {
  // The objectName must be set before this call, since it is the lookup key.
  DialogText t = LookupDialogText(section, widget->objectName().toStdString(), defaultCaption, defaultHint);
  SetWidgetText(widget, t.caption);
  widget->setToolTip(t.hint);
}

void ApplyWidgetText(QWidget* widget, const std::string& section, const std::string& defaultCaption) {
  ApplyWidgetText(widget, section, defaultCaption, defaultCaption);
}

bool ShowDialogMessage(QWidget* parent, MessageKind kind, const std::string& section, const std::string& key,
                       const std::string& defaultText, const std::string& defaultTitle, const QString& arg) {
  DialogText t = LookupDialogText(section, key, defaultText, defaultTitle);
  // Skipped for an empty arg, so a text that contains %1 keeps it as it is.
  if (!arg.isEmpty()) t.caption = t.caption.arg(arg);
  // The hook sees the final text, after the argument has been filled in, and its answer becomes
  // the result.
  if (MessageHook()) return MessageHook()(kind, QString::fromStdString(key), t.caption, t.hint);
  switch (kind) {
    case MessageKind::Question:
      // Only an explicit Yes counts; dismissing the box gives false.
      return QMessageBox::question(parent, t.hint, t.caption, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    case MessageKind::Information:
      QMessageBox::information(parent, t.hint, t.caption);
      return true;
    case MessageKind::Error:
      // Errors leave the switch and reach the critical box below.
      break;
  }
  QMessageBox::critical(parent, t.hint, t.caption);
  return true;
}

void SetDialogMessageHook(DialogMessageHook hook) { MessageHook() = std::move(hook); }

void SetOpenUrlHook(OpenUrlHook hook) { UrlHook() = std::move(hook); }

void OpenUrlOnDesktop(const QString& url) {
  // Called before the environment check, so a hook sees the address even when no desktop handler
  // is started.
  if (UrlHook()) UrlHook()(url);
  if (qEnvironmentVariableIsSet("PELINOR_NO_DESKTOP_SERVICES")) return;
  QDesktopServices::openUrl(QUrl(url));
}
