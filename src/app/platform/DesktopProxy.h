// The desktop's proxy settings (GNOME, KDE, a PAC file, through Qt's system
// proxy configuration) for downloads that the options and the environment
// leave without a proxy.
#pragma once

#include <QNetworkProxy>
#include <string>

// A proxy as libcurl takes it: "http://[user:password@]host:port" or
// "socks5h://..."; "" for none (or a kind libcurl cannot use).
std::string CurlProxyText(const QNetworkProxy& proxy);

// The desktop's proxy for url ("" for a direct connection).
std::string DesktopProxyForUrl(const std::string& url);

// Makes downloads ask the desktop (SetDesktopProxyLookup).
void UseDesktopProxySettings();
