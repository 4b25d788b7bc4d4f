/*
 * Turns the stored proxy settings into the proxy Qt uses for the whole process. DecideProxy only
 * reads settings and returns an outcome, while ApplyProxySettings installs the proxy or shows a
 * message. Neither sees the dialog's fields, so new values must be stored before the call.
 */
#include "ProxySetup.h"

#include "NubraText.h"
#include "core/settings/SettingsKeys.h"

namespace {
QString Text(const SettingKey& key) { return QString::fromStdString(Setting(key)); }
}  // namespace

ProxyDecision DecideProxy() {
  ProxyDecision d;
  if (!SettingIsYes(Key::UseProxy)) return d;
  QString server = Text(Key::ProxySvr);
  QString portText = Text(Key::ProxyPort);
  QString user = Text(Key::ProxyUser);
  QString password = Text(Key::ProxyPsw);
  // The length is taken from the raw text, before a scheme is removed.
  if (server.size() <= 4) {
    d.outcome = ProxyOutcome::NeedServer;
    return d;
  }
  if (server.startsWith("http://", Qt::CaseInsensitive))
    server.remove(0, 7);
  else if (server.startsWith("https://", Qt::CaseInsensitive))
    server.remove(0, 8);
  if (portText.isEmpty()) portText = "8080";
  bool ok = false;
  uint port = portText.trimmed().toUInt(&ok);
  // toUInt already rejects "-1" and "80a". The upper limit keeps the quint16 cast exact, as 65536
  // would wrap to 0.
  if (!ok || port == 0 || port > 65535) {
    d.outcome = ProxyOutcome::BadPort;
    return d;
  }
  d.outcome = ProxyOutcome::Proxy;
  d.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, server.trimmed(), static_cast<quint16>(port));
  if (!user.isEmpty() && !password.isEmpty()) {
    d.proxy.setUser(user);
    d.proxy.setPassword(password);
  }
  return d;
}

void ApplyProxySettings(QWidget* parent) {
  // Done first, so the early returns below cannot leave an earlier proxy in force.
  QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
  ProxyDecision d = DecideProxy();
  switch (d.outcome) {
    case ProxyOutcome::Direct:
      return;
    case ProxyOutcome::NeedServer:
      ShowTextMessage(parent, "PublicMessage", "SetProxyFirst", QString::fromUtf8("请先设置代理服务器的地址！"),
                      QString::fromUtf8("错误"), QMessageBox::Critical);
      return;
    case ProxyOutcome::BadPort:
      ShowTextMessage(parent, "PublicMessage", "SetProxyFail", QString::fromUtf8("设置代理服务器的失败！"),
                      QString::fromUtf8("错误"), QMessageBox::Critical);
      return;
    case ProxyOutcome::Proxy:
      QNetworkProxy::setApplicationProxy(d.proxy);
      return;
  }
}
