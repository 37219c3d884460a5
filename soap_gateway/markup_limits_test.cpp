/*
 * Checks the two byte-level looks that run before the XML library, each with a table of cases run
 * in one loop. The first table judges bodies against a bound of four attributes per start tag, in
 * byte-wide, UTF-16, UCS-4 and EBCDIC forms. The second gives bodies with and without an XML
 * declaration and checks both the verdict and the encoding name a refusal reports. Widen and
 * Ebcdic build the non-ASCII bodies from ASCII text, so each case is written as plain markup in
 * the source.
 */
#include "soap_gateway/markup_limits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fills the form's %d with 0 to n-1, so with the default form Attributes(2) is " a0='' a1=''";
// each piece has to fit the 32-byte buffer.
std::string Attributes(int n, const char* form = " a%d=''") {
  std::string out;
  char piece[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(piece, sizeof piece, form, i);
    out += piece;
  }
  return out;
}

// ASCII text in a wider encoding: each character as a code unit of width
// bytes, most significant byte first when bigEndian.
std::string Widen(const std::string& text, size_t width, bool bigEndian, const std::string& bom = "") {
  // The byte order mark, when given, goes first as written and is not widened.
  std::string out = bom;
  for (char c : text) {
    std::string unit(width, '\0');
    // The character lands in the last byte of its unit when big-endian and in the first otherwise:
    // '<' at width 2 gives 00 3C or 3C 00.
    unit[bigEndian ? width - 1 : 0] = c;
    out += unit;
  }
  return out;
}

}  // namespace

TEST(MarkupLimits, CountsAttributesOfEachStartTagOnly) {
  const std::string many = "<a" + Attributes(5) + "/>";
  struct Case {
    const char* what;
    std::string text;
    bool within;  // at most 4 attributes per start tag
  };
  std::vector<Case> cases = {
      {"four attributes", "<a" + Attributes(4) + ">text</a>", true},
      {"five attributes", many, false},
      {"five namespace declarations", "<a" + Attributes(5, " xmlns:p%d='u'") + "/>", false},
      {"four in each of many tags", "<r>" + std::string(50, ' ') + "<a" + Attributes(4) + "/><b" + Attributes(4) + "/></r>", true},
      {"= and > inside values", "<a x='=====>' y=\"'=='\"/>", true},
      {"= in text", "<a>=====</a>", true},
      {"end tag", "<a></a  = = = = = >", true},
      {"comment", "<!--" + many + "--><a/>", true},
      {"comment with dashes", "<!-- - -- " + many + " --->", true},
      {"CDATA section", "<a><![CDATA[" + many + "]] ]]]></a>", true},
      {"after a CDATA section", "<a><![CDATA[x]]>" + many + "</a>", false},
      {"processing instruction", "<?pi " + many + "?" "?><a/>", true},
      {"XML declaration", "<?xml version='1.0' encoding='UTF-8' standalone='yes' a='' b=''?><a/>", true},
      {"declaration", "<!DOCTYPE a = = = = = ><a/>", true},
      {"bytes past ASCII", "\xEF\xBB\xBF<a \xC3\xA4='' b='\xC3\xA4'/>", true},
      {"UTF-16 big-endian", Widen(many, 2, true, "\xFE\xFF"), false},
      {"UTF-16 little-endian", Widen(many, 2, false, "\xFF\xFE"), false},
      {"UTF-16 without a mark", Widen("<?xml version='1.0'?>" + many, 2, false), false},
      {"UTF-16 within", Widen("<a" + Attributes(4) + "/>", 2, true, "\xFE\xFF"), true},
      {"UCS-4", Widen(many, 4, true), false},
      {"UCS-4 little-endian", Widen(many, 4, false), false},
      // "<?xm" in EBCDIC, then a start tag with five attributes.
      {"EBCDIC", std::string("\x4C\x6F\xA7\x94\x6F\x6E\x4C\x81") + std::string(5, '\x7E') + "\x6E", false},
      {"not XML", std::string(1000, '='), true},
      {"empty", "", true},
  };
  // A mismatch prints the case's name, and EXPECT_EQ goes on, so one failing case does not hide
  // the others.
  for (const Case& c : cases) EXPECT_EQ(StartTagAttributesWithin(c.text, 4), c.within) << c.what;
}

namespace {

// ASCII text in EBCDIC code page 037 (the characters a request uses).
std::string Ebcdic(const std::string& text) {
  std::string out;
  for (char c : text) {
    unsigned char e = 0x6F;  // "?"
    if (c >= 'a' && c <= 'i') e = static_cast<unsigned char>(0x81 + (c - 'a'));
    else if (c >= 'j' && c <= 'r') e = static_cast<unsigned char>(0x91 + (c - 'j'));
    else if (c >= 's' && c <= 'z') e = static_cast<unsigned char>(0xA2 + (c - 's'));
    else if (c >= 'A' && c <= 'I') e = static_cast<unsigned char>(0xC1 + (c - 'A'));
    else if (c >= 'J' && c <= 'R') e = static_cast<unsigned char>(0xD1 + (c - 'J'));
    else if (c >= 'S' && c <= 'Z') e = static_cast<unsigned char>(0xE2 + (c - 'S'));
    else if (c >= '0' && c <= '9') e = static_cast<unsigned char>(0xF0 + (c - '0'));
    else {
      // Punctuation is looked up by position, so from and to must keep the same order and length;
      // a character found nowhere keeps the "?" byte set above.
      const std::string from = " .<>='\"/?:-_!";
      const unsigned char to[] = {0x40, 0x4B, 0x4C, 0x6E, 0x7E, 0x7D, 0x7F, 0x61, 0x6F, 0x7A, 0x60, 0x6D, 0x5A};
      size_t at = from.find(c);
      if (at != std::string::npos) e = to[at];
    }
    out += static_cast<char>(e);
  }
  return out;
}

}  // namespace

TEST(MarkupLimits, OnlyDeclaredEncodingsTheLookReadsPass) {
  const std::string tag = "<a x='1'/>";
  struct Case {
    const char* what;
    std::string text;
    bool readable;
    std::string declared;  // the name a refusal gives
  };
  std::vector<Case> cases = {
      {"no declaration", tag, true, ""},
      {"declaration without encoding", "<?xml version='1.0'?>" + tag, true, ""},
      {"UTF-8", "<?xml version='1.0' encoding='UTF-8'?>" + tag, true, ""},
      {"utf-8 in lower case", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone='yes'?>" + tag, true, ""},
      {"US-ASCII", "<?xml version='1.0' encoding='US-ASCII'?>" + tag, true, ""},
      {"UTF-8 after its byte order mark", "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>" + tag, true, ""},
      {"IBM037 declared in ASCII", "<?xml version=\"1.0\" encoding=\"IBM037\"?>" + Ebcdic(tag), false, "IBM037"},
      {"ISO-8859-1", "<?xml version='1.0' encoding='ISO-8859-1'?>" + tag, false, "ISO-8859-1"},
      {"blanks around = and before ?>", "<?xml version = '1.0'\n\tencoding =\r\n\"ebcdic-cp-us\" ?>" + tag, false,
       "ebcdic-cp-us"},
      {"ISO-8859-1 after a UTF-8 byte order mark", "\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?>" + tag,
       false, "ISO-8859-1"},
      {"UTF-16 declared in byte-wide ASCII", "<?xml version='1.0' encoding='UTF-16'?>" + Widen(tag, 2, false), false,
       "UTF-16"},
      {"UTF-16 in UTF-16", Widen("<?xml version='1.0' encoding='UTF-16'?>" + tag, 2, false, "\xFF\xFE"), true, ""},
      {"UTF-16LE without a mark", Widen("<?xml version='1.0' encoding='utf-16le'?>" + tag, 2, false), true, ""},
      {"UTF-16BE", Widen("<?xml version='1.0' encoding='UTF-16BE'?>" + tag, 2, true, "\xFE\xFF"), true, ""},
      {"UTF-16BE in little-endian UTF-16", Widen("<?xml version='1.0' encoding='UTF-16BE'?>" + tag, 2, false),
       false, "UTF-16BE"},
      {"UTF-8 declared in UTF-16", Widen("<?xml version='1.0' encoding='UTF-8'?>" + tag, 2, true, "\xFE\xFF"),
       false, "UTF-8"},
      {"UCS-4 without a declaration", Widen(tag, 4, true, std::string("\x00\x00\xFE\xFF", 4)), true, ""},
      {"UCS-4 declared", Widen("<?xml version='1.0' encoding='UCS-4'?>" + tag, 4, true), false, "UCS-4"},
      {"EBCDIC declared", Ebcdic("<?xml version='1.0' encoding='IBM037'?>" + tag), false, "IBM037"},
      {"EBCDIC undeclared", Ebcdic("<?xml version='1.0'?>" + tag), false, "EBCDIC"},
      {"a name with markup is shown without it", "<?xml version='1.0' encoding='a<b>&c'?>" + tag, false, "a?b??c"},
      {"a long name is shown cut", "<?xml version='1.0' encoding='" + std::string(100, 'U') + "'?>" + tag, false,
       std::string(64, 'U')},
      {"an empty name", "<?xml version='1.0' encoding=''?>" + tag, false, ""},
      // The parser refuses these itself: no declaration the look follows.
      {"a processing instruction named xml-like", "<?xml-stylesheet encoding='IBM037'?>" + tag, true, ""},
      {"an unclosed value", "<?xml version='1.0' encoding='IBM037", true, ""},
      {"empty", "", true, ""},
  };
  for (const Case& c : cases) {
    // Starts from a value neither outcome produces, so the second check shows that a pass leaves
    // declared alone and that a refusal sets it, even to an empty name.
    std::string declared = "untouched";
    EXPECT_EQ(DeclaredEncodingReadable(c.text, declared), c.readable) << c.what;
    EXPECT_EQ(declared, c.readable ? "untouched" : c.declared) << c.what;
  }
}
