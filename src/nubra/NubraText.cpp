/*
 * Fetches the dialogs' texts by section and key, turns them into Qt strings and shows messages in
 * modal boxes, with ShowFixedMessage as the common last step. OpenWithDesktop also records its
 * address in g_lastOpen, which LastDesktopOpen reads back.
 */
#include "NubraText.h"

#include <QDesktopServices>
#include <QUrl>
#include <cstdlib>
#include <exception>

#include "core/settings/Language.h"
#include "core/settings/ReasonText.h"
#include "core/settings/Settings.h"

namespace {
QString g_lastOpen;
}

LangText NubraText(const char* section, const char* key, const QString& defaultCaption, const QString& defaultHint) {
  TextPair t = LookupTexts(section, key, defaultCaption.toStdString(), defaultHint.toStdString());
  return {QString::fromStdString(t.caption), QString::fromStdString(t.hint)};
}

QString NubraCaption(const char* section, const char* key, const QString& defaultCaption) {
  return NubraText(section, key, defaultCaption).caption;
}

QMessageBox::StandardButton ShowTextMessage(QWidget* parent, const char* section, const char* key,
                                            const QString& defaultMessage, const QString& defaultTitle,
                                            QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
  LangText t = NubraText(section, key, defaultMessage, defaultTitle);
  return ShowFixedMessage(parent, t.caption, t.hint, icon, buttons);
}

QString ReasonWords(const std::string& reason) { return QString::fromStdString(ReasonText(reason)); }

QMessageBox::StandardButton ShowFixedMessage(QWidget* parent, const QString& message, const QString& title,
                                             QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, title, message, buttons, parent);
  box.setObjectName("NubraMessage");
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool OpenWithDesktop(const QString& address) {
  // Stored before anything can return, so the address is known even when the desktop does not open
  // it.
  g_lastOpen = address;
  // An empty value counts as not set. With a value, the call reports success although nothing is
  // opened.
  if (const char* no = std::getenv("PELINOR_NO_DESKTOP_SERVICES"); no && *no) return true;
  // TolerantMode lets Qt repair small encoding errors, such as a space in the address, rather than
  // reject it.
  return QDesktopServices::openUrl(QUrl::fromEncoded(address.toUtf8(), QUrl::TolerantMode));
}

QString LastDesktopOpen() { return g_lastOpen; }
