#include "core/base/Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "TestSupport.h"
#include "core/base/FileIo.h"

namespace fs = std::filesystem;

TEST(Paths, HomeFromEnvironmentAndFoldersEndInSlash) {
  TempHome home;
  EXPECT_EQ(AppFolder(), home.path());
  for (const std::string& f :
       {ViewStylesFolder(), StyleFolder(), LanguageFolder(), ExtendedFolder(), FeedsFolder(), DataFolder()}) {
    EXPECT_EQ(f.back(), '/') << f;
    // rfind with position 0 can only match at the start, so this is a prefix test.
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

  // An upgrade: shipped files the user left alone arrive, changed ones stay.
  WriteAll(prefix + "share/pelinor/data/Language/y.lng", "<y/>");
  WriteAll(user + "data/Language/y.lng", "<y mine='1'/>");  // the user's own, never noted
  WriteAll(prefix + "share/pelinor/data/Language/x.lng", "<x version='2'/>");
  WriteAll(prefix + "share/pelinor/data/channels.opml", "<opml version='2'/>");
  InitAppFolder(prefix + "bin");
  EXPECT_EQ(ReadAll(user + "data/Language/x.lng"), "<x version='2'/>");
  EXPECT_EQ(ReadAll(user + "data/Language/y.lng"), "<y mine='1'/>");
  EXPECT_EQ(ReadAll(user + "data/channels.opml"), "mine");
  // Once the user edits a file that arrived, later upgrades leave it.
  WriteAll(user + "data/Language/x.lng", "<x edited='1'/>");
  WriteAll(prefix + "share/pelinor/data/Language/x.lng", "<x version='3'/>");
  InitAppFolder(prefix + "bin");
  EXPECT_EQ(ReadAll(user + "data/Language/x.lng"), "<x edited='1'/>");
  // A copy deleted by the user comes back.
  RemoveFile(user + "data/Language/x.lng");
  InitAppFolder(prefix + "bin");
  EXPECT_EQ(ReadAll(user + "data/Language/x.lng"), "<x version='3'/>");

  // A folder named by PELINOR_HOME is filled the same way.
  const std::string own = home.path() + "own/";
  ::setenv("PELINOR_HOME", own.c_str(), 1);
  InitAppFolder(prefix + "bin");
  ::setenv("PELINOR_HOME", home.path().c_str(), 1);
  EXPECT_EQ(AppFolder(), own);
  EXPECT_EQ(ReadAll(own + "data/Language/x.lng"), "<x version='3'/>");
  EXPECT_EQ(ReadAll(own + "data/channels.opml"), "<opml version='2'/>");
}

namespace {
// Uses lstat, so a link is judged itself and not by its target. The mask keeps the setuid, setgid
// and sticky bits, so comparing with 0700 also rules those out. A missing path gives 0.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}
}  // namespace

TEST(Paths, TempAndIconFoldersAreTheUsersOwnCacheFolder) {
  TempHome home;
  std::string cache = home.path() + "cache/pelinor/";
  EXPECT_EQ(GetTempFolder(), cache);
  EXPECT_EQ(GetIconFolder(), cache + "Icon/");
  // The folders are made by the calls above, so their modes can only be read now.
  EXPECT_EQ(ModeOf(cache), 0700u);
  EXPECT_EQ(ModeOf(cache + "Icon"), 0700u);
  // Nothing in the shared temporary folder.
  EXPECT_FALSE(FolderExists(home.path() + "tmp/Torvane_RSS"));
  // Without XDG_CACHE_HOME (or with a relative one) it is ~/.cache/pelinor/.
  std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", (home.path() + "user").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", "relative/cache", 1);
  // XDG requires an absolute path, so the relative value is ignored and the default below HOME is
  // used.
  EXPECT_EQ(GetTempFolder(), home.path() + "user/.cache/pelinor/");
  EXPECT_EQ(ModeOf(home.path() + "user/.cache/pelinor"), 0700u);
  ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(Paths, AnUnusableCacheFolderGivesAFolderOfThisProcessAlone) {
  // Each case puts something unusable at exactly the path the cache folder would take.
  struct Case {
    const char* name;
    std::function<void(const std::string& folder, const std::string& home)> plant;
  } cases[] = {
      {"owned by another user",
       [](const std::string& folder, const std::string&) {
         MakeFolders(folder);
         // Giving a folder to another user needs root, so this case can only be set up when the
         // tests run as root.
         ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
       }},
      {"a link to another folder",
       [](const std::string& folder, const std::string& home) {
         MakeFolders(home + "elsewhere");
         ASSERT_EQ(::symlink((home + "elsewhere").c_str(), folder.c_str()), 0);
       }},
      {"a file", [](const std::string& folder, const std::string&) { WriteAll(folder, "x"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    std::string folder = home.path() + "cache/pelinor";
    // Only the parent is made here; the last part of the path is left for the case to plant.
    MakeFolders(home.path() + "cache");
    c.plant(folder, home.path());
    std::string temp = GetTempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_NE(temp, folder + "/");
    // A new folder with a unique name in the system temporary folder, the user's alone.
    EXPECT_EQ(temp.rfind(home.path() + "tmp/pelinor-", 0), 0u) << temp;
    EXPECT_EQ(ModeOf(temp), 0700u);
    // The fallback has a unique name, so finding Icon inside the same folder shows that the choice
    // is kept between calls.
    EXPECT_EQ(GetIconFolder(), temp + "Icon/");
    // For the link case: nothing was created through the link in the folder it points to.
    EXPECT_FALSE(FolderExists(home.path() + "elsewhere/Icon"));
  }
}

TEST(Paths, AnOwnCacheFolderOpenToOthersIsNarrowed) {
  TempHome home;
  std::string folder = home.path() + "cache/pelinor";
  MakeFolders(folder);
  ::chmod(folder.c_str(), 0777);
  // The user's own folder is kept and its mode reduced from 0777 to 0700, with no move to a
  // fallback folder.
  EXPECT_EQ(GetTempFolder(), folder + "/");
  EXPECT_EQ(ModeOf(folder), 0700u);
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
  // Quotes, semicolons and backslashes have a meaning of their own in such files, so the value
  // must be escaped when written and restored exactly when read.
  ASSERT_TRUE(WriteIniValue(f, "B", "/path with \"quotes\"; and \\ back/"));
  // Rewrites A after B was added, to show that an update replaces one key and leaves its neighbour
  // alone.
  ASSERT_TRUE(WriteIniValue(f, "A", "two"));
  EXPECT_EQ(ReadIniValue(f, "A"), "two");
  EXPECT_EQ(ReadIniValue(f, "B"), "/path with \"quotes\"; and \\ back/");
  EXPECT_EQ(ReadIniValue(f, "C"), "");
}
