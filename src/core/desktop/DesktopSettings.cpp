#include "core/desktop/DesktopSettings.h"

#include <cstdlib>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/base/Utils.h"

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Calls fn(group, key, value) for each "key=value" line of an INI text.
template <typename Fn>
void ForEachIniValue(const std::string& text, Fn fn) {
  std::string group;
  for (const std::string& raw : SplitLines(text)) {
    std::string line = TrimSpace(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      group = line.substr(1, line.size() - 2);
      continue;
    }
    size_t eq = line.find('=');
    if (eq != std::string::npos) fn(group, TrimSpace(line.substr(0, eq)), TrimSpace(line.substr(eq + 1)));
  }
}
}  // namespace

ProxyAddress ParseProxyValue(const std::string& value) {
  ProxyAddress out;
  std::string v = TrimSpace(value);
  if (v.empty()) return out;
  if (size_t scheme = v.find("://"); scheme != std::string::npos) v = v.substr(scheme + 3);
  if (size_t slash = v.find('/'); slash != std::string::npos) v = v.substr(0, slash);
  if (size_t at = v.rfind('@'); at != std::string::npos) v = v.substr(at + 1);
  if (v.empty()) return out;
  out.found = true;
  if (v.front() == '[') {
    size_t close = v.find(']');
    if (close == std::string::npos) {
      out.host = v;
      return out;
    }
    out.host = v.substr(0, close + 1);
    if (close + 1 < v.size() && v[close + 1] == ':') out.port = v.substr(close + 2);
    return out;
  }
  size_t colon = v.find(':');
  if (colon != std::string::npos && v.find(':', colon + 1) == std::string::npos) {
    out.host = v.substr(0, colon);
    out.port = v.substr(colon + 1);
  } else {
    out.host = v;
  }
  return out;
}

ProxyAddress EnvironmentProxy() {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"}) {
    ProxyAddress p = ParseProxyValue(Env(name));
    if (p.found) return p;
  }
  return {};
}

ProxyAddress ParseKdeProxySettings(const std::string& kioslaverc) {
  std::string type, http;
  ForEachIniValue(kioslaverc, [&](const std::string& group, const std::string& key, const std::string& value) {
    if (group != "Proxy Settings") return;
    if (key == "ProxyType") type = value;
    if (key == "httpProxy") http = value;
  });
  if (type != "1") return {};
  // KDE writes "http://host port" as well as "http://host:port".
  if (size_t space = http.find(' '); space != std::string::npos) {
    ProxyAddress p = ParseProxyValue(http.substr(0, space));
    if (p.found) p.port = TrimSpace(http.substr(space + 1));
    return p;
  }
  return ParseProxyValue(http);
}

ProxyAddress KdeProxy() {
  std::string text;
  if (!ReadFileBytes(UserConfigHome() + "kioslaverc", text)) return {};
  return ParseKdeProxySettings(text);
}

std::string UnquoteGsettingsValue(const std::string& printed) {
  std::string v = TrimSpace(printed);
  if (v.rfind("uint32 ", 0) == 0) v = v.substr(7);
  if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

std::string DesktopStartPage(const std::string& homeFolder) {
  std::string www = TrimSpace(Env("WWW_HOME"));
  if (!www.empty()) return www;
  std::string firefox = WithSlash(homeFolder) + ".mozilla/firefox/";
  std::string profiles;
  if (!ReadFileBytes(firefox + "profiles.ini", profiles)) return {};
  // The profile an install section names as default wins; else the one marked Default=1.
  std::string installDefault, markedDefault, currentPath;
  bool relative = true;
  bool currentDefault = false;
  auto finishProfile = [&]() {
    if (currentDefault && markedDefault.empty() && !currentPath.empty())
      markedDefault = relative ? firefox + currentPath : currentPath;
    currentPath.clear();
    currentDefault = false;
    relative = true;
  };
  std::string lastGroup;
  ForEachIniValue(profiles, [&](const std::string& group, const std::string& key, const std::string& value) {
    if (group != lastGroup) {
      finishProfile();
      lastGroup = group;
    }
    if (group.rfind("Install", 0) == 0 && key == "Default" && installDefault.empty()) installDefault = firefox + value;
    if (group.rfind("Profile", 0) == 0) {
      if (key == "Path") currentPath = value;
      if (key == "IsRelative") relative = value != "0";
      if (key == "Default" && value == "1") currentDefault = true;
    }
  });
  finishProfile();
  std::string folder = !installDefault.empty() ? installDefault : markedDefault;
  if (folder.empty()) return {};
  std::string prefs;
  if (!ReadFileBytes(WithSlash(folder) + "prefs.js", prefs)) return {};
  const std::string key = "\"browser.startup.homepage\"";
  size_t k = prefs.find(key);
  if (k == std::string::npos) return {};
  size_t open = prefs.find('"', k + key.size());
  if (open == std::string::npos) return {};
  size_t close = prefs.find('"', open + 1);
  if (close == std::string::npos) return {};
  std::string page = prefs.substr(open + 1, close - open - 1);
  if (size_t bar = page.find('|'); bar != std::string::npos) page = page.substr(0, bar);
  return page;
}
