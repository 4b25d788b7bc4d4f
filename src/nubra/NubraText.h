// Interface texts and message boxes of the library's dialogs.
#pragma once

#include <QMessageBox>
#include <QString>
#include <string>

#include "core/settings/SettingsKeys.h"

class QWidget;

struct LangText {
  QString caption;
  QString hint;
};

// The text of section/key in the current language file, with the defaults when
// the key (or the file itself) cannot be read.
LangText NubraText(const char* section, const char* key, const QString& defaultCaption,
                   const QString& defaultHint = QString());
QString NubraCaption(const char* section, const char* key, const QString& defaultCaption);

// A message box whose language text gives the message (caption) and the title
// (hint). Returns the button pressed.
QMessageBox::StandardButton ShowTextMessage(QWidget* parent, const char* section, const char* key,
                                            const QString& defaultMessage, const QString& defaultTitle,
                                            QMessageBox::Icon icon,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok);
// Why something failed, with the phrases of the lower layers in the current language.
QString ReasonWords(const std::string& reason);
// A message box with fixed texts.
QMessageBox::StandardButton ShowFixedMessage(QWidget* parent, const QString& message, const QString& title,
                                             QMessageBox::Icon icon,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Settings of the build that the library reads (section MainSetting).
inline constexpr const char* MakerMailAddressKey = Key::MakerMailAddress.name;
inline constexpr const char* DefaultMakerSiteAddress = Key::MakerSiteAddress.fallback;

// Opens an address with the desktop's handler. With PELINOR_NO_DESKTOP_SERVICES
// set (tests), nothing is opened; the address is only remembered.
bool OpenWithDesktop(const QString& address);
// The last address passed to OpenWithDesktop.
QString LastDesktopOpen();
