#include "core/desktop/StartupFiles.h"

#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/extended/ExtendedFile.h"
#include "core/extended/ItemFile.h"
#include "core/net/ConditionalGet.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"
#include "core/xml/BrokenFile.h"
#include "core/xml/XmlFile.h"

const char* const EmptyChannelList =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<opml version=\"1.0\">\r\n"
    "\t<head>\r\n"
    "\t\t<title>Pelinor</title>\r\n"
    "\t</head>\r\n"
    "\t<body>\r\n"
    "\t</body>\r\n"
    "</opml>\r\n";

namespace {
// Bins and watches named in Extended.ext: a broken one is set aside and a new
// empty file of the same name takes its place.
void CheckItemFiles() {
  std::vector<ExtendedNode> nodes;
  std::string error;
  if (!LoadExtendedNodes(ExtendedFilePath(), nodes, error)) return;
  for (const ExtendedNode& top : nodes) {
    RecoverBrokenItemFile(top.record);
    for (const ExtendedNode& c : top.children) RecoverBrokenItemFile(c.record);
  }
}

// The icon folder's no-icon markers ("<lid>.ico.none") of channels the channel
// list no longer holds: a channel deleted inside a folder leaves its marker,
// and nothing else would ever remove it. The list is read only when there is a
// marker to check; when it cannot be read, every marker stays.
void RemoveStrayNoIconMarkers() {
  const std::string folder = GetIconFolder();
  if (folder.empty()) return;
  const std::string ending = NoIconMarkerFor(".ico");
  std::vector<std::pair<std::string, std::string>> markers;  // lid, path
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
      markers.emplace_back(name.substr(0, name.size() - ending.size()), entry.path().string());
  }
  if (markers.empty()) return;
  pugi::xml_document doc;
  std::string encoding, error;
  if (!LoadXmlFile(ChannelsFilePath(), doc, encoding, error)) return;
  std::set<std::string> held;
  std::vector<pugi::xml_node> stack{doc.document_element()};
  while (!stack.empty()) {
    pugi::xml_node node = stack.back();
    stack.pop_back();
    if (pugi::xml_attribute lid = node.attribute("lid")) held.insert(lid.value());
    for (pugi::xml_node child : node.children()) stack.push_back(child);
  }
  for (const auto& [lid, path] : markers)
    if (!held.count(lid)) RemoveFile(path);
}
}  // namespace

void PrepareDataFiles() {
  // A new user's data folder holds only what was written to it so far (an
  // import writes just the channel list): downloads need the feeds folder.
  MakeFolders(FeedsFolder());
  RemoveLeftoverFiles(DataFolder());
  RemoveLeftoverFiles(FeedsFolder(), ".xml_");
  RemoveLeftoverFiles(ExtendedFolder());
  RemoveLeftoverFiles(LanguageFolder());
  RemoveLeftoverFiles(GetIconFolder(), ".ico_");
  // Reading a setting sets a broken settings file aside.
  (void)Setting(Key::LanguagePath);
  RecoverBrokenXmlFile(ChannelsFilePath(), EmptyChannelList);
  RemoveStrayNoIconMarkers();
  RecoverBrokenXmlFile(ExtendedFilePath(), ExtendedTemplate);
  CheckItemFiles();
  // A lookup sets a broken language file aside.
  std::string caption, hint;
  LookupText(CurrentLanguageFile(), "Application", "Title", hint, caption);
}
