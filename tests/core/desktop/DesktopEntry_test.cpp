#include "core/desktop/DesktopEntry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "ChildProcess.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"

namespace {
// What desktop-file-validate (desktop-file-utils, installed by the project's
// scripts) says of the file: nothing when it is valid.
std::string Validate(const std::string& path) {
  if (!ProgramAvailable("desktop-file-validate")) return "desktop-file-validate is not installed";
  std::string out = path + ".validate";
  std::system(("desktop-file-validate '" + path + "' >'" + out + "' 2>&1").c_str());
  std::string text;
  ReadFileBytes(out, text);
  return text;
}
}  // namespace

TEST(DesktopEntry, RegisterTwiceChangesNothingAndUnregisterLeavesNoTrace) {
  TempHome home;
  std::string mime = MimeAppsFile();
  WriteAll(mime,
           "[Default Applications]\ntext/html=firefox.desktop;\n\n[Added "
           "Associations]\napplication/rss+xml=liferea.desktop;\n");
  ASSERT_TRUE(RegisterHandoffHandler("/opt/pelinor/bin/pelinor-handoff"));
  std::string entry = ApplicationsFolder() + HandoffDesktopName;
  std::string first = ReadAll(entry), firstMime = ReadAll(mime);
  EXPECT_NE(first.find("Exec=/opt/pelinor/bin/pelinor-handoff %u\n"), std::string::npos);
  EXPECT_NE(
      first.find("MimeType=x-scheme-handler/feed;x-scheme-handler/feeds;application/rss+xml;application/atom+xml;"),
      std::string::npos);
  EXPECT_NE(firstMime.find("x-scheme-handler/feed=pelinor-handoff.desktop;\n"), std::string::npos);
  EXPECT_NE(firstMime.find("x-scheme-handler/feeds=pelinor-handoff.desktop;\n"), std::string::npos);
  EXPECT_NE(firstMime.find("application/rss+xml=liferea.desktop;pelinor-handoff.desktop;\n"), std::string::npos);
  EXPECT_NE(firstMime.find("application/atom+xml=pelinor-handoff.desktop;\n"), std::string::npos);
  EXPECT_EQ(Validate(entry), "");

  struct stat before {
  }, after{};
  ::stat(entry.c_str(), &before);
  ASSERT_TRUE(RegisterHandoffHandler("/opt/pelinor/bin/pelinor-handoff"));
  ::stat(entry.c_str(), &after);
  EXPECT_EQ(ReadAll(entry), first);
  EXPECT_EQ(ReadAll(mime), firstMime);
  EXPECT_EQ(before.st_ino, after.st_ino);  // not even rewritten

  ASSERT_TRUE(UnregisterHandoffHandler());
  EXPECT_FALSE(FileExists(entry));
  std::string rest = ReadAll(mime);
  EXPECT_EQ(rest.find("pelinor-handoff"), std::string::npos);
  EXPECT_NE(rest.find("application/rss+xml=liferea.desktop;"), std::string::npos);
  EXPECT_NE(rest.find("text/html=firefox.desktop;"), std::string::npos);
  EXPECT_TRUE(UnregisterHandoffHandler());  // twice is harmless
}

// A default the user chose survives every start; asking explicitly puts the tool first.
TEST(DesktopEntry, RegistrationKeepsTheUsersChosenDefaults) {
  TempHome home;
  const std::string mime = MimeAppsFile();
  WriteAll(mime,
           "[Default Applications]\nx-scheme-handler/feed=liferea.desktop;\n\n"
           "[Added Associations]\napplication/atom+xml=akregator.desktop;pelinor-handoff.desktop;\n");
  ASSERT_TRUE(RegisterHandoffHandler("/usr/bin/pelinor-handoff"));
  ASSERT_TRUE(RegisterHandoffHandler("/usr/bin/pelinor-handoff"));
  std::string text = ReadAll(mime);
  EXPECT_NE(text.find("x-scheme-handler/feed=liferea.desktop;\n"), std::string::npos) << text;
  EXPECT_NE(text.find("x-scheme-handler/feeds=pelinor-handoff.desktop;\n"), std::string::npos) << text;
  EXPECT_NE(text.find("application/atom+xml=akregator.desktop;pelinor-handoff.desktop;\n"), std::string::npos) << text;
  EXPECT_NE(text.find("application/rss+xml=pelinor-handoff.desktop;\n"), std::string::npos) << text;

  ASSERT_TRUE(RegisterHandoffHandler("/usr/bin/pelinor-handoff", true));
  text = ReadAll(mime);
  EXPECT_NE(text.find("x-scheme-handler/feed=pelinor-handoff.desktop;liferea.desktop;\n"), std::string::npos) << text;
  EXPECT_NE(text.find("application/atom+xml=pelinor-handoff.desktop;akregator.desktop;\n"), std::string::npos) << text;
}

TEST(DesktopEntry, ExecArgumentQuoting) {
  EXPECT_EQ(DesktopExecArgument("/usr/bin/pelinor-handoff"), "/usr/bin/pelinor-handoff");
  EXPECT_EQ(DesktopExecArgument("/home/a b/pelinor"), "\"/home/a b/pelinor\"");
  EXPECT_EQ(DesktopExecArgument("/x/$y\"z/100%"), "\"/x/\\\\$y\\\\\"z/100%%\"");
}

TEST(DesktopEntry, ShortcutsInTheirFolders) {
  TempHome home;
  std::string config = home.path() + "config/";
  WriteAll(config + "user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"" + home.path() + "Schreibtisch\"\n");
  EXPECT_EQ(DesktopFolder(), home.path() + "Schreibtisch/");
  std::string desk =
      CreateProgramShortcut(1, "Pelinor", "《Pelinor》给您以最快的速度带来第一手的资讯！", "/opt/p l/pelinor");
  ASSERT_EQ(desk, home.path() + "Schreibtisch/Pelinor.desktop");
  std::string text = ReadAll(desk);
  EXPECT_NE(text.find("Exec=\"/opt/p l/pelinor\"\n"), std::string::npos);
  EXPECT_NE(text.find("Path=/opt/p l/\n"), std::string::npos);
  EXPECT_NE(text.find("Comment=《Pelinor》给您以最快的速度带来第一手的资讯！\n"), std::string::npos);
  struct stat st {};
  ::stat(desk.c_str(), &st);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_EQ(Validate(desk), "");
  EXPECT_EQ(CreateProgramShortcut(2, "Pelinor", "d", "/p"), ApplicationsFolder() + "Pelinor.desktop");
  EXPECT_EQ(CreateProgramShortcut(3, "Pelinor", "d", "/p"), ApplicationsFolder() + "Pelinor.desktop");
  EXPECT_EQ(CreateProgramShortcut(4, "Pelinor", "d", "/p"), config + "autostart/Pelinor.desktop");
  // A name from a language file cannot leave the folder.
  EXPECT_EQ(CreateProgramShortcut(4, "../../evil", "d", "/p"), config + "autostart/_.._evil.desktop");
  EXPECT_EQ(CreateProgramShortcut(99, "X", "d", "/p"), home.path() + "Schreibtisch/X.desktop");
}
