// Applies the proxy settings (UseProxy, ProxySvr, ProxyPort, ProxyUser,
// ProxyPsw) to the process's whole network layer, the embedded browser
// included (it takes the application proxy for connections opened afterwards).
#pragma once

#include <QNetworkProxy>

class QWidget;

enum class ProxyOutcome {
  Direct,      // UseProxy is not "Y"
  NeedServer,  // the server text has 4 characters or fewer
  BadPort,     // the port is not a number from 1 to 65535
  Proxy,       // proxy holds the proxy to use
};

struct ProxyDecision {
  ProxyOutcome outcome = ProxyOutcome::Direct;
  QNetworkProxy proxy{QNetworkProxy::NoProxy};
};

// What the settings ask for. An empty port means 8080; a leading "http://" or
// "https://" is removed from the server; user and password are set only when
// both are given.
ProxyDecision DecideProxy();

// Resets the process to direct access, then applies DecideProxy(), showing the
// "SetProxyFirst" or "SetProxyFail" message of section "PublicMessage" with
// parent as owner. An unreadable settings file leaves the process direct,
// silently. The password is never shown or logged.
void ApplyProxySettings(QWidget* parent);
