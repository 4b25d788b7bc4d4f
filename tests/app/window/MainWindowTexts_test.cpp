/*
 * Checks the table of main window texts and the lookup that lays a language file over it. The
 * first test looks at the table alone. The others give LookupMainWindowTexts a language file and
 * compare each returned text with the table row it points to.
 */
#include "app/window/MainWindowTexts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TestSupport.h"
#include "core/base/Paths.h"

TEST(MainWindowTexts, TableHasEveryRowOnce) {
  const auto& rows = MainWindowTextRows();
  ASSERT_EQ(rows.size(), 63u);
  std::set<std::string> keys;
  // insert reports false for a section/key pair already in the set, so a key may recur under
  // another section but not within its own.
  for (const auto& r : rows) EXPECT_TRUE(keys.insert(std::string(r.section) + "/" + r.key).second) << r.key;
  EXPECT_STREQ(rows.front().section, "Application");
  EXPECT_STREQ(rows.back().key, "RestoreMenu");
}

TEST(MainWindowTexts, OneEntryChangesOneRow) {
  TempHome home;
  std::string file = LanguageFolder() + "Only.lng";
  WriteAll(file,
           "<?xml version=\"1.0\" encoding=\"utf-8\"?><Language><ReadMain><BackBtn><Caption>Back</Caption>"
           "<Hint>Go back</Hint></BackBtn></ReadMain></Language>");
  int changed = 0;
  for (const WindowText& t : LookupMainWindowTexts(file)) {
    if (std::string(t.row->key) == "BackBtn") {
      EXPECT_EQ(t.caption, "Back");
      EXPECT_EQ(t.hint, "Go back");
      ++changed;
    } else {
      EXPECT_EQ(t.caption, t.row->caption) << t.row->key;
      EXPECT_EQ(t.hint, t.row->hint) << t.row->key;
    }
    if (std::string(t.row->key) == "CloseBtn") {
      EXPECT_EQ(t.caption, "退出");
      ASSERT_EQ(t.row->receivers.size(), 2u);
      EXPECT_STREQ(t.row->receivers[1], "ExitMenu");
    }
  }
  // Without this count the test would also pass if no BackBtn row came up in the loop.
  EXPECT_EQ(changed, 1);
}

TEST(MainWindowTexts, ShippedFilesCoverTheWholeTable) {
  TempHome home;
  for (const char* name : {"English.lng", "Chinese (Simplified).lng"}) {
    std::string file = LanguageFolder() + name;
    for (const WindowText& t : LookupMainWindowTexts(file)) {
      EXPECT_FALSE(t.caption.empty()) << name << " " << t.row->key;
      if (std::string(name) == "English.lng") {
        // Read as unsigned: in a signed char the bytes of a Chinese character are negative and
        // would pass as below 0x80.
        for (unsigned char c : t.caption) EXPECT_LT(c, 0x80) << name << " " << t.row->key << ": " << t.caption;
      }
    }
  }
}
