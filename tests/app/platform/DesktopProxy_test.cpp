// The desktop's proxy settings as downloads take them: Qt's system proxy
// configuration turned into libcurl's proxy text, and asked by the download
// code once the program has set the lookup.
#include "app/platform/DesktopProxy.h"

#include <QTest>

#include "AppTestSupport.h"
#include "core/net/InetGetFileThread.h"

using namespace apptest;

class DesktopProxyTest : public QObject {
  Q_OBJECT
 private slots:
  void proxiesBecomeLibcurlText() {
    struct Case {
      QNetworkProxy proxy;
      std::string text;
    };
    const QList<Case> cases = {
        {QNetworkProxy(QNetworkProxy::HttpProxy, "proxy.example", 3128), "http://proxy.example:3128"},
        {QNetworkProxy(QNetworkProxy::HttpProxy, "proxy.example", 0), "http://proxy.example:8080"},
        {QNetworkProxy(QNetworkProxy::HttpCachingProxy, "10.0.0.1", 80), "http://10.0.0.1:80"},
        {QNetworkProxy(QNetworkProxy::Socks5Proxy, "socks.example", 9050), "socks5h://socks.example:9050"},
        // libcurl splits the login at its first colon: one in the password may stay.
        {QNetworkProxy(QNetworkProxy::HttpProxy, "p.example", 8000, "us er", "p@ss:w/rd"),
         "http://us%20er:p%40ss:w%2Frd@p.example:8000"},
        {QNetworkProxy(QNetworkProxy::NoProxy), ""},
        {QNetworkProxy(QNetworkProxy::FtpCachingProxy, "ftp.example", 21), ""},
        {QNetworkProxy(QNetworkProxy::HttpProxy, "", 3128), ""},
    };
    for (const Case& c : cases)
      QCOMPARE(QString::fromStdString(CurlProxyText(c.proxy)), QString::fromStdString(c.text));
  }

  // With the lookup set, a download's proxy comes from the desktop's
  // configuration, here given by the variables the desktop's library reads
  // when no desktop session names a proxy; no_proxy is honoured.
  void downloadsAskTheDesktop() {
    qputenv("http_proxy", "http://127.0.0.1:39999");
    qputenv("no_proxy", "skip.example");
    const std::string url = "http://feeds.example/rss.xml";
    QCOMPARE(DesktopProxyForUrl(url), std::string("http://127.0.0.1:39999"));
    QCOMPARE(DesktopProxyForUrl("http://skip.example/rss.xml"), std::string());
    UseDesktopProxySettings();
    // The environment's proxy is libcurl's own: the desktop is not asked then.
    QCOMPARE(DesktopProxyFor(url), std::string());
    qputenv("http_proxy", "");
    SetDesktopProxyLookup([](const std::string&) { return std::string("http://10.1.2.3:8080"); });
    QCOMPARE(DesktopProxyFor(url), std::string("http://10.1.2.3:8080"));
    SetDesktopProxyLookup({});
    QCOMPARE(DesktopProxyFor(url), std::string());
    qunsetenv("no_proxy");
  }
};

PELINOR_APP_TEST_MAIN(DesktopProxyTest)
#include "DesktopProxy_test.moc"
