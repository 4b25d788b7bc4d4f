/*
 * Checks how stored proxy settings become a decision and then the application-wide QNetworkProxy.
 * Each test writes its settings with Proxy(), then calls DecideProxy() for the bare decision or
 * ApplyProxySettings() for its effect. One test compares decisions from a table, the next reads
 * the message boxes gathered by the ModalDriver, and the last sends a real request through
 * FakeProxy on the loopback address. The application proxy is shared by the whole process, so
 * init() clears it before each run.
 */
#include "ProxySetup.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "ModalDriver.h"
#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/Paths.h"
#include "core/settings/Settings.h"

namespace {
// Writes all five settings on each call, so a login stored by an earlier call is overwritten with
// empty text when user and psw are left out.
void Proxy(const char* use, const char* server, const char* port, const char* user = "", const char* psw = "") {
  Unwrap(StoreSettingValue(MainSetting, "UseProxy", use));
  Unwrap(StoreSettingValue(MainSetting, "ProxySvr", server));
  Unwrap(StoreSettingValue(MainSetting, "ProxyPort", port));
  Unwrap(StoreSettingValue(MainSetting, "ProxyUser", user));
  Unwrap(StoreSettingValue(MainSetting, "ProxyPsw", psw));
}

// A loopback HTTP proxy that asks for a login once, then answers every request.
class FakeProxy : public QTcpServer {
 public:
  // Both lists get one entry per request, in order of arrival; a request without a login adds an
  // empty string to authorizations, so equal indexes belong together.
  QStringList requestLines;
  QStringList authorizations;
  FakeProxy() {
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = nextPendingConnection()) {
        // The socket is also the context object, so the connection to this lambda ends with the
        // socket.
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
          // A request head may arrive in pieces. Bytes gather per socket until the blank line is
          // there, and what follows it stays in the buffer.
          buffer_[s] += s->readAll();
          QByteArray& b = buffer_[s];
          int end = b.indexOf("\r\n\r\n");
          if (end < 0) return;
          QByteArray head = b.left(end);
          b.remove(0, end + 4);
          QList<QByteArray> lines = head.split('\n');
          requestLines << QString::fromLatin1(lines.first()).trimmed();
          QByteArray auth;
          // The header name is matched without regard to case; 20 is the length of
          // "proxy-authorization:", so mid(20) leaves the value, such as "Basic ...".
          for (const QByteArray& l : lines)
            if (l.toLower().startsWith("proxy-authorization:")) auth = l.mid(20).trimmed();
          authorizations << QString::fromLatin1(auth);
          // The empty 407 answer carries a Content-Length of 0, so the client knows it is complete
          // and can repeat the request with its login.
          if (auth.isEmpty())
            s->write(
                "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"test\"\r\n"
                "Content-Length: 0\r\n\r\n");
          else
            s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok");
        });
      }
    });
  }

 private:
  QHash<QTcpSocket*, QByteArray> buffer_;
};
}  // namespace

class ProxySetupTest : public QObject {
  Q_OBJECT
 private slots:
  // QtTest runs this before each test function and each data row, so a proxy set by one test
  // cannot leak into the next.
  void init() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }

  // The columns up to psw are the stored settings, the others the expected decision. In rows whose
  // outcome is not Proxy, the host, port and login values are fillers that decisions() does not
  // compare.
  void decisions_data() {
    QTest::addColumn<QString>("use");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("psw");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("proxyPort");
    QTest::addColumn<bool>("login");
    QTest::newRow("off") << "N"
                         << "proxy.example.org"
                         << "8080"
                         << ""
                         << "" << int(ProxyOutcome::Direct) << "" << 0 << false;
    // The switch is case-sensitive: "y" counts as off, just like "N".
    QTest::newRow("lower-case y") << "y"
                                  << "proxy.example.org"
                                  << "8080"
                                  << ""
                                  << "" << int(ProxyOutcome::Direct) << "" << 0 << false;
    QTest::newRow("short server") << "Y"
                                  << "abc"
                                  << "8080"
                                  << ""
                                  << "" << int(ProxyOutcome::NeedServer) << "" << 0 << false;
    // Together with the three-character row this pins the lower limit: a server text of four
    // characters is still too short.
    QTest::newRow("four characters") << "Y"
                                     << "a.bc"
                                     << "8080"
                                     << ""
                                     << "" << int(ProxyOutcome::NeedServer) << "" << 0 << false;
    // The scheme is cut off the host name, and a user with a password gives a login.
    QTest::newRow("http scheme") << "Y"
                                 << "http://proxy.example.org"
                                 << "3128"
                                 << "u"
                                 << "p" << int(ProxyOutcome::Proxy) << "proxy.example.org" << 3128 << true;
    // An empty port is no error but falls back to 8080.
    QTest::newRow("https scheme, no port") << "Y"
                                           << "https://proxy2.example"
                                           << ""
                                           << ""
                                           << "" << int(ProxyOutcome::Proxy) << "proxy2.example" << 8080 << false;
    // A user without a password counts as no login, so both the user and the password of the proxy
    // must be empty.
    QTest::newRow("user without password") << "Y"
                                           << "10.1.2.3"
                                           << "8000"
                                           << "u"
                                           << "" << int(ProxyOutcome::Proxy) << "10.1.2.3" << 8000 << false;
    // 99999 is above 65535, the highest TCP port.
    QTest::newRow("bad port") << "Y"
                              << "proxy.example.org"
                              << "99999"
                              << ""
                              << "" << int(ProxyOutcome::BadPort) << "" << 0 << false;
    // The whole text must be a number; "80a" is not cut down to 80.
    QTest::newRow("port not a number") << "Y"
                                       << "proxy.example.org"
                                       << "80a"
                                       << ""
                                       << "" << int(ProxyOutcome::BadPort) << "" << 0 << false;
  }
  void decisions() {
    QFETCH(QString, use);
    QFETCH(QString, server);
    QFETCH(QString, port);
    QFETCH(QString, user);
    QFETCH(QString, psw);
    QFETCH(int, outcome);
    QFETCH(QString, host);
    QFETCH(int, proxyPort);
    QFETCH(bool, login);
    TempHome home;
    Proxy(use.toUtf8(), server.toUtf8(), port.toUtf8(), user.toUtf8(), psw.toUtf8());
    ProxyDecision d = DecideProxy();
    QCOMPARE(int(d.outcome), outcome);
    // The remaining columns describe a proxy, which exists for this outcome alone.
    if (d.outcome != ProxyOutcome::Proxy) return;
    QCOMPARE(d.proxy.hostName(), host);
    QCOMPARE(int(d.proxy.port()), proxyPort);
    QCOMPARE(!d.proxy.user().isEmpty(), login);
    QCOMPARE(!d.proxy.password().isEmpty(), login);
  }

  void messagesAndDirectAccess() {
    TempHome home;
    ModalDriver driver;
    // Starts from a proxy that is set, so the NoProxy check below proves that ApplyProxySettings()
    // took it away and did not just leave the default.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "old.example", 1));
    Proxy("Y", "abc", "8080");
    ApplyProxySettings(nullptr);
    QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    // Port "0" is refused with the second message, the one about the failed setup.
    Proxy("Y", "proxy.example.org", "0");
    ApplyProxySettings(nullptr);
    // Switching the proxy off shows no message, which is why two messages are expected after three
    // calls.
    Proxy("N", "proxy.example.org", "8080");
    ApplyProxySettings(nullptr);
    QCOMPARE(driver.messages.size(), 2);
    QCOMPARE(driver.messages[0].text, QString::fromUtf8("请先设置代理服务器的地址！"));
    QCOMPARE(driver.messages[0].title, QString::fromUtf8("错误"));
    QCOMPARE(driver.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(driver.messages[1].text, QString::fromUtf8("设置代理服务器的失败！"));
    QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    // From here the texts come from the English language file, so the same missing-server case
    // must now give the English message.
    Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + "English.lng"));
    Proxy("Y", "ab", "1");
    ApplyProxySettings(nullptr);
    QCOMPARE(driver.messages.last().text, QString("Please enter the proxy server's address first!"));
  }

  void requestsGoThroughTheProxyWithItsLogin() {
    TempHome home;
    FakeProxy proxy;
    // No port is given, so the system picks a free one; serverPort() is valid only after listen().
    QVERIFY(proxy.listen(QHostAddress::LocalHost));
    Proxy("Y", "127.0.0.1", QByteArray::number(proxy.serverPort()), "me", "s3cret");
    ApplyProxySettings(nullptr);
    QNetworkAccessManager manager;
    // Names under .invalid never resolve, so an answer can come only by way of the proxy.
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl("http://feeds.example.invalid/rss.xml")));
    // The reply finishes from the event loop, which first runs in wait(), so a spy made after
    // get() misses nothing.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), QByteArray("ok"));
    // The login may be sent only after a 407 answer, so there can be more than one request; the
    // checks look at the last.
    QVERIFY(proxy.requestLines.size() >= 1);
    // A plain HTTP request to a proxy names the full address, not just the path.
    QCOMPARE(proxy.requestLines.last(), QString("GET http://feeds.example.invalid/rss.xml HTTP/1.1"));
    QCOMPARE(proxy.authorizations.last(), QString("Basic " + QByteArray("me:s3cret").toBase64()));
    reply->deleteLater();
  }
};

QTEST_MAIN(ProxySetupTest)
#include "ProxySetup_test.moc"
