#include "core/base/FileIo.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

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

// Every way of replacing a file whole: the streamed writer (in small and
// large pieces), and the unflushed write of scratch files. Each leaves the
// new bytes and no temporary file, and follows no link planted under the
// temporary name; a streamed write that is not committed changes nothing.
TEST(FileIo, StreamedAndScratchWritesReplaceWholeOrNotAtAll) {
  TempHome home;
  const std::string path = home.data() + "list.opml", victim = home.path() + "victim";
  WriteAll(victim, "precious");
  std::string big(200000, 'x');
  for (size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>('a' + i % 26);
  struct Case {
    const char* name;
    std::function<bool(const std::string& bytes, std::string& error)> write;
  };
  const Case cases[] = {
      {"streamed in small pieces",
       [&](const std::string& bytes, std::string& error) {
         AtomicFileWriter w(path);
         for (size_t i = 0; i < bytes.size(); i += 7) w.Write(bytes.data() + i, std::min<size_t>(7, bytes.size() - i));
         bool ok = w.Commit();
         error = w.Error();
         return ok;
       }},
      {"streamed in large pieces",
       [&](const std::string& bytes, std::string& error) {
         AtomicFileWriter w(path);
         w.Write(bytes.data(), 10);
         w.Write(bytes.data() + 10, bytes.size() - 10);
         bool ok = w.Commit();
         error = w.Error();
         return ok;
       }},
      {"scratch",
       [&](const std::string& bytes, std::string& error) { return WriteFileReplacing(path, bytes, &error); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(path, "old");
    ASSERT_EQ(::symlink(victim.c_str(), (path + TempFileSuffix()).c_str()), 0);
    std::string error;
    ASSERT_TRUE(c.write(big, error)) << error;
    EXPECT_EQ(ReadAll(path), big);
    EXPECT_EQ(ReadAll(victim), "precious");
    EXPECT_FALSE(FileExists(path + TempFileSuffix()));
  }
  // Dropped before Commit: the old file stays, the temporary file goes.
  {
    AtomicFileWriter w(path);
    w.Write(big.data(), 1000);
  }
  EXPECT_EQ(ReadAll(path), big);
  EXPECT_FALSE(FileExists(path + TempFileSuffix()));
  // A folder that does not exist: nothing is written, and the reason names it.
  AtomicFileWriter nowhere(home.data() + "no/such/file");
  EXPECT_FALSE(nowhere.Write("a", 1));
  EXPECT_FALSE(nowhere.Commit());
  EXPECT_NE(nowhere.Error().find("no/such/file"), std::string::npos);
}
