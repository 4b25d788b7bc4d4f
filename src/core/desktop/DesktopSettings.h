// Reading the desktop's own proxy and start-page settings (the options dialog's
// "use the browser's start page" and "get the browser's proxy" buttons).
#pragma once

#include <string>

struct ProxyAddress {
  std::string host;
  std::string port;  // "" when the value names none
  bool found = false;
};

// A proxy value as the environment and the desktops write it:
// "http://user:password@host:port/", "host:port", "host", "[::1]:3128".
// found is false for an empty value.
ProxyAddress ParseProxyValue(const std::string& value);

// $http_proxy (or $HTTP_PROXY), else $https_proxy (or $HTTPS_PROXY).
ProxyAddress EnvironmentProxy();

// The manual HTTP proxy of KDE's kioslaverc text (group [Proxy Settings],
// ProxyType=1, httpProxy as "http://host:port" or "http://host port").
ProxyAddress ParseKdeProxySettings(const std::string& kioslaverc);
// $XDG_CONFIG_HOME/kioslaverc (default ~/.config/kioslaverc).
ProxyAddress KdeProxy();

// A gsettings value as printed by "gsettings get": quotes removed, "uint32 "
// prefix removed.
std::string UnquoteGsettingsValue(const std::string& printed);

// The start page of the desktop: $WWW_HOME, else the home page of the default
// Firefox profile under home (~/.mozilla/firefox); the first page when several
// are set. "" when none is found.
std::string DesktopStartPage(const std::string& homeFolder);
