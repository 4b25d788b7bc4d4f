/*
 * Tests small helpers for encoding, image detection, identifiers, files and text. Those that touch
 * the disk work inside a TempHome, and the expected values fix the edge cases: missing files,
 * empty input and mixed line ends.
 */
#include "core/base/Utils.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "TestSupport.h"
#include "core/base/DesktopNotice.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/settings/Settings.h"

TEST(Utils, UrlEncoding) {
  EXPECT_EQ(UrlEncodeUtf8("中 "), "%E4%B8%AD+");
  // A space is written as +, so a real plus has to become %2B. The percent sign passes unchanged,
  // which keeps text that is already encoded from being encoded twice.
  EXPECT_EQ(UrlEncodeBytes("a+b"), "a%2Bb");
  EXPECT_EQ(UrlEncodeBytes("x%&=/?"), "x%&=/?");
  EXPECT_EQ(UrlEncodeBytes(std::string("\t\x7f", 2)), "%09\x7f");
  EXPECT_EQ(UrlEncodeBytes(""), "");
}

TEST(Utils, SniffImageKind) {
  TempHome home;
  struct {
    std::string bytes;
    int kind;
  } cases[] = {
      {"\x89PNG\r\n\x1a\n", 3},
      {"BM6\x00\x00", 1},
      {std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), 2},
      {"<html><body>404", -1},
      {std::string("\x00\x00\x01\x00<", 5), 4},  // a '<' after the first byte does not count
      {"", 4},
      {std::string(20, 'x') + "PNG", 4},  // only the first 15 bytes are looked at
  };
  for (const auto& c : cases) {
    std::string path = home.path() + "img";
    WriteAll(path, c.bytes);
    // Data starting with '<' gives -1, and unknown or empty data gives 4. Only a file that cannot
    // be read is a failed result.
    EXPECT_EQ(SniffImageKind(path).value(), c.kind) << c.bytes;
  }
  EXPECT_FALSE(SniffImageKind(home.path() + "missing").ok());
}

TEST(Utils, GuidsAreRegistryFormAndFresh) {
  std::set<std::string> seen;
  const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  for (int i = 0; i < 100; ++i) {
    std::string g = NewGuidString();
    // 32 hex digits, four hyphens and two braces make 38.
    EXPECT_EQ(g.size(), 38u);
    EXPECT_TRUE(std::regex_match(g, form)) << g;
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(Utils, FileSizeAndReplaceAll) {
  TempHome home;
  WriteAll(home.path() + "f", std::string(1234, 'a'));
  EXPECT_EQ(FileSizeOf(home.path() + "f"), 1234);
  // A missing file and a folder both give 0, the same as an empty file.
  EXPECT_EQ(FileSizeOf(home.path() + "missing"), 0);
  EXPECT_EQ(FileSizeOf(home.path()), 0);
  EXPECT_EQ(ReplaceAllText("aXbXXc", "X", "YY"), "aYYbYYYYc");
  // Matches are taken from the left without overlap: the first two letters become b and the third
  // stays.
  EXPECT_EQ(ReplaceAllText("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAllText("Case case", "case", "x"), "Case x");
  EXPECT_EQ(ReplaceAllText("abc", "", "x"), "abc");
}

TEST(Utils, AnsiIsUtf8) { EXPECT_EQ(Utf8ToAnsi("ü"), "ü"); }

TEST(Utils, NoticeFileHoldsCrLfLinesAndIsReplaced) {
  TempHome home;
  WriteNoticeFile("第一行\n第二行");
  EXPECT_EQ(ReadAll(MsgFilePath()), "第一行\r\n第二行\r\n");
  WriteNoticeFile("again\r\n");  // CR LF in the text stays one line end
  // The closing CR LF is added even when the text already ends in one.
  EXPECT_EQ(ReadAll(MsgFilePath()), "again\r\n\r\n");
}

TEST(Utils, SplitLinesDropsCrAndNoTrailingEmptyLine) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(SplitLines(""), Lines{});
  EXPECT_EQ(SplitLines("one"), Lines{"one"});
  EXPECT_EQ(SplitLines("a\r\nb\n"), (Lines{"a", "b"}));
  EXPECT_EQ(SplitLines("a\n\nb\r"), (Lines{"a", "", "b"}));
  EXPECT_EQ(SplitLines("\n"), Lines{""});
}
