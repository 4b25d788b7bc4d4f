#include "core/base/FileIo.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "TestSupport.h"

namespace {
// The number of a process that has ended (started and reaped here).
pid_t EndedProcess() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}
}  // namespace

TEST(FileIo, LeftoversOfEndedProgramsAreRemovedOnly) {
  TempHome home;
  const std::string folder = home.data() + "feeds/";
  const std::string dead = std::to_string(EndedProcess());
  const std::string alive = std::to_string(::getpid());
  struct Case {
    std::string name;
    bool crashLeftover;      // removed whatever downloads are asked for
    std::string downloadOf;  // the download suffix that removes it too
  } cases[] = {
      {"a.xml.tmp~" + dead, true, ""},    // a write cut short by a crash
      {"a.xml_.tmp~" + dead, true, ""},   // a download cut short
      {"b.xml.tmp~" + alive, false, ""},  // a write of this program, running now
      {"c.xml.tmp~1", false, ""},         // process 1 runs
      {"{1A2B}.xml_", false, ".xml_"},    // a download never applied
      {"{1A2B}.ico_", false, ".ico_"},    // a site icon never applied
      {"{1A2B}.xml", false, ""},          // a stored feed
      {"{1A2B}.ico", false, ""},          // a site icon
      {"cache.xml", false, ""},           //
      {"notes.tmp~abc", false, ""},       // not a process number
      {"d.xml.tmp~", false, ""},          //
      {"e.xml_.keep", false, ""},         //
      {".ico_", false, ""},               // the suffix alone names no download
  };
  for (std::string suffix : {"", ".xml_", ".ico_"}) {
    for (const Case& c : cases) WriteAll(folder + c.name, "x");
    std::vector<std::string> removed = RemoveLeftoverFiles(folder, suffix);
    for (const Case& c : cases) {
      bool expected = c.crashLeftover || (!suffix.empty() && c.downloadOf == suffix);
      EXPECT_EQ(!FileExists(folder + c.name), expected) << c.name << " suffix=" << suffix;
      EXPECT_EQ(std::count(removed.begin(), removed.end(), folder + c.name), expected ? 1 : 0) << c.name;
    }
  }
  // Nothing below the folder is touched.
  MakeFolders(folder + "sub");
  WriteAll(folder + "sub/z.xml.tmp~" + dead, "x");
  RemoveLeftoverFiles(folder, ".xml_");
  EXPECT_TRUE(FileExists(folder + "sub/z.xml.tmp~" + dead));
}

TEST(FileIo, AtomicWritesReplaceWholeAndFollowNoPlantedLink) {
  TempHome home;
  const std::string path = home.data() + "config.xml", victim = home.path() + "victim";
  WriteAll(path, "old");
  WriteAll(victim, "precious");
  // A link planted under the temporary name of the next write.
  ASSERT_EQ(::symlink(victim.c_str(), (path + TempFileSuffix()).c_str()), 0);
  std::string error;
  ASSERT_TRUE(WriteFileAtomic(path, "new", &error)) << error;
  EXPECT_EQ(ReadAll(path), "new");
  EXPECT_EQ(ReadAll(victim), "precious");
  EXPECT_FALSE(FileExists(path + TempFileSuffix()));
  // A durable rename moves a download into place.
  WriteAll(path + "_", "downloaded");
  ASSERT_TRUE(RenameFileDurably(path + "_", path, &error)) << error;
  EXPECT_EQ(ReadAll(path), "downloaded");
  EXPECT_FALSE(RenameFileDurably(path + "_", path, &error));
  EXPECT_NE(error.find(path + "_"), std::string::npos);
}
