// Colour names: colour settings are numbers 0xRRGGBB, written in files as
// one of 17 names or as "0x" and hexadecimal digits.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

using ColorTable = std::map<std::string, int32_t, std::less<>>;

// The table of the 17 names, built on first use and never changed.
const ColorTable& BuildColorTable();

// A colour name (any case), or "0x"/"0X" and hex digits (read up to the
// first non-hex character, clamped at 0x7fffffff); -1 for anything else,
// including "0x" with no hex digit after it.
int32_t ParseColor(std::string_view text);

// The name of a colour value, or GetEmptyString() when it has none.
const std::string& ColorName(int32_t value);

// The text that ParseColor reads back as `value`: its name, else "0x" and
// at least six hex digits; the empty text for -1 (no colour).
// Values ParseColor cannot give (other negatives) also give the empty text.
std::string ColorText(int64_t value);
