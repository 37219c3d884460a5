/*
 * Checks that PDF_convert_to_unicode turns text in a named code page into UTF-8. It covers the
 * built-in code page names and a code page read from a file given through the Encoding option, and
 * checks that PDF_set_option refuses malformed code page files and options. Each test makes its
 * own handle with PDF_new and releases it with PDF_delete after its last conversion.
 */
#include "platform/codepage/pdf_convert.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_support/test_support.h"

namespace {

// Uses errorpolicy=return, so an unknown code page comes back as a null pointer, as the last two
// rows expect. That null is turned into the text "<null>" so a failure compares like any other
// result in EXPECT_EQ. n receives the byte length of the UTF-8 result, and the string is cut to
// that length.
std::string Convert(PDF* p, const std::string& cp, const std::string& text) {
  int n = -1;
  const char* r = PDF_convert_to_unicode(p, cp.c_str(), text.data(), static_cast<int>(text.size()),
                                         &n, "outputformat=utf8 errorpolicy=return");
  if (!r) return "<null>";
  return std::string(r, static_cast<size_t>(n));
}

}  // namespace

TEST(CodePage, BuiltinNames) {
  PDF* p = PDF_new();
  struct Row {
    const char* cp;
    std::string in;
    std::string want;
  } rows[] = {
      {"winansi", "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"host", "\xE9", "\xC3\xA9"},
      {"Auto", "\xE9", "\xC3\xA9"},
      {"cp1250", "\x8A", "\xC5\xA0"},
      {"cp1251", "\xC0", "\xD0\x90"},
      {"iso8859-1", "\xFF", "\xC3\xBF"},
      {"iso8859-15", "\xA4", "\xE2\x82\xAC"},
      {"macroman", "\x8E", "\xC3\xA9"},
      {"ebcdic_37", "\xC1\xF1", "A1"},
      {"ebcdic", "\xC1", "A"},
      {"cp1252", "\x81", "\xEF\xBF\xBD"},  // undefined in cp1252
      {"iso8859-12", "a", "<null>"},
      {"nosuch", "a", "<null>"},
  };
  // The code page name is streamed into the failure message so a failing row can be told apart
  // from the others.
  for (const auto& r : rows) EXPECT_EQ(Convert(p, r.cp, r.in), r.want) << r.cp;
  PDF_delete(p);
}

TEST(CodePage, OwnFileWithCommentsAndUndefinedBytes) {
  VrnTempDir dir;
  std::string path = dir.Path() + "/mine.cpg";
  // Each line holds the Unicode value (0x form or uniXXXX form) and then the byte. % starts a
  // comment and a blank line is skipped. The byte column may be decimal: 128 is byte 0x80, so
  // input 0x80 maps to U+20AC.
  std::ofstream(path) << "% my code page\n"
                         "0x0041 0x41  % A\n"
                         "uni20AC 128\n"
                         "\n"
                         "0x00E9\t0xE9\n";
  PDF* p = PDF_new();
  ASSERT_TRUE(PDF_set_option(p, ("Encoding={mine-own={" + path + "}}").c_str())) << PDF_get_errmsg(p);
  // 'B' has no line in the file, so it comes out as the same three bytes the built-in test expects
  // for an undefined cp1252 byte.
  EXPECT_EQ(Convert(p, "mine-own", "A\x80\xE9" "B"), "A\xE2\x82\xAC\xC3\xA9\xEF\xBF\xBD");
  EXPECT_EQ(Convert(p, "unknown-own", "A"), "<null>");
  PDF_delete(p);
}

TEST(CodePage, BadOptionsAndFilesAreRefused) {
  VrnTempDir dir;
  std::string bad = dir.Path() + "/bad.cpg";
  std::ofstream(bad) << "0x0041\n";
  std::string big = dir.Path() + "/big.cpg";
  // 256 does not fit in a byte, so this file is refused as well.
  std::ofstream(big) << "0x0041 256\n";
  PDF* p = PDF_new();
  EXPECT_FALSE(PDF_set_option(p, ("Encoding={bad={" + bad + "}}").c_str()));
  EXPECT_NE(std::string(PDF_get_errmsg(p)).find(":1:"), std::string::npos);
  EXPECT_FALSE(PDF_set_option(p, ("Encoding={big={" + big + "}}").c_str()));
  EXPECT_FALSE(PDF_set_option(p, ("Encoding={x={" + dir.Path() + "/missing.cpg}}").c_str()));
  // An Encoding value without braces and an option name other than Encoding are both refused.
  EXPECT_FALSE(PDF_set_option(p, "Encoding=broken"));
  EXPECT_FALSE(PDF_set_option(p, "other=1"));
  PDF_delete(p);
}
