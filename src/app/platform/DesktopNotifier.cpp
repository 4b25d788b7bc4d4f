#include "app/platform/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "app/window/AlertForm.h"
#include "core/base/DesktopNotice.h"
#include "core/settings/ReasonText.h"

namespace {
const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";
bool busForTesting = false;

bool BusAllowed() { return busForTesting || !qEnvironmentVariableIsSet("PELINOR_NO_DESKTOP_SERVICES"); }

bool SendToService(const QString& text) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  if (!bus.interface()->isServiceRegistered(QString::fromLatin1(kService)).value()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                     QString::fromLatin1(kService), QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("pelinor"));
  call << QStringLiteral("Pelinor") << 0u << QStringLiteral("pelinor") << QStringLiteral("Pelinor") << text
       << QStringList() << hints << -1;
  // Sent without waiting: a slow service never holds up the window.
  return bus.send(call);
}
}  // namespace

bool TDesktopNotifier::Show(const QString& notice) {
  // A reader's notice carries the reason of the lower layers: in the user's language.
  const QString text = QString::fromStdString(ReasonText(notice.toStdString()));
  WriteNoticeFile(text.toStdString());
  if (BusAllowed() && SendToService(text)) return true;
  // One popup at a time, in the place the program chooses.
  TAlertForm::CloseAll();
  TAlertForm::ShowNotice(text);
  return false;
}

void TDesktopNotifier::AllowBusForTesting(bool allow) { busForTesting = allow; }
