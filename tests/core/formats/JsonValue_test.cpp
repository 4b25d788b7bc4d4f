/*
 * Checks that the JSON reader keeps values and their spelling, refuses anything outside the strict
 * grammar with a message, and bounds its nesting depth.
 */
#include "core/formats/JsonValue.h"

#include <gtest/gtest.h>

TEST(JsonValue, ReadsNestedValuesAndEscapes) {
  JsonValue v;
  std::string err;
  ASSERT_TRUE(
      JsonValue::Parse("\xEF\xBB\xBF {\"a\": [1, -2.5e3, true, false, null], \"s\": "
                       "\"x\\\"\\\\\\/\\n\\u00e9\\ud83d\\ude00\", \"o\": {}}",
                       v, err))
      << err;
  ASSERT_TRUE(v.isObject());
  const JsonValue* a = v.get("a");
  ASSERT_TRUE(a && a->isArray());
  ASSERT_EQ(a->items().size(), 5u);
  // A number keeps its source spelling in text() beside the converted value.
  EXPECT_EQ(a->items()[1].text(), "-2.5e3");
  EXPECT_DOUBLE_EQ(a->items()[1].number(), -2500);
  EXPECT_TRUE(a->items()[2].boolValue());
  EXPECT_EQ(a->items()[4].type(), JsonValue::Type::Null);
  EXPECT_EQ(v.getText("s"), "x\"\\/\n\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_TRUE(v.get("o")->isObject());
  EXPECT_EQ(v.get("missing"), nullptr);
  EXPECT_EQ(v.getText("a"), "");
}

TEST(JsonValue, RefusesWhatIsNotStrictJson) {
  const char* bad[] = {
      "",          "{",     "{\"a\":1,}", "[1 2]",       "{'a':1}",   "{\"a\":01}", "[1.]",     "[.5]", "\"tab\there\"",
      "[\"\\x\"]", "{} {}", "nul",        "[\"\\u12\"]", "{\"a\" 1}", "[-]",        "// c\n{}", "NaN",
  };
  for (const char* text : bad) {
    JsonValue v;
    std::string err;
    EXPECT_FALSE(JsonValue::Parse(text, v, err)) << text;
    EXPECT_FALSE(err.empty()) << text;
  }
}

TEST(JsonValue, RefusesNestingBeyondTheLimitWithoutCrashing) {
  JsonValue v;
  std::string err;
  EXPECT_TRUE(JsonValue::Parse(std::string(150, '[') + std::string(150, ']'), v, err));
  // The message must name the depth, which tells this refusal from one for the missing closing
  // brackets.
  EXPECT_FALSE(JsonValue::Parse(std::string(100000, '['), v, err));
  EXPECT_NE(err.find("deep"), std::string::npos);
}
