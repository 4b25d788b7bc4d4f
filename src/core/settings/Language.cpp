#include "core/settings/Language.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"
#include "core/xml/BrokenFile.h"
#include "core/xml/XmlFile.h"

namespace {
struct CachedFile {
  struct timespec mtime {};
  off_t size = 0;
  ino_t inode = 0;
  std::shared_ptr<pugi::xml_document> doc;
};
std::mutex g_langMutex;
std::map<std::string, CachedFile> g_langCache;

// The parsed file, or nullptr when it cannot be used. A file that is there but
// does not load is set aside (the user is told once); one that cannot be read
// is noted once. A missing file is no fault: the built-in texts serve (a new
// data folder has no language files).
std::shared_ptr<pugi::xml_document> LoadCached(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) NoteUnusableFile(path, "cannot be read");
    return nullptr;
  }
  std::lock_guard lock(g_langMutex);
  CachedFile& c = g_langCache[path];
  if (c.doc && c.size == st.st_size && c.inode == st.st_ino && c.mtime.tv_sec == st.st_mtim.tv_sec &&
      c.mtime.tv_nsec == st.st_mtim.tv_nsec)
    return c.doc;
  auto doc = std::make_shared<pugi::xml_document>();
  std::string encoding, error;
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) {
    NoteUnusableFile(path, "cannot be read");
    return nullptr;
  }
  if (!ParseXmlBytes(bytes, *doc, encoding, error)) {
    g_langCache.erase(path);
    SetBrokenFileAside(path, error);
    return nullptr;
  }
  c.doc = doc;
  c.size = st.st_size;
  c.inode = st.st_ino;
  c.mtime = st.st_mtim;
  return doc;
}
}  // namespace

void LookupText(const std::string& filePath, const std::string& section, const std::string& key, std::string& hint,
                std::string& caption) {
  const std::string fallback = LanguageFolder() + DefaultLanguageName;
  std::string path = FileExists(filePath) ? filePath : fallback;
  std::shared_ptr<pugi::xml_document> doc = LoadCached(path);
  // A broken chosen file gives way to the default one; without any usable file
  // the caller's texts stand.
  if (!doc && path != fallback) doc = LoadCached(fallback);
  if (!doc) return;
  pugi::xml_node sec = FirstChildByLocalName(doc->document_element(), section.c_str());
  if (!sec) return;
  pugi::xml_node k = FirstChildByLocalName(sec, key.c_str());
  if (!k) return;
  caption = NodeText(FirstChildByLocalName(k, "Caption"));
  hint = NodeText(FirstChildByLocalName(k, "Hint"));
}

std::string CurrentLanguageFile() {
  std::string path = Setting(Key::LanguagePath);
  if (path.empty() || !FileExists(path)) return LanguageFolder() + DefaultLanguageName;
  return path;
}

TextPair LookupTexts(const std::string& section, const std::string& key, const std::string& defaultCaption,
                     const std::string& defaultHint) {
  TextPair t{defaultCaption, defaultHint};
  LookupText(CurrentLanguageFile(), section, key, t.hint, t.caption);
  return t;
}

std::string Tr(const std::string& section, const std::string& key, const std::string& defaultCaption) {
  return LookupTexts(section, key, defaultCaption).caption;
}

std::string CaptionIn(const std::string& filePath, const std::string& section, const std::string& key,
                      const std::string& defaultCaption) {
  std::string caption = defaultCaption, hint;
  if (!filePath.empty()) LookupText(filePath, section, key, hint, caption);
  return caption;
}
