/*
 * Turns the proxy that Qt reports from the system settings into the text form libcurl takes.
 * UseDesktopProxySettings registers DesktopProxyForUrl as the lookup, which asks Qt for the
 * proxies of one URL and passes them in turn to CurlProxyText.
 */
#include "app/platform/DesktopProxy.h"

#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QUrl>

#include "core/net/InetGetFileThread.h"

std::string CurlProxyText(const QNetworkProxy& proxy) {
  QUrl url;
  switch (proxy.type()) {
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::HttpCachingProxy:
      url.setScheme("http");
      break;
    case QNetworkProxy::Socks5Proxy:
      // The proxy resolves the names, as a browser behind it would.
      url.setScheme("socks5h");
      break;
    default:
      return {};
  }
  if (proxy.hostName().isEmpty()) return {};
  url.setHost(proxy.hostName());
  // Port 0 means none was given: SOCKS5 then gets 1080 and the HTTP kinds 8080, so the text names
  // a port in either case.
  url.setPort(proxy.port() ? proxy.port() : (proxy.type() == QNetworkProxy::Socks5Proxy ? 1080 : 8080));
  if (!proxy.user().isEmpty()) {
    url.setUserName(proxy.user());
    url.setPassword(proxy.password());
  }
  return url.toString(QUrl::FullyEncoded).toStdString();
}

std::string DesktopProxyForUrl(const std::string& url) {
  const QNetworkProxyQuery query(QUrl(QString::fromStdString(url)));
  // The first usable answer; a direct one ends the search.
  for (const QNetworkProxy& proxy : QNetworkProxyFactory::systemProxyForQuery(query)) {
    if (proxy.type() == QNetworkProxy::NoProxy) return {};
    std::string text = CurlProxyText(proxy);
    if (!text.empty()) return text;
  }
  return {};
}

void UseDesktopProxySettings() { SetDesktopProxyLookup(DesktopProxyForUrl); }
