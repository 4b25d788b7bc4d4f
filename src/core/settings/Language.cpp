#include "core/settings/Language.h"

#include <sys/stat.h>

#include <map>
#include <memory>
#include <mutex>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/settings/Settings.h"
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

std::shared_ptr<pugi::xml_document> LoadCached(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw XmlFileError(path, "cannot be read");
  std::lock_guard lock(g_langMutex);
  CachedFile& c = g_langCache[path];
  if (c.doc && c.size == st.st_size && c.inode == st.st_ino && c.mtime.tv_sec == st.st_mtim.tv_sec &&
      c.mtime.tv_nsec == st.st_mtim.tv_nsec)
    return c.doc;
  auto doc = std::make_shared<pugi::xml_document>();
  std::string encoding;
  LoadXmlFileOrThrow(path, *doc, encoding);
  c.doc = doc;
  c.size = st.st_size;
  c.inode = st.st_ino;
  c.mtime = st.st_mtim;
  return doc;
}
}  // namespace

void LookupText(const std::string& filePath, const std::string& section, const std::string& key, std::string& hint,
                std::string& caption) {
  std::string path = FileExists(filePath) ? filePath : LanguageFolder() + DefaultLanguageName;
  std::shared_ptr<pugi::xml_document> doc = LoadCached(path);
  pugi::xml_node sec = FirstChildByLocalName(doc->document_element(), section.c_str());
  if (!sec) return;
  pugi::xml_node k = FirstChildByLocalName(sec, key.c_str());
  if (!k) return;
  caption = NodeText(FirstChildByLocalName(k, "Caption"));
  hint = NodeText(FirstChildByLocalName(k, "Hint"));
}

std::string CurrentLanguageFile() {
  std::string path = ReadSetting(MainSetting, "LanguagePath");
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
