/*
 * Stores entries for the reader's menu and reads them back in the order they were first written.
 * The caption identifies an entry: writing a known one replaces its address and keeps its place.
 * What an entry does is a number taken from the end of its address.
 */
#include "core/reader/ReaderMenuExt.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

TEST(ReaderMenuExt, WriteReadReplaceRemove) {
  TempHome home;
  EXPECT_TRUE(ReadReaderMenuEntries().empty());
  EXPECT_FALSE(ReaderMenuEntryExists("保存当前页面到《Pelinor》"));
  ASSERT_TRUE(WriteReaderMenuEntry({"保存当前页面到《Pelinor》", "res:///opt/libnubra.so/RT_HTML/334", 0}));
  ASSERT_TRUE(WriteReaderMenuEntry({"Save link [x]", "res:///opt/libnubra.so/RT_HTML/335", MenuExtContextLinks}));
  ASSERT_TRUE(WriteReaderMenuEntry({"保存当前页面到《Pelinor》", "res:///other/libnubra.so/RT_HTML/334", 0}));
  auto entries = ReadReaderMenuEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].address, "res:///other/libnubra.so/RT_HTML/334");
  EXPECT_EQ(entries[0].Action(), MenuExtSavePage);
  EXPECT_EQ(entries[0].contexts, 0);
  EXPECT_EQ(entries[1].caption, "Save link [x]");
  EXPECT_EQ(entries[1].Action(), MenuExtSaveLink);
  EXPECT_EQ(entries[1].contexts, 32);
  EXPECT_TRUE(ReaderMenuEntryExists("Save link [x]"));

  // Removing a caption that is not stored counts as success.
  EXPECT_TRUE(RemoveReaderMenuEntry("not there"));
  EXPECT_TRUE(RemoveReaderMenuEntry("保存当前页面到《Pelinor》"));
  entries = ReadReaderMenuEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].caption, "Save link [x]");
}

// The action is the part after the last slash, and it has to be digits throughout: "336" gives
// 336, "33x" gives 0.
TEST(ReaderMenuExt, ActionNumberOfOddAddresses) {
  EXPECT_EQ((ReaderMenuEntry{"a", "", 0}).Action(), 0);
  EXPECT_EQ((ReaderMenuEntry{"a", "res://x/RT_HTML/", 0}).Action(), 0);
  EXPECT_EQ((ReaderMenuEntry{"a", "res://x/RT_HTML/336", 0}).Action(), 336);
  EXPECT_EQ((ReaderMenuEntry{"a", "res://x/RT_HTML/33x", 0}).Action(), 0);
}
