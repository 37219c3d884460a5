#include "platform/osl/strings.h"

#include <gtest/gtest.h>

#include <climits>

TEST(OslStrings, NumbersAndCase) {
  EXPECT_EQ(ItoA(0), "0");
  EXPECT_EQ(ItoA(-42), "-42");
  EXPECT_EQ(ItoA(INT64_MIN), "-9223372036854775808");
  char buf[24];
  EXPECT_STREQ(ItoA(7777, buf), "7777");
  EXPECT_EQ(ToLower("AbC\xC9"), "abc\xC9");
  EXPECT_EQ(ToUpper("aBc\xE9"), "ABC\xE9");
  std::string s = "MiXeD";
  ToLower2(s);
  EXPECT_EQ(s, "mixed");
}

TEST(OslStrings, CaseInsensitiveComparison) {
  EXPECT_TRUE(StrCmpI("QxHost", "qxhost"));
  EXPECT_FALSE(StrCmpI("qxhost", "qxhost2"));
  EXPECT_EQ(cmp_nocase("abc", "ABC"), 0);
  EXPECT_LT(cmp_nocase("ab", "abc"), 0);
  EXPECT_GT(cmp_nocase("b", "A"), 0);
  EXPECT_LT(cmp_nocase("z", "\xC0"), 0);  // high bytes sort after ASCII
  NoCaseLess less;
  EXPECT_FALSE(less("Key", "kEY"));
  EXPECT_FALSE(RandomNumber().empty());
}

// Every pair of byte values, in the word-wide pass and in its tail: equal
// without regard to case exactly when AsciiLower makes them equal, and then
// hashed alike. A word lower-cased at once changes 'A'-'Z' and nothing else.
TEST(OslStrings, CaseFoldingOfWholeWords) {
  for (int b = 0; b < 256; ++b) {
    for (int c = 0; c < 256; ++c) {
      bool same = AsciiLower(static_cast<char>(b)) == AsciiLower(static_cast<char>(c));
      // Tails of 1 to 7 bytes alone, and after two whole words.
      for (size_t length : {1, 2, 4, 7, 17}) {
        for (size_t place : {size_t{0}, length / 2, length - 1}) {
          std::string x = std::string("Name.of.a.setting").substr(0, length);
          std::string y = std::string("nAME.OF.A.SETTING").substr(0, length);
          x[place] = static_cast<char>(b);
          y[place] = static_cast<char>(c);
          ASSERT_EQ(StrCmpI(x, y), same) << b << " " << c << " at " << place << " of " << length;
          if (same) {
            ASSERT_EQ(HashNoCase(x), HashNoCase(y)) << b << " " << c;
          }
        }
      }
    }
    uint64_t word = 0x0101010101010101ull * static_cast<uint64_t>(b);
    ASSERT_EQ(AsciiLowerWord(word), 0x0101010101010101ull * static_cast<unsigned char>(AsciiLower(static_cast<char>(b))));
  }
  EXPECT_NE(HashNoCase("printer0000001"), HashNoCase("printer0000002"));
  EXPECT_NE(HashNoCase(""), HashNoCase(std::string(1, '\0')));
}

// Every byte value at every place of texts long enough for the word-wide
// pass and its tail: a control byte (not tab) or DEL is found wherever it
// stands, and nothing else is.
TEST(OslStrings, ControlBytesAreFoundAtEveryPlace) {
  for (size_t length : {1, 7, 8, 9, 17, 24}) {
    for (size_t place = 0; place < length; ++place) {
      for (int b = 0; b < 256; ++b) {
        std::string text(length, 'a');
        text[place] = static_cast<char>(b);
        bool control = (b < 0x20 && b != '\t') || b == 0x7F;
        ASSERT_EQ(HasControlByteExceptTab(text), control) << "byte " << b << " at " << place << " of " << length;
      }
    }
  }
  EXPECT_FALSE(HasControlByteExceptTab(""));
  EXPECT_FALSE(HasControlByteExceptTab("\t\t\t\t\t\t\t\t\t tabs and text \xC3\xA9\xFF\x80"));
  EXPECT_TRUE(HasControlByteExceptTab(std::string("\t\t\t\t\t\t\t\t\t\x01", 10)));
}

// The rule for names that become a part of a file name (an export's
// installation name, an extracted configuration's file and sections):
// nothing that leaves the folder, no path step, no control byte, tab
// included, unlike HasControlByteExceptTab.
TEST(OslStrings, PathSafeNamesHoldNoSeparatorPathStepOrControlByte) {
  for (const char* good : {"qxmain", "qx main", "Qx-1.2", "..x", "a..", "\xC3\xBC" "ber"}) {
    EXPECT_TRUE(IsPathSafeName(good)) << good;
  }
  for (const char* bad : {"", ".", "..", "../etc", "a/b", "a\\b", "tab\there", "line\nbreak", "cr\r", "del\x7f"}) {
    EXPECT_FALSE(IsPathSafeName(bad)) << bad;
  }
  EXPECT_TRUE(HasControlByteOrTab("a\tb"));
  EXPECT_FALSE(HasControlByteExceptTab("a\tb"));
  EXPECT_TRUE(HasLineBreak("a\rb"));
  EXPECT_TRUE(HasLineBreak("a\nb"));
  EXPECT_FALSE(HasLineBreak("a\tb\x01"));
}
