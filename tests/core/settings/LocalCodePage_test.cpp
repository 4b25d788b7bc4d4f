/*
 * Checks conversion between UTF-8 and the local code page, which is GBK until the LocalCodePage
 * setting names another, as BIG5 does here.
 */
#include "core/settings/LocalCodePage.h"

#include <gtest/gtest.h>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/settings/Settings.h"

TEST(LocalCodePage, Conversions) {
  TempHome home;
  EXPECT_EQ(Utf8ToLocalCodePage("中文"), "\xD6\xD0\xCE\xC4");  // GBK by default
  EXPECT_EQ(LocalCodePageToUtf8("\xD6\xD0\xCE\xC4"), "中文");
  Unwrap(StoreSettingValue(MainSetting, "LocalCodePage", "BIG5"));
  EXPECT_EQ(Utf8ToLocalCodePage("中文"), "\xA4\xA4\xA4\xE5");
}
