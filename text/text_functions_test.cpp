/*
 * Checks the string helpers from the caller's side, mostly through one table of input and expected
 * output. Each row pairs a label with a function of one string; calls that take no input or need
 * extra arguments are wrapped in lambdas that ignore or fix them. A second test builds its
 * expected text with snprintf's "%.32g" so DoubleToString must match printf exactly. Further tests
 * cover a URL round trip of all 256 byte values, case-insensitive ordering, case conversion and
 * the path-separator helpers.
 */
#include "text/text_functions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>

namespace {

// One table case: a label shown when the case fails, the function under test, its input and the
// exact expected result; rows whose function takes no input pass an empty `in`.
struct Row {
  const char* name;
  std::function<std::string(const std::string&)> fn;
  std::string in;
  std::string want;
};

// UrlDecodeInPlace rewrites its argument, so the input is copied first to let the const table
// value be decoded.
std::string Decode(const std::string& s) {
  std::string t = s;
  UrlDecodeInPlace(t);
  return t;
}

// `s` is taken by value so ReplaceAll can change it in place and the copy is returned; the
// arguments go pattern, replacement, target.
std::string Replace(const std::string& pattern, const std::string& repl, std::string s) {
  ReplaceAll(pattern, repl, s);
  return s;
}

}  // namespace

TEST(TextFunctions, TableOfResults) {
  // Each helper is wrapped in a lambda so that defaulted arguments are filled in and every row
  // fits std::function<std::string(const std::string&)>.
  auto html = [](const std::string& s) { return HtmlEscape(s); };
  // With the flag set, runs of blanks are kept visible: the first blank of a run stays and each
  // further one becomes &nbsp;, so "a   b" gives "a &nbsp;&nbsp;b" while single blanks are
  // untouched.
  auto html_blanks = [](const std::string& s) { return HtmlEscape(s, true); };
  auto xml = [](const std::string& s) { return XmlEscape(s); };
  // With the flag set, control bytes pass through as they are; without it the "xml control" row
  // expects bell, vertical tab, 0x1f and NUL to become a space while tab, LF, CR and 0x80 are
  // kept.
  auto xml_keep = [](const std::string& s) { return XmlEscape(s, true); };
  auto js = [](const std::string& s) { return JavaScriptEscape(s); };
  auto enc = [](const std::string& s) { return UrlEncode(s); };
  auto std_enc = [](const std::string& s) { return UrlEncodeStandard(s); };
  auto tl = [](const std::string& s) { return TrimLeft(s); };
  auto tr = [](const std::string& s) { return TrimRight(s); };
  // In the URL rows '&' and '#' encode as %FF and %FE and decode back, while decoding a truncated
  // escape at the end ("ab%4", "ab%") drops it. In the replace rows a replacement that contains
  // the pattern is not searched again, so "banana" gives "baanaanaa", and an empty pattern leaves
  // the text as it is.
  const Row rows[] = {
      {"trim left blanks", tl, "   ", ""},
      {"trim left", tl, "  a b ", "a b "},
      {"trim left keeps tab", tl, "\ta", "\ta"},
      {"trim right", tr, " a b  ", " a b"},
      {"trim right blanks", tr, "  ", ""},
      {"trim right keeps tab", tr, "a\t", "a\t"},
      {"html lt", html, "a<b", "a&lt;b"},
      {"html amp", html, "&", "&amp;"},
      {"html quote", html, "\"", "&quot;"},
      {"html gt", html, "x>y", "x&gt;y"},
      {"html apostrophe", html, "it's", "it&#39;s"},
      {"html blanks off", html, "a   b", "a   b"},
      {"html two blanks", html_blanks, "a  b", "a &nbsp;b"},
      {"html three blanks", html_blanks, "a   b", "a &nbsp;&nbsp;b"},
      {"html one blank", html_blanks, "a b c", "a b c"},
      {"xml entities", xml, "<a href=\"x\">&'", "&lt;a href=&quot;x&quot;&gt;&amp;&apos;"},
      {"xml control", xml, std::string("a\x07" "b\t\n\r\x0b\x1f\x80", 9), "a b\t\n\r  \x80"},
      {"xml keep control", xml_keep, std::string("a\x07", 2), std::string("a\x07", 2)},
      {"xml nul", xml, std::string("a\0b", 3), "a b"},
      {"js script", js, "</script>", "<\\u002fscript>"},
      {"js crlf", js, "a\r\nb", "ab"},
      {"js quotes", js, "\"'\\", "\\\"\\'\\\\"},
      {"js escaped slash not doubled", js, "<\\/", "<\\\\/"},
      {"url enc", enc, "a b&x#y", "a+b%FFx%FEy"},
      {"url percent", enc, "100%", "100%25"},
      {"url high byte", enc, "\xE9", "%E9"},
      {"url kept", enc, "az09,-.;[]_`@\x7f", "az09,-.;[]_`@\x7f"},
      {"url set", enc, "!\"$'()*+/:<=>?\\^{|}~", "%21%22%24%27%28%29%2A%2B%2F%3A%3C%3D%3E%3F%5C%5E%7B%7C%7D%7E"},
      {"url control", enc, "\n", "%0A"},
      {"url decode", Decode, "a+b%FFx%FEy", "a b&x#y"},
      {"url decode A", Decode, "%41", "A"},
      {"url decode AB", Decode, "%41%42", "AB"},
      {"url decode once", Decode, "%2541", "%41"},
      {"url decode short", Decode, "ab%4", "ab"},
      {"url decode lone", Decode, "ab%", "ab"},
      {"url decode ff lower", Decode, "%ff", "&"},
      {"url decode fe lower", Decode, "%fe", "#"},
      {"url decode plus kept", Decode, "%2B", "+"},
      {"url decode raw ff", Decode, "\xff\xfe", "&#"},
      {"url decode not hex", Decode, "%zz1", "%zz1"},
      {"url decode one hex digit", Decode, "%4z1", std::string("\x04" "1")},  // "%x" reads the 4 alone
      {"url std", std_enc, "a b&x#y", "a%20b%26x%23y"},
      {"url std raw ff", std_enc, "\xff", "%26"},
      {"replace", [](const std::string& s) { return Replace("a", "aa", s); }, "banana", "baanaanaa"},
      {"replace empty pattern", [](const std::string& s) { return Replace("", "x", s); }, "abc", "abc"},
      {"double 100", [](const std::string&) { return DoubleToString(100); }, "", "100"},
      {"double 7777", [](const std::string&) { return DoubleToString(7777); }, "", "7777"},
      {"double 0.5", [](const std::string&) { return DoubleToString(0.5); }, "", "0.5"},
      {"double 3.1", [](const std::string&) { return DoubleToString(3.1); }, "",
       "3.1000000000000000888178419700125"},
      {"double -2", [](const std::string&) { return DoubleToString(-2); }, "", "-2"},
      {"unsigned", [](const std::string&) { return UnsignedToString(4294967295u); }, "", "4294967295"},
  };
  // The row's label is streamed into the failure message, so a failing case names itself.
  for (const auto& r : rows) EXPECT_EQ(r.fn(r.in), r.want) << r.name;
}

// Whole numbers take a shorter path than printf; at its edges (zero and
// its sign, 2^53, beyond it, fractions, non-finite numbers) the text must
// stay what "%.32g" prints.
TEST(TextFunctions, DoubleTextIsPrintfsAtTheEdgesOfWholeNumbers) {
  // The cases sit on both sides of 2^53, where consecutive whole doubles stop being one apart
  // (9007199254740994 is the next after 2^53), and include negative zero, fractions, huge, tiny
  // and non-finite values.
  const double cases[] = {0.0, -0.0, 1, -1, 9, 10, 4294967296.0, -4294967297.0,
                          9007199254740991.0, -9007199254740991.0, 9007199254740992.0,
                          -9007199254740992.0, 9007199254740994.0, 1e20, 1e31, 1e32, -1e300,
                          0.5, -0.25, 1.5, 2.0000000000000004, 1e-300,
                          std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  for (double number : cases) {
    char buffer[64];
    // 64 bytes hold the longest of these texts: 32 significant digits plus sign, point and an
    // exponent such as e-324.
    std::snprintf(buffer, sizeof buffer, "%.32g", number);
    std::string want = buffer;
    // A trailing point, if printed, is dropped so the expected text has the same form as
    // DoubleToString's.
    if (!want.empty() && want.back() == '.') want.pop_back();
    EXPECT_EQ(DoubleToString(number), want) << want;
  }
}

TEST(TextFunctions, UrlRoundTripOfEveryByte) {
  std::string all;
  // Byte b sits at index b, so want[0xFE] below addresses the byte 0xFE itself.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string t = UrlEncode(all);
  UrlDecodeInPlace(t);
  // 0xFE and 0xFF come back as '#' and '&': the coding reserves them.
  std::string want = all;
  want[0xFE] = '#';
  want[0xFF] = '&';
  EXPECT_EQ(t, want);
}

TEST(TextFunctions, CompareNoCase) {
  EXPECT_LT(CompareNoCase("ABC", "abd"), 0);
  EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
  // When one string is a prefix of the other, the shorter sorts first.
  EXPECT_LT(CompareNoCase("ab", "abc"), 0);
  EXPECT_GT(CompareNoCase("abc", "ab"), 0);
  // High bytes are negative and sort before ASCII.
  EXPECT_LT(CompareNoCase("\xE9", "a"), 0);
  EXPECT_EQ(CompareNoCase("\xC9", "\xC9"), 0);
  EXPECT_NE(CompareNoCase("\xC9", "\xE9"), 0);  // no case folding above ASCII
}

TEST(TextFunctions, CaseAndSeparators) {
  EXPECT_EQ(LowerCase("QxHost"), "qxhost");
  EXPECT_EQ(UpperCase("qxhost"), "QXHOST");
  std::string s = "MiXed";
  LowerCaseInPlace(s);
  EXPECT_EQ(s, "mixed");
  std::string p = "a/b/c";
  ToNativePathSeparators(p);
  // Separators that are already '/' stay unchanged.
  EXPECT_EQ(p, "a/b/c");
  std::string r = "a\\b\\c";
  ReplaceChar('\\', '/', r);
  EXPECT_EQ(r, "a/b/c");
  EXPECT_FALSE(IsWindows9x());
}
