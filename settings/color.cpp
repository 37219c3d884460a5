/*
 * Maps colour names and "0x" hex texts to colour numbers and back. ParseColor reads either form,
 * ColorName finds the name of a number in the same table, and ColorText builds the text ParseColor
 * reads back, preferring the name.
 */
#include "settings/color.h"

#include <cstdio>
#include <limits>

#include "settings/name_table.h"
#include "text/text_functions.h"

const ColorTable& BuildColorTable() {
  // Allocated once and never freed, so the table stays usable during static destruction; its 17
  // values are distinct, so each number has at most one name.
  static const ColorTable* table = new ColorTable{
      {"lightcyan", 0x00FFFF}, {"lightred", 0xFF0000},  {"lightmagenta", 0xFF00FF},
      {"yellow", 0xFFFF00},    {"white", 0xFFFFFF},     {"black", 0x000000},
      {"blue", 0x000080},      {"green", 0x008000},     {"cyan", 0x008080},
      {"red", 0x800000},       {"grey", 0x808080},      {"magenta", 0x800080},
      {"brown", 0x808000},     {"lightgray", 0xC0C0C0}, {"lightblue", 0x0000FF},
      {"lightgreen", 0x00FF00}, {"darkgray", 0x404040},
  };
  return *table;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

int32_t ParseColor(std::string_view text) {
  if (text.empty()) return -1;
  // A hex text is read up to its first non-hex character: "0x1g" gives 1.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    size_t i = 2;
    if (i >= text.size() || HexDigit(text[i]) < 0) return -1;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
      int d = HexDigit(text[i]);
      if (d < 0) break;
      value = value * 16 + d;
      // Clamping at each step keeps value at most 16 times the maximum plus 15, so the int64 never
      // overflows; "0xffffffffff" gives 0x7fffffff.
      if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
  }
  const ColorTable& table = BuildColorTable();
  // The name is looked up lower-cased, so "Yellow" and "YELLOW" both find yellow.
  auto it = table.find(LowerCase(text));
  return it == table.end() ? -1 : it->second;
}

const std::string& ColorName(int32_t value) {
  // A linear scan, as the map is keyed by name; with distinct values the first match is the only
  // one.
  for (const auto& [name, v] : BuildColorTable()) {
    if (v == value) return name;
  }
  return GetEmptyString();
}

std::string ColorText(int64_t value) {
  // -1 and any other value outside 0..0x7fffffff give the empty text.
  if (value < 0 || value > std::numeric_limits<int32_t>::max()) return std::string();
  const std::string& name = ColorName(static_cast<int32_t>(value));
  if (!name.empty()) return name;
  char buffer[16];
  // At least six digits, so 0x123 becomes "0x000123"; the largest value, 0x7fffffff, needs 11 of
  // the 16 bytes.
  std::snprintf(buffer, sizeof buffer, "0x%06x", static_cast<unsigned>(value));
  return buffer;
}
