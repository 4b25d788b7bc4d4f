#include "core/desktop/DesktopSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "core/base/FileIo.h"

TEST(DesktopSettings, ProxyValueShapes) {
  struct Case {
    const char* in;
    const char* host;
    const char* port;
    bool found;
  } cases[] = {
      {"http://proxy.example.com:3128/", "proxy.example.com", "3128", true},
      {"http://user:secret@10.0.0.1:8080", "10.0.0.1", "8080", true},
      {"socks5://h:1080", "h", "1080", true},
      {"proxy.local:8000", "proxy.local", "8000", true},
      {"proxy.local", "proxy.local", "", true},
      {"http://[::1]:3128/", "[::1]", "3128", true},
      {"  ", "", "", false},
      {"", "", "", false},
  };
  for (const Case& c : cases) {
    ProxyAddress p = ParseProxyValue(c.in);
    EXPECT_EQ(p.host, c.host) << c.in;
    EXPECT_EQ(p.port, c.port) << c.in;
    EXPECT_EQ(p.found, c.found) << c.in;
  }
}

TEST(DesktopSettings, EnvironmentProxyPrefersHttp) {
  ::setenv("https_proxy", "http://secure:443", 1);
  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");
  EXPECT_EQ(EnvironmentProxy().host, "secure");
  ::setenv("http_proxy", "http://plain:3128", 1);
  EXPECT_EQ(EnvironmentProxy().host, "plain");
  ::unsetenv("http_proxy");
  ::unsetenv("https_proxy");
  ::unsetenv("HTTPS_PROXY");
  EXPECT_FALSE(EnvironmentProxy().found);
}

TEST(DesktopSettings, KdeProxySettings) {
  EXPECT_EQ(ParseKdeProxySettings("[Proxy Settings]\nProxyType=1\nhttpProxy=http://kde.example 8081\n").port, "8081");
  ProxyAddress p = ParseKdeProxySettings("[Other]\nhttpProxy=x\n[Proxy Settings]\nhttpProxy=http://k:9\nProxyType=1\n");
  EXPECT_EQ(p.host, "k");
  EXPECT_EQ(p.port, "9");
  EXPECT_FALSE(ParseKdeProxySettings("[Proxy Settings]\nProxyType=0\nhttpProxy=http://k:9\n").found);
  EXPECT_EQ(UnquoteGsettingsValue("'proxy.gnome'\n"), "proxy.gnome");
  EXPECT_EQ(UnquoteGsettingsValue("8080\n"), "8080");
  EXPECT_EQ(UnquoteGsettingsValue("uint32 3128"), "3128");
}

TEST(DesktopSettings, StartPageFromEnvironmentOrFirefoxProfile) {
  TempHome home;
  ::unsetenv("WWW_HOME");
  EXPECT_EQ(DesktopStartPage(home.path()), "");
  std::string ff = home.path() + ".mozilla/firefox/";
  MakeFolders(ff + "abc.default-release");
  MakeFolders(ff + "old.default");
  WriteAll(ff + "profiles.ini",
           "[Profile1]\nName=default\nIsRelative=1\nPath=old.default\nDefault=1\n\n"
           "[Profile0]\nName=default-release\nIsRelative=1\nPath=abc.default-release\n\n"
           "[General]\nStartWithLastProfile=1\n");
  WriteAll(ff + "old.default/prefs.js", "user_pref(\"browser.startup.homepage\", \"https://old.example/\");\n");
  WriteAll(ff + "abc.default-release/prefs.js",
           "user_pref(\"a\", 1);\nuser_pref(\"browser.startup.homepage\", \"https://one.example/|https://two/\");\n");
  EXPECT_EQ(DesktopStartPage(home.path()), "https://old.example/");
  WriteAll(ff + "profiles.ini",
           "[Install4F96D1932A9F858E]\nDefault=abc.default-release\nLocked=1\n\n"
           "[Profile1]\nName=default\nIsRelative=1\nPath=old.default\nDefault=1\n");
  EXPECT_EQ(DesktopStartPage(home.path()), "https://one.example/");
  ::setenv("WWW_HOME", "https://www-home.example/", 1);
  EXPECT_EQ(DesktopStartPage(home.path()), "https://www-home.example/");
  ::unsetenv("WWW_HOME");
}
