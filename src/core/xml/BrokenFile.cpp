/*
 * Moves a file that does not parse as XML aside under a time-stamped name, optionally writes
 * default bytes in its place, and queues a notice about it. Notices gather under one mutex until
 * they are taken in a single swap; the listener carries no data and only signals that something
 * waits.
 */
#include "core/xml/BrokenFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <utility>

#include "core/base/FileIo.h"
#include "core/xml/XmlFile.h"

namespace {
std::mutex g_mutex;
std::vector<BrokenFileNotice> g_pending;
std::set<std::string> g_told;  // files the user has heard about
std::function<void()> g_listener;

std::string Stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link still counts as an occupied name.
  return ::lstat(path.c_str(), &st) == 0;
}

void Record(BrokenFileNotice notice) {
  std::function<void()> listener;
  {
    std::lock_guard lock(g_mutex);
    g_told.insert(notice.path);
    g_pending.push_back(std::move(notice));
    listener = g_listener;
  }
  // Called on a copy after the mutex is released, so the listener may take the notices at once
  // without deadlock.
  if (listener) listener();
}
}  // namespace

std::string BrokenFileName(const std::string& path, const std::string& stamp) { return path + ".broken-" + stamp; }

std::string SetBrokenFileAside(const std::string& path, const std::string& reason) {
  if (!Exists(path)) return {};
  std::string base = BrokenFileName(path, Stamp());
  std::string target = base;
  // If the stamped name is taken within the same second, "-2" is tried, then "-3", up to "-999".
  for (int n = 2; Exists(target) && n < 1000; ++n) target = base + "-" + std::to_string(n);
  if (Exists(target) || std::rename(path.c_str(), target.c_str()) != 0) target.clear();
  // A failed rename is recorded too, with an empty target: the file is still at its old path.
  Record({path, target, reason});
  return target;
}

void NoteUnusableFile(const std::string& path, const std::string& reason) {
  {
    std::lock_guard lock(g_mutex);
    if (g_told.count(path)) return;
  }
  Record({path, std::string(), reason});
}

std::vector<BrokenFileNotice> TakeBrokenFileNotices() {
  std::lock_guard lock(g_mutex);
  std::vector<BrokenFileNotice> out;
  out.swap(g_pending);
  return out;
}

void SetBrokenFileListener(std::function<void()> listener) {
  std::lock_guard lock(g_mutex);
  g_listener = std::move(listener);
}

bool RecoverBrokenXmlFile(const std::string& path, const std::string& defaultBytes) {
  std::string bytes;
  if (!FileExists(path) || !ReadFileBytes(path, bytes)) return false;
  pugi::xml_document doc;
  std::string encoding, error;
  if (ParseXmlBytes(bytes, doc, encoding, error)) return false;
  if (SetBrokenFileAside(path, error.empty() ? "not an XML file" : error).empty()) return false;
  // Reached only after the old file was moved, so the defaults do not overwrite its contents.
  if (!defaultBytes.empty()) WriteFileAtomic(path, defaultBytes);
  return true;
}
