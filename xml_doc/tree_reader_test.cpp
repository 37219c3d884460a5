#include "xml_doc/tree_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/test_support.h"
#include "xml_doc/xml_doc.h"
#include "xml_doc/xml_doc_test_util.h"

TEST(XmlReader, RefusesDocumentTypesAndWhatIsNoDocument) {
  CXmlDoc doc;
  const char* refused[] = {
      "<!DOCTYPE r [<!ENTITY e \"expanded\">]><r>&e;</r>",
      "<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r/>",
      "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><r>&c;&c;&c;</r>",
      "<r>&undeclared;</r>",
      "<r><a></r>",
      "",
      "plain text",
      "<?xml version=\"1.0\"?>",
      "<r/><second/>",
      "<?xml version=\"1.1\"?><r>&#1;</r>",
  };
  for (const char* text : refused) {
    doc.CreateDoc("previous");
    std::string message = XmlErrorOf([&] { doc.ReadXmlText(text); });
    EXPECT_EQ(message.rfind("Error during CXmlDoc::ReadXml: ", 0), 0u) << text << " -> " << message;
    EXPECT_FALSE(doc.HasDocument()) << text;
  }
  // The declaration is refused before either subset is read: a broken
  // internal subset is not what is reported.
  for (const char* text : {refused[0], "<!DOCTYPE r [<!ENTITY a \"x\"><!broken>]><r/>"}) {
    EXPECT_EQ(XmlErrorOf([&] { doc.ReadXmlText(text); }),
              "Error during CXmlDoc::ReadXml: the text is no XML document: a document type "
              "declaration is not accepted")
        << text;
  }
  // Only a declaration is refused as one: the words in a comment do not
  // hide the real error.
  EXPECT_EQ(XmlErrorOf([&] { doc.ReadXmlText("<r>&amp</r><!-- <!DOCTYPE r> -->"); }),
            "Error during CXmlDoc::ReadXml: the text is no XML document: line 1, column 8: "
            "unterminated entity reference 'amp'");

  VrnTempDir dir;
  for (const std::string& path : {dir.File("missing.xml"), dir.Path()}) {
    std::string message = XmlErrorOf([&] { doc.ReadXml(path); });
    EXPECT_NE(message.find("CXmlDoc::ReadXml"), std::string::npos) << message;
    EXPECT_NE(message.find(path), std::string::npos) << message;
  }
  // Nesting is bounded: the writer walks the tree recursively.
  std::string deep;
  for (int i = 0; i < 2000; ++i) deep += "<a>";
  for (int i = 0; i < 2000; ++i) deep += "</a>";
  EXPECT_NE(XmlErrorOf([&] { doc.ReadXmlText(deep); }).find("nested deeper"), std::string::npos);
  // A parse after a refused one works with the same parser.
  doc.ReadXmlText("<r>\n  <a> kept </a>\n  <b>  </b>\n</r>");
  EXPECT_EQ(doc.WriteXmlText(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r>\r\n\t<a> kept </a>\r\n\t<b>  </b></r>");
}

TEST(XmlReader, ReadsTextAsTheWriterAndGettersSeeIt) {
  // Character data next to each other is one text; a comment does not
  // separate it, a processing instruction and a CDATA section do, and only
  // text is read and written (the first text of an element).
  struct Case {
    const char* in;
    const char* text;   // GetText of the root
    const char* body;   // what the writer writes after the declaration
  } cases[] = {
      {"<r>a<!--c-->b</r>", "ab", "\r\n<r>ab</r>"},
      {"<r>a<?p x?>b</r>", "a", "\r\n<r>a</r>"},
      {"<r><?p x?>b</r>", "b", "\r\n<r>b</r>"},
      {"<r>a<![CDATA[x]]>b</r>", "a", "\r\n<r>a</r>"},
      {"<r><![CDATA[x]]></r>", "", "\r\n<r />"},
      {"<r>&lt;&#38;&#x41;&gt;&quot;&apos;</r>", "<&A>\"'", "\r\n<r>&lt;&amp;A&gt;&quot;'</r>"},
      {"<r>x&#13;y\r\nz</r>", "x\ry\nz", "\r\n<r>x&#13;y\nz</r>"},
      {"<r a=\"1\t2&#9;3\"/>", "", "\r\n<r a=\"1 2&#9;3\" />"},
      // Layout whitespace goes only beside child elements, a comment or a
      // processing instruction between the pieces changing nothing.
      {"<r> <!--c--> <a/> <?p?> </r>", "", "\r\n<r>\r\n\t<a /></r>"},
      {"<r>&#32;<a/>t</r>", "t", "\r\n<r>\r\n\t<a />t</r>"},
      {"<r><a>  </a>\t</r>", "", "\r\n<r>\r\n\t<a>  </a></r>"},
      {"<?xml version=\"1.0\"?><!--c--><?p?><r/><!--e-->", "", "\r\n<r />"},
      {"<r z=\"1\" a=\"2\" m=\"3\"/>", "", "\r\n<r a=\"2\" m=\"3\" z=\"1\" />"},
      {"<r a:b=\"1\" xmlns:a=\"u\"><a:x/></r>", "",
       "\r\n<r a:b=\"1\" xmlns:a=\"u\">\r\n\t<a:x /></r>"},
  };
  CXmlDoc doc;
  for (const auto& c : cases) {
    doc.ReadXmlText(c.in);
    EXPECT_EQ(doc.GetText(), c.text) << c.in;
    EXPECT_EQ(doc.WriteXmlText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + std::string(c.body))
        << c.in;
  }

  // Too deep and broken later: the parse error is what is reported.
  std::string deep;
  for (int i = 0; i < 1100; ++i) deep += "<a>";
  EXPECT_NE(XmlErrorOf([&] { doc.ReadXmlText(deep + "</b>"); }).find("is no XML document"),
            std::string::npos);
  // The bound is exact: 1,024 levels are read, one more is refused.
  auto nested = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<a>";
    for (int i = 0; i < levels; ++i) text += "</a>";
    return text;
  };
  doc.ReadXmlText(nested(1024));
  EXPECT_TRUE(doc.HasChildren());
  EXPECT_EQ(XmlErrorOf([&] { doc.ReadXmlText(nested(1025)); }),
            "Error during CXmlDoc::ReadXml: the document is nested deeper than 1024 elements");
  EXPECT_FALSE(doc.HasDocument());
}
