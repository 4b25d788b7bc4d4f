#include "core/desktop/DesktopEntry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "ChildProcess.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Utils.h"
#include "core/desktop/MimeDefaults.h"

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

// A desktop of the test's own: the system's mimeapps.list folders and
// applications folders are folders of the home, and entries are installed by
// name.
class TestDesktop {
 public:
  explicit TestDesktop(const TempHome& home, const char* desktop = "") : home_(home) {
    ::setenv("XDG_CONFIG_DIRS", (home.path() + "etc-xdg").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (home.path() + "usr-share").c_str(), 1);
    ::setenv("XDG_CURRENT_DESKTOP", desktop, 1);
    MakeFolders(home.path() + "etc-xdg");
    MakeFolders(home.path() + "usr-share/applications");
  }
  ~TestDesktop() {
    for (const char* name : {"XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP"}) ::unsetenv(name);
  }
  // An application installed for every user.
  void Install(const std::string& id) const {
    WriteAll(home_.path() + "usr-share/applications/" + id, "[Desktop Entry]\nType=Application\nName=x\nExec=x\n");
  }
  std::string SystemFile(const std::string& name) const { return home_.path() + "etc-xdg/" + name; }

 private:
  const TempHome& home_;
};

const char* const Tool = "/opt/pelinor/bin/pelinor-handoff";

TEST(DesktopEntry, RegisterTwiceChangesNothingAndUnregisterLeavesNoTrace) {
  TempHome home;
  TestDesktop desktop(home);
  desktop.Install("liferea.desktop");
  std::string mime = MimeAppsFile();
  WriteAll(mime,
           "[Default Applications]\ntext/html=firefox.desktop;\n\n[Added "
           "Associations]\napplication/rss+xml=liferea.desktop;\n");
  ASSERT_TRUE(RegisterHandoffHandler(Tool).ok());
  std::string entry = ApplicationsFolder() + HandoffDesktopName;
  std::string first = ReadAll(entry), firstMime = ReadAll(mime);
  EXPECT_NE(first.find("Exec=/opt/pelinor/bin/pelinor-handoff %u\n"), std::string::npos);
  EXPECT_NE(
      first.find("MimeType=x-scheme-handler/feed;x-scheme-handler/feeds;application/rss+xml;application/atom+xml;"),
      std::string::npos);
  EXPECT_EQ(firstMime,
            "[Default Applications]\n"
            "application/atom+xml=pelinor-handoff.desktop;\n"
            "x-scheme-handler/feeds=pelinor-handoff.desktop;\n"
            "x-scheme-handler/feed=pelinor-handoff.desktop;\n"
            "text/html=firefox.desktop;\n\n"
            "[Added Associations]\napplication/rss+xml=liferea.desktop;\n");
  EXPECT_EQ(Validate(entry), "");

  struct stat before {
  }, after{};
  ::stat(entry.c_str(), &before);
  ASSERT_TRUE(RegisterHandoffHandler(Tool).ok());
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

// What the user (or the desktop for every user) chose for a type keeps the
// tool out of its default; asking in the options puts the tool first.
TEST(DesktopEntry, RegistrationTakesOnlyTypesWithoutAChosenHandler) {
  struct Case {
    const char* name;
    const char* desktop;     // XDG_CURRENT_DESKTOP
    const char* userFile;    // the user's mimeapps.list
    const char* systemFile;  // its name under XDG_CONFIG_DIRS
    const char* systemText;
    std::vector<std::string> taken;  // types the tool becomes the default of
  };
  const std::vector<std::string> all{"x-scheme-handler/feed", "x-scheme-handler/feeds", "application/rss+xml",
                                     "application/atom+xml"};
  const Case cases[] = {
      {"nothing chosen", "", "", "", "", all},
      {"user's default",
       "",
       "[Default Applications]\nx-scheme-handler/feed=liferea.desktop;\n",
       "",
       "",
       {"x-scheme-handler/feeds", "application/rss+xml", "application/atom+xml"}},
      {"user's added association",
       "",
       "[Added Associations]\napplication/atom+xml=akregator.desktop;\n",
       "",
       "",
       {"x-scheme-handler/feed", "x-scheme-handler/feeds", "application/rss+xml"}},
      {"a default that is not installed", "", "[Default Applications]\nx-scheme-handler/feed=gone.desktop;\n", "", "",
       all},
      {"the desktop's default for every user",
       "ubuntu:GNOME",
       "",
       "gnome-mimeapps.list",
       "[Default Applications]\napplication/rss+xml=org.gnome.Feeds.desktop;\n",
       {"x-scheme-handler/feed", "x-scheme-handler/feeds", "application/atom+xml"}},
      {"another desktop's default", "KDE", "", "gnome-mimeapps.list",
       "[Default Applications]\napplication/rss+xml=org.gnome.Feeds.desktop;\n", all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    TestDesktop desktop(home, c.desktop);
    for (const char* id : {"liferea.desktop", "akregator.desktop", "org.gnome.Feeds.desktop"}) desktop.Install(id);
    if (*c.userFile) WriteAll(MimeAppsFile(), c.userFile);
    if (*c.systemFile) WriteAll(desktop.SystemFile(c.systemFile), c.systemText);
    ASSERT_TRUE(RegisterHandoffHandler(Tool).ok());
    const std::string text = ReadAll(MimeAppsFile());
    for (const std::string& type : all) {
      const bool taken = std::find(c.taken.begin(), c.taken.end(), type) != c.taken.end();
      const std::vector<std::string> chosen = ChosenApplications(type);
      EXPECT_EQ(!chosen.empty() && chosen.front() == HandoffDesktopName, taken) << type << "\n" << text;
    }
    // The user's lines of the types not taken stay as they were.
    for (const std::string& line : SplitLines(c.userFile)) {
      const std::string type = line.substr(0, line.find('='));
      if (std::find(c.taken.begin(), c.taken.end(), type) == c.taken.end()) {
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << text;
      }
    }
    EXPECT_EQ(HandoffIsDefaultHandler(), c.taken.size() == all.size());

    ASSERT_TRUE(RegisterHandoffHandler(Tool, true).ok());
    EXPECT_TRUE(HandoffIsDefaultHandler()) << ReadAll(MimeAppsFile());
  }
}

// Asked for, the tool goes first and the user's handler stays right after it.
TEST(DesktopEntry, MakeDefaultKeepsTheOthersBehindTheTool) {
  TempHome home;
  TestDesktop desktop(home);
  desktop.Install("liferea.desktop");
  WriteAll(MimeAppsFile(), "[Default Applications]\nx-scheme-handler/feed=liferea.desktop;\n");
  ASSERT_TRUE(RegisterHandoffHandler(Tool, true).ok());
  EXPECT_NE(ReadAll(MimeAppsFile()).find("x-scheme-handler/feed=pelinor-handoff.desktop;liferea.desktop;\n"),
            std::string::npos);
}

// Only the user's first start touches mimeapps.list: a choice made after it
// survives every later start, which only keeps the entry naming the tool.
TEST(DesktopEntry, LaterStartsLeaveTheUsersChoiceAlone) {
  TempHome home;
  TestDesktop desktop(home);
  desktop.Install("liferea.desktop");
  ASSERT_TRUE(RegisterHandoffHandlerAtStart(Tool).ok());
  ASSERT_TRUE(HandoffIsDefaultHandler());

  const std::string chosen = "[Default Applications]\nx-scheme-handler/feed=liferea.desktop;\n";
  WriteAll(MimeAppsFile(), chosen);
  ASSERT_TRUE(RegisterHandoffHandlerAtStart(Tool).ok());
  ASSERT_TRUE(RegisterHandoffHandlerAtStart("/usr/bin/pelinor-handoff").ok());
  EXPECT_EQ(ReadAll(MimeAppsFile()), chosen);
  const std::string entry = ApplicationsFolder() + HandoffDesktopName;
  EXPECT_NE(ReadAll(entry).find("Exec=/usr/bin/pelinor-handoff %u\n"), std::string::npos);

  // An entry the user removed is not made again.
  ASSERT_TRUE(RemoveFile(entry));
  ASSERT_TRUE(RegisterHandoffHandlerAtStart(Tool).ok());
  EXPECT_FALSE(FileExists(entry));
  EXPECT_EQ(ReadAll(MimeAppsFile()), chosen);
}

// A first start that cannot write leaves the registration to the next one.
TEST(DesktopEntry, FailedFirstRegistrationIsTriedAgain) {
  TempHome home;
  TestDesktop desktop(home);
  // A folder where the file should be: no rename can put a file there.
  ASSERT_TRUE(MakeFolders(MimeAppsFile()));
  Result<> failed = RegisterHandoffHandlerAtStart(Tool);
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.reason().find("mimeapps.list"), std::string::npos) << failed.reason();
  ASSERT_EQ(::rmdir(MimeAppsFile().c_str()), 0);
  ASSERT_TRUE(RegisterHandoffHandlerAtStart(Tool).ok());
  EXPECT_TRUE(HandoffIsDefaultHandler());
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
