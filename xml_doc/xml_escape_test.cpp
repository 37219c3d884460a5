/*
 * Checks escaping against fixed outputs, including blanked control bytes, unchanged UTF-8 and high
 * bytes, and empty text, then checks unescaping and a round trip.
 */
#include "xml_doc/xml_escape.h"

#include <gtest/gtest.h>

#include <string>

TEST(XmlText, EscapesOnceAndUnescapesOnce) {
  struct Case {
    std::string in, escaped;
  } cases[] = {
      {"a<b & c", "a&lt;b &amp; c"},
      {"\"q\" 'a' >", "&quot;q&quot; 'a' &gt;"},
      {"&lt;", "&amp;lt;"},
      {std::string("\x01\x08\x0b\x0c\x0e\x1f", 6) + "\t\n\r", "      \t\n\r"},
      {std::string("\0x", 2), " x"},
      {"\xc3\xa9\x80\xff", "\xc3\xa9\x80\xff"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetEscapedXmlText(c.in), c.escaped) << c.in;
  }
  EXPECT_EQ(GetEscapedXmlText("\x01<", true), "\x01&lt;");
  EXPECT_TRUE(IsXmlForbiddenChar(0x0B));
  EXPECT_FALSE(IsXmlForbiddenChar('\t'));
  // Only the four known entities are replaced; &apos;, unknown entities and a trailing '&' stay as
  // they are.
  EXPECT_EQ(GetUnescapedXmlText("&amp;lt; &quot;&lt;&gt;&amp; &apos; &unknown; &"),
            "&lt; \"<>& &apos; &unknown; &");
  EXPECT_EQ(GetUnescapedXmlText(GetEscapedXmlText("a<b & \"c\" &amp;")), "a<b & \"c\" &amp;");
}
