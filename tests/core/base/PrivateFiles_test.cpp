#include "core/base/PrivateFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "TestSupport.h"
#include "core/base/FileIo.h"

namespace {
struct stat StatOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}
}  // namespace

// The runtime folder and the cache folder are used only when they are the
// user's own; tests run as root, so "another user" is nobody's uid.
TEST(PrivateFiles, OnlyAFolderOfTheUsersOwnWithMode0700IsPrivate) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path, const std::string& base)> make;
    bool isPrivate;
    bool ensured;  // EnsurePrivateFolder makes it usable
  } cases[] = {
      {"missing", [](const std::string&, const std::string&) {}, false, true},
      {"own, 0700", [](const std::string& p, const std::string&) { ::mkdir(p.c_str(), 0700); }, true, true},
      {"own, 0755",
       [](const std::string& p, const std::string&) {
         ::mkdir(p.c_str(), 0700);
         ::chmod(p.c_str(), 0755);
       },
       false, true},
      {"own, 1777",
       [](const std::string& p, const std::string&) {
         ::mkdir(p.c_str(), 0700);
         ::chmod(p.c_str(), 01777);
       },
       false, true},
      {"another user's, 0700",
       [](const std::string& p, const std::string&) {
         ::mkdir(p.c_str(), 0700);
         ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
       },
       false, false},
      {"a link to an own 0700 folder",
       [](const std::string& p, const std::string& base) {
         ::mkdir((base + "real").c_str(), 0700);
         ASSERT_EQ(::symlink((base + "real").c_str(), p.c_str()), 0);
       },
       false, false},
      {"a file", [](const std::string& p, const std::string&) { WriteAll(p, "x"); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    std::string path = home.path() + "folder";
    c.make(path, home.path());
    std::string problem;
    EXPECT_EQ(IsPrivateFolder(path, &problem), c.isPrivate);
    EXPECT_EQ(problem.empty(), c.isPrivate) << problem;
    EXPECT_EQ(EnsurePrivateFolder(path + "/", &problem), c.ensured) << problem;
    if (c.ensured) {
      EXPECT_TRUE(IsPrivateFolder(path));
    } else {
      // Nothing of someone else's was changed.
      EXPECT_FALSE(problem.empty());
      EXPECT_FALSE(IsPrivateFolder(path));
      if (S_ISLNK(StatOf(path).st_mode)) {
        EXPECT_EQ(StatOf(home.path() + "real").st_mode & 07777, 0700u);
      }
    }
  }
}

TEST(PrivateFiles, UniqueFilesAreNewFilesOfTheirOwn) {
  TempHome home;
  std::string folder = home.path() + "own/";
  ASSERT_TRUE(EnsurePrivateFolder(folder));
  std::string a, b;
  ASSERT_TRUE(CreateUniqueFile(folder, "Page-", ".html", "first", a));
  ASSERT_TRUE(CreateUniqueFile(folder, "Page-", ".html", "second", b));
  EXPECT_NE(a, b);
  for (const std::string& p : {a, b}) {
    EXPECT_EQ(p.rfind(folder + "Page-", 0), 0u) << p;
    EXPECT_EQ(p.substr(p.size() - 5), ".html");
    EXPECT_EQ(StatOf(p).st_mode & 07777, 0600u);
    EXPECT_TRUE(S_ISREG(StatOf(p).st_mode));
  }
  EXPECT_EQ(ReadAll(a), "first");
  EXPECT_EQ(ReadAll(b), "second");
  // A folder that cannot take the file: false, and nothing is left.
  std::string none;
  EXPECT_FALSE(CreateUniqueFile(home.path() + "missing/", "Page-", ".html", "x", none));
  EXPECT_TRUE(none.empty());
}

// A link planted under the name of a write's temporary file is not followed:
// the file it points to stays as it was.
TEST(PrivateFiles, AtomicWritesNeverFollowAPlantedLink) {
  TempHome home;
  std::string victim = home.path() + "victim";
  WriteAll(victim, "precious");
  std::string path = home.path() + "target.xml";
  ASSERT_EQ(::symlink(victim.c_str(), (path + ".tmp~" + std::to_string(::getpid())).c_str()), 0);
  ASSERT_TRUE(WriteFileAtomic(path, "new"));
  EXPECT_EQ(ReadAll(victim), "precious");
  EXPECT_EQ(ReadAll(path), "new");
  EXPECT_TRUE(S_ISREG(StatOf(path).st_mode));
  // A leftover regular file of the same name is no obstacle either.
  WriteAll(path + ".tmp~" + std::to_string(::getpid()), "leftover");
  ASSERT_TRUE(WriteFileAtomic(path, "newer"));
  EXPECT_EQ(ReadAll(path), "newer");
}
