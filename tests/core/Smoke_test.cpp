/*
 * Checks that an unset setting in a fresh home reads as empty.
 */
#include <gtest/gtest.h>
#include "Settings.h"
#include "TestSupport.h"
TEST(Smoke, Runs) { TempHome h; EXPECT_EQ(ReadSetting(MainSetting, "ThreadCount"), ""); }
