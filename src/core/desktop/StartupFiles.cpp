#include "core/desktop/StartupFiles.h"

#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/extended/ExtendedFile.h"
#include "core/extended/ItemFile.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"
#include "core/xml/BrokenFile.h"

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
  RecoverBrokenXmlFile(ExtendedFilePath(), ExtendedTemplate);
  CheckItemFiles();
  // A lookup sets a broken language file aside.
  std::string caption, hint;
  LookupText(CurrentLanguageFile(), "Application", "Title", hint, caption);
}
