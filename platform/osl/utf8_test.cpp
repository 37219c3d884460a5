/*
 * Tests the UTF-8 encoder and decoder at each length boundary and at values UTF-8 cannot carry,
 * then round-trips code points through AppendUtf8 and DecodeUtf8.
 */
#include "platform/osl/utf8.h"

#include <gtest/gtest.h>

TEST(Utf8, EncodesEachLengthAndReplacesWhatUtf8CannotCarry) {
  struct Case {
    char32_t code;
    const char* bytes;
  } cases[] = {
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},      // a surrogate
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},    // beyond Unicode
      {0xFFFFFFFF, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    // The leading "x" shows that AppendUtf8 appends after existing text instead of replacing it.
    std::string out = "x";
    AppendUtf8(out, c.code);
    EXPECT_EQ(out, std::string("x") + c.bytes) << std::hex << static_cast<uint32_t>(c.code);
  }
  std::string nul;
  // U+0000 becomes one zero byte, not an empty string.
  AppendUtf8(nul, 0);
  EXPECT_EQ(nul, std::string(1, '\0'));
}

TEST(Utf8, DecodesWellFormedSequencesAndRefusesTheRest) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t length;  // 0: refused
    char32_t code;
  } cases[] = {
      {"ASCII", "A", 1, U'A'},
      {"NUL", std::string(1, '\0'), 1, 0},
      {"two bytes", "\xC3\xA9", 2, 0xE9},
      {"three bytes", "\xE2\x82\xAC", 3, 0x20AC},
      {"four bytes", "\xF0\x90\x80\x80", 4, 0x10000},
      {"the last code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"only the first sequence", "\xC3\xA9x", 2, 0xE9},
      {"a continuation byte", "\x80", 0, 0},
      {"a lead byte past F7", "\xF8\x88\x80\x80\x80", 0, 0},
      {"cut short", "\xE2\x82", 0, 0},
      {"no continuation", "\xC3(", 0, 0},
      {"overlong two", "\xC0\xAF", 0, 0},
      {"overlong three", "\xE0\x80\xAF", 0, 0},
      {"overlong four", "\xF0\x80\x80\xAF", 0, 0},
      {"a surrogate", "\xED\xA0\x80", 0, 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from '?' shows that a refused sequence leaves code untouched.
    char32_t code = U'?';
    EXPECT_EQ(DecodeUtf8(c.bytes, 0, code), c.length) << c.what;
    EXPECT_EQ(code, c.length ? c.code : U'?') << c.what;
  }
  // A sequence is read where it starts, and not past the text's end.
  char32_t code = 0;
  // The view holds only "x" and the lead byte C3, so the two-byte sequence is cut short by the
  // text's end even though its continuation byte follows in memory.
  EXPECT_EQ(DecodeUtf8(std::string_view("x\xC3\xA9", 2), 1, code), 0u);
  EXPECT_EQ(DecodeUtf8("x\xC3\xA9", 1, code), 2u);
  EXPECT_EQ(code, 0xE9u);
  // Every code point that UTF-8 carries decodes to itself.
  for (char32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x10000 ? 1 : 97)) {
    // Surrogates are skipped because EncodeUtf8 writes them as U+FFFD, which would not decode back
    // to themselves.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string text;
    AppendUtf8(text, cp);
    char32_t back = 0;
    ASSERT_EQ(DecodeUtf8(text, 0, back), text.size()) << std::hex << static_cast<uint32_t>(cp);
    ASSERT_EQ(back, cp);
  }
}
