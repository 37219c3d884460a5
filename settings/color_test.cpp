/*
 * Checks ParseColor, ColorName, ColorText and BuildColorTable against tables of expected values.
 * The rows expect case-insensitive names, hex only after a 0x or 0X prefix, a stop at the first
 * non-hex digit, oversized hex held at 0x7fffffff, and -1 for refusal. Every table entry must
 * parse and name back to itself.
 */
#include "settings/color.h"

#include <gtest/gtest.h>

TEST(Colors, ParseColor) {
  struct Row {
    const char* text;
    int32_t want;
  } rows[] = {
      {"Grey", 0x808080},   {"GREY", 0x808080},    {"grey", 0x808080},  {"gray", -1},
      {"0xff", 255},        {"0X00FF00", 0x00FF00}, {"0x", -1},          {"0X", -1},
      {"0xzz", -1},         {"0x-1", -1},          {"0x12zz", 0x12},    {"0", -1},
      {"#ff0000", -1},      {"255", -1},           {"", -1},            {"brown", 0x808000},
      {"lightgray", 0xC0C0C0}, {"darkgray", 0x404040}, {"0xffffffffff", 0x7fffffff},
      {"0x000000", 0},
  };
  for (const Row& r : rows) EXPECT_EQ(ParseColor(r.text), r.want) << r.text;
}

TEST(Colors, NamesAndTexts) {
  EXPECT_EQ(ColorName(0x0000FF), "lightblue");
  EXPECT_EQ(ColorName(0xC0C0C0), "lightgray");
  EXPECT_EQ(ColorName(1), "");
  EXPECT_EQ(ColorName(-1), "");
  EXPECT_EQ(BuildColorTable().size(), 17u);
  // Every name reads back as its own value.
  for (const auto& [name, value] : BuildColorTable()) {
    EXPECT_EQ(ParseColor(name), value);
    EXPECT_EQ(ColorName(value), name);
  }
  struct Row {
    int64_t value;
    const char* want;
  } rows[] = {
      {0xC0C0C0, "lightgray"}, {1, "0x000001"}, {0x123456, "0x123456"},
      {0x1000000, "0x1000000"}, {-1, ""}, {-5, ""}, {0x80000000LL, ""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ColorText(r.value), r.want) << r.value;
    // Only values inside int32 range, -1 included, are round-tripped. ColorText(-1) is the empty
    // text, and the rows above expect ParseColor("") to give -1.
    if (r.value >= -1 && r.value <= 0x7fffffff) {
      EXPECT_EQ(ParseColor(ColorText(r.value)), r.value);
    }
  }
}
