// Broken data files at start: each is set aside under a new name, its defaults
// take its place, and the user is told once which file and why.
#include "core/desktop/StartupFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelTree.h"
#include "core/extended/ExtendedFile.h"
#include "core/extended/ItemFile.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/xml/BrokenFile.h"
#include "core/xml/XmlFile.h"

namespace {
bool LoadsAsXml(const std::string& path) {
  pugi::xml_document doc;
  std::string encoding, error;
  return LoadXmlFile(path, doc, encoding, error);
}

const char* const BinName = "Keep";
const char* const WatchName = "Look";

void WriteExtendedWithBinAndWatch() {
  WriteAll(ExtendedFilePath(),
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Extended version=\"1.0\"><body>"
           "<outline text=\"剪报室\" ExtendedType=\"Stuff\" nodetype=\"ROOT\">"
           "<outline text=\"Keep\" extendedtype=\"Stuff\" path=\"Keep\"/></outline>"
           "<outline text=\"监视室\" ExtendedType=\"Watch\" nodetype=\"ROOT\">"
           "<outline text=\"Look\" extendedtype=\"Watch\" path=\"Look\" keywords=\"x\"/></outline>"
           "</body></Extended>\r\n");
}
}  // namespace

TEST(StartupFiles, EachBrokenFileIsSetAsideOnceAndItsDefaultsTakeItsPlace) {
  struct File {
    const char* what;
    std::string (*path)();
    bool xml;  // loads as XML afterwards (a language file is simply gone)
  } files[] = {
      {"settings", [] { return ConfigFilePath(); }, true},
      {"channel list", [] { return ChannelsFilePath(); }, true},
      {"extended file", [] { return ExtendedFilePath(); }, true},
      {"news bin", [] { return ExtendedFolder() + BinName + ".bin"; }, true},
      {"watch", [] { return ExtendedFolder() + WatchName + ".wah"; }, true},
      {"language file", [] { return LanguageFolder() + DefaultLanguageName; }, false},
  };
  const std::string contents[] = {
      "",                                                                       // empty (a power cut)
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<VuvEzeder_Torvane_soft",  // cut short
      "<?xml version=\"1.0\" encoding=\"no-such-code\"?><a/>",                  // unknown encoding
      "\xEF\xBB\xBF  \r\n",                                                     // only a byte-order mark
  };
  for (const File& f : files) {
    for (const std::string& broken : contents) {
      TempHome home;
      // Every file but the one under test is sound.
      WriteAll(ChannelsFilePath(), EmptyChannelList);
      WriteExtendedWithBinAndWatch();
      CreateItemFile(ExtendedFolder() + BinName + ".bin", "\t\t\t", BinName);
      CreateItemFile(ExtendedFolder() + WatchName + ".wah", "      ", WatchName);
      ReadSetting(MainSetting, "Left");
      TakeBrokenFileNotices();
      const std::string path = f.path();
      WriteAll(path, broken);

      ASSERT_NO_THROW(PrepareDataFiles()) << f.what;
      std::vector<BrokenFileNotice> notices = TakeBrokenFileNotices();
      ASSERT_EQ(notices.size(), 1u) << f.what << " / " << broken;
      EXPECT_EQ(notices[0].path, path);
      EXPECT_FALSE(notices[0].reason.empty());
      std::vector<std::string> kept = KeptCopies(path);
      ASSERT_EQ(kept.size(), 1u) << f.what;
      EXPECT_EQ(notices[0].keptAs, kept[0]);
      EXPECT_EQ(ReadAll(kept[0]), broken) << f.what;
      // The program goes on with the file's defaults.
      if (f.xml) {
        EXPECT_TRUE(LoadsAsXml(path)) << f.what;
      }
      EXPECT_EQ(ReadSetting(MainSetting, "ThreadCount"), "");
      Result<> stored = StoreSettingValue(MainSetting, "ThreadCount", "3");
      ASSERT_TRUE(stored.ok()) << f.what << ": " << stored.reason();
      EXPECT_EQ(ReadSetting(MainSetting, "ThreadCount"), "3");
      ChannelTree tree(ChannelsFilePath());
      EXPECT_TRUE(tree.LoadChannelTree()) << f.what;
      std::vector<ExtendedNode> nodes;
      std::string error;
      EXPECT_TRUE(LoadExtendedNodes(ExtendedFilePath(), nodes, error)) << f.what << ": " << error;
      EXPECT_EQ(Tr("ReadMain", "NoSuchKey", "fallback"), "fallback");

      // Told once: a second start and more reads find nothing new.
      PrepareDataFiles();
      ReadSetting(MainSetting, "Left");
      EXPECT_TRUE(TakeBrokenFileNotices().empty()) << f.what;
      EXPECT_EQ(KeptCopies(path).size(), 1u);
    }
  }
}

TEST(StartupFiles, ABrokenChosenLanguageGivesWayToTheDefaultOne) {
  TempHome home;
  TakeBrokenFileNotices();
  std::string chosen = LanguageFolder() + "Mine.lng";
  WriteAll(chosen, "<l><ReadMain><K><Caption>mine");
  WriteAll(LanguageFolder() + DefaultLanguageName, "<l><ReadMain><K><Caption>default</Caption></K></ReadMain></l>");
  Unwrap(StoreSettingValue(MainSetting, "LanguagePath", chosen));
  EXPECT_EQ(Tr("ReadMain", "K", "built in"), "default");
  std::vector<BrokenFileNotice> notices = TakeBrokenFileNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].path, chosen);
  // Without any usable file the caller's own texts stand.
  WriteAll(LanguageFolder() + DefaultLanguageName, "");
  EXPECT_EQ(Tr("ReadMain", "K", "built in"), "built in");
  EXPECT_EQ(TakeBrokenFileNotices().size(), 1u);
  // Its absence afterwards is no news.
  EXPECT_EQ(Tr("ReadMain", "K", "built in"), "built in");
  EXPECT_TRUE(TakeBrokenFileNotices().empty());
}

TEST(StartupFiles, UnreadableSettingsAreReadAsDefaultsAndNotedOnce) {
  TempHome home;
  TakeBrokenFileNotices();
  // A folder where the settings file should be: it cannot be read or moved
  // over, and it is not the program's to remove.
  MakeFolders(ConfigFilePath());
  EXPECT_EQ(ReadSetting(MainSetting, "Left"), "");
  EXPECT_EQ(ReadSetting(MainSetting, "Top"), "");
  Result<> stored = StoreSettingValue(MainSetting, "Left", "5");
  EXPECT_FALSE(stored.ok());
  EXPECT_EQ(stored.reason().rfind(ConfigFilePath() + ": ", 0), 0u) << stored.reason();
  std::vector<BrokenFileNotice> notices = TakeBrokenFileNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].keptAs, "");
  EXPECT_TRUE(FolderExists(ConfigFilePath()));
}

// A new user's data folder has only what an import wrote (the channel list);
// every download of the first update-all needs the feeds folder.
TEST(StartupFiles, AFreshDataFolderGetsItsFeedsFolder) {
  TempHome home;
  std::filesystem::remove_all(FeedsFolder());
  ASSERT_FALSE(FolderExists(FeedsFolder()));
  PrepareDataFiles();
  EXPECT_TRUE(FolderExists(FeedsFolder()));
  EXPECT_TRUE(WriteFileAtomic(FeedsFolder() + "x.xml", "<rss/>"));
}

// A no-icon marker stays while its channel is in the list, wherever it sits in
// the list; the markers of channels the list lost go at start, and nothing else
// in the icon folder does.
TEST(StartupFiles, NoIconMarkersOfChannelsNoLongerListedGo) {
  TempHome home;
  WriteAll(ChannelsFilePath(),
           "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<opml version=\"1.0\"><head/><body>"
           "<outline text=\"Top\" xmlUrl=\"http://127.0.0.1:1/t.xml\" lid=\"{TOP}\"/>"
           "<outline text=\"News\"><outline text=\"Deep\">"
           "<outline text=\"Inner\" xmlUrl=\"http://127.0.0.1:1/i.xml\" lid=\"{INNER}\"/>"
           "</outline></outline>"
           "<outline text=\"No lid yet\" xmlUrl=\"http://127.0.0.1:1/n.xml\"/>"
           "</body></opml>\r\n");
  const std::string icons = GetIconFolder();
  struct Case {
    std::string name;
    bool kept;
  } cases[] = {
      {"{TOP}.ico.none", true},     // a channel at the top
      {"{INNER}.ico.none", true},   // a channel two folders down
      {"{GONE}.ico.none", false},   // deleted inside a folder
      {"{OTHER}.ico.none", false},  // another stray one
      {".ico.none", true},          // no lid at all: not a marker
      {"{GONE}.ico", true},         // icons are not markers
      {"{GONE}.none", true},
  };
  for (const Case& c : cases) WriteAll(icons + c.name, "");
  PrepareDataFiles();
  for (const Case& c : cases) EXPECT_EQ(FileExists(icons + c.name), c.kept) << c.name;

  // A channel list that cannot be read removes no marker.
  WriteAll(icons + "{GONE}.ico.none", "");
  std::filesystem::remove(ChannelsFilePath());
  MakeFolders(ChannelsFilePath());
  PrepareDataFiles();
  EXPECT_TRUE(FileExists(icons + "{GONE}.ico.none"));
  EXPECT_TRUE(FileExists(icons + "{TOP}.ico.none"));
}
