#include "soap_gateway/markup_limits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
  std::string out = bom;
  for (char c : text) {
    std::string unit(width, '\0');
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
  for (const Case& c : cases) EXPECT_EQ(StartTagAttributesWithin(c.text, 4), c.within) << c.what;
}
