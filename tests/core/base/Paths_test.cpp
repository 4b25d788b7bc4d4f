#include "core/base/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"
#include "core/base/FileIo.h"

namespace fs = std::filesystem;

TEST(Paths, HomeFromEnvironmentAndFoldersEndInSlash) {
  TempHome home;
  EXPECT_EQ(AppFolder(), home.path());
  for (const std::string& f :
       {ViewStylesFolder(), StyleFolder(), LanguageFolder(), ExtendedFolder(), FeedsFolder(), DataFolder()}) {
    EXPECT_EQ(f.back(), '/') << f;
    EXPECT_EQ(f.rfind(home.path(), 0), 0u) << f;
  }
  EXPECT_EQ(FeedsFolder(), home.path() + "data/feeds/");
  EXPECT_EQ(ConfigFilePath(), home.path() + "data/config.xml");
}

TEST(Paths, PortableFolderThenUserFolderFilledFromInstalledData) {
  TempHome home;
  ::unsetenv("PELINOR_HOME");
  // A program folder that holds a writable data/ is a portable install.
  std::string portable = home.path() + "portable/";
  MakeFolders(portable + "data");
  InitAppFolder(portable);
  EXPECT_EQ(AppFolder(), portable);
  EXPECT_EQ(ProgramFolder(), portable);

  // An installed program (bin/ beside share/pelinor/data) uses the user's data
  // folder, filled from the installed copy without overwriting what is there.
  std::string prefix = home.path() + "usr/";
  MakeFolders(prefix + "bin");
  MakeFolders(prefix + "share/pelinor/data/Language");
  WriteAll(prefix + "share/pelinor/data/channels.opml", "<opml/>");
  WriteAll(prefix + "share/pelinor/data/Language/x.lng", "<x/>");
  std::string user = home.path() + "share/pelinor/";
  MakeFolders(user + "data");
  WriteAll(user + "data/channels.opml", "mine");
  InitAppFolder(prefix + "bin");
  EXPECT_EQ(AppFolder(), user);
  EXPECT_EQ(ReadAll(user + "data/channels.opml"), "mine");
  EXPECT_EQ(ReadAll(user + "data/Language/x.lng"), "<x/>");
}

TEST(Paths, TempAndIconFoldersAreCreated) {
  TempHome home;
  std::string tmp = home.path() + "tmp/";
  EXPECT_EQ(GetTempFolder(), tmp + "Torvane_RSS/");
  EXPECT_EQ(GetIconFolder(), tmp + "Torvane_RSS/Icon/");
  EXPECT_TRUE(FolderExists(tmp + "Torvane_RSS/Icon/"));
}

TEST(Paths, TempFolderFallsBackWhenItCannotBeCreated) {
  TempHome home;
  // A file where the private folder should be: it cannot be created, even as root.
  std::string tmp = home.path() + "tmp/";
  WriteAll(tmp + "Torvane_RSS", "x");
  EXPECT_EQ(GetTempFolder(), tmp);
  EXPECT_EQ(GetIconFolder(), tmp);  // its parent fails too, so the icon folder is the temp folder's answer
}

TEST(Paths, IconFolderFallsBackToTempFolder) {
  TempHome home;
  std::string tmp = home.path() + "tmp/";
  MakeFolders(tmp + "Torvane_RSS");
  WriteAll(tmp + "Torvane_RSS/Icon", "x");
  EXPECT_EQ(GetIconFolder(), tmp + "Torvane_RSS/");
}

TEST(Paths, RecordInstallPathWritesBothKeys) {
  TempHome home;
  RecordInstallPath();
  EXPECT_EQ(ReadIniValue(ProgramKeyFile(), "InstallPath"), home.path());
  EXPECT_EQ(ReadInstallPath(), home.path());
  // The value follows the program when it moves.
  SetAppFolder(home.path() + "moved");
  RecordInstallPath();
  EXPECT_EQ(ReadInstallPath(), home.path() + "moved/");
}

TEST(Paths, IniValuesKeepOtherKeysAndSpecialCharacters) {
  TempHome home;
  std::string f = home.path() + "config/x.conf";
  ASSERT_TRUE(WriteIniValue(f, "A", "one"));
  ASSERT_TRUE(WriteIniValue(f, "B", "/path with \"quotes\"; and \\ back/"));
  ASSERT_TRUE(WriteIniValue(f, "A", "two"));
  EXPECT_EQ(ReadIniValue(f, "A"), "two");
  EXPECT_EQ(ReadIniValue(f, "B"), "/path with \"quotes\"; and \\ back/");
  EXPECT_EQ(ReadIniValue(f, "C"), "");
}
