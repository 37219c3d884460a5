/*
 * Tests the document wrapper through its public calls. Reading and rewriting the golden file
 * leaves its bytes unchanged, and an added element lands just before the root's end tag. UTF-8
 * text survives both the C and C.UTF-8 locales as well as a Latin-1 input, and root-name checks
 * agree with the XML library's DOM on every listed name. Two death tests run in a fresh process so
 * the library starts only inside them. The remaining tests pin the error messages, the document
 * wrapper's ownership of element wrappers, and where an attribute set twice ends up.
 */
#include "xml_doc/xml_doc.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support/test_support.h"
#include "xml_doc/utf8_text.h"
#include "xml_doc/xml_doc_test_util.h"
#include "xml_doc/xml_library.h"

namespace fs = std::filesystem;

TEST(XmlDoc, ReadingAndWritingKeepsTheBytesAndAddsAtTheEnd) {
  VrnTempDir dir;
  const std::string path = dir.File("update.xml");
  fs::copy_file(XmlGoldenPath(), path);
  const std::string old_bytes = VrnReadFile(path);
  // Three rounds with fresh wrappers show that a read and write pair stays stable, not just right
  // once.
  for (int round = 0; round < 3; ++round) {
    CXmlDoc doc;
    doc.ReadXml(path);
    doc.WriteXml(path);
    ASSERT_EQ(VrnReadFile(path), old_bytes) << "round " << round;
  }

  CXmlDoc doc;
  doc.ReadXml(path);
  std::string name;
  doc.GetName(name);
  EXPECT_EQ(name, "updates");
  std::vector<std::string> names, texts;
  CXmlNodeIterator it;
  doc.GetChildsIter(it);
  for (; it.HasMore(); it.Next()) {
    names.push_back(it.Current()->GetName());
    texts.push_back(it.Current()->GetText());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"entry", "empty", "mixed", "literal", "utf8"}));
  // Decoded once by the parser and never again: "&amp;lt;" is the text "&lt;".
  EXPECT_EQ(texts, (std::vector<std::string>{"a<b & c", "", "after children", "&lt;", "\xc3\xa9"}));
  EXPECT_TRUE(doc.HasChildren());

  CXmlElem* added = doc.CreateElem("parameter");
  added->SetAttr("name", "host");
  added->SetText("prn1");
  doc.WriteXml(path);
  const std::string tail = "</updates>";
  // The new child is written at depth 1 (CR LF and one tab) just before the root end tag, which
  // has no line end after it.
  const std::string expected = old_bytes.substr(0, old_bytes.size() - tail.size()) +
                               "\r\n\t<parameter name=\"host\">prn1</parameter>" + tail;
  EXPECT_EQ(VrnReadFile(path), expected);
}

TEST(XmlDoc, TextSurvivesUnderEveryLocale) {
  for (const char* locale : {"C", "C.UTF-8"}) {
    ::setenv("LANG", locale, 1);
    ::setenv("LC_ALL", locale, 1);
    std::setlocale(LC_ALL, locale);
    VrnTempDir dir;
    CXmlDoc doc;
    doc.CreateDoc("r\xc3\xa9");
    doc.SetAttr("n\xc3\xa9", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    doc.SetText("caf\xc3\xa9");
    doc.WriteXml(dir.File("a.xml"));
    const std::string bytes = VrnReadFile(dir.File("a.xml"));
    EXPECT_NE(bytes.find("<r\xc3\xa9 n\xc3\xa9=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\">caf\xc3\xa9</r\xc3\xa9>"),
              std::string::npos)
        << locale << ": " << bytes;
    CXmlDoc back;
    back.ReadXml(dir.File("a.xml"));
    EXPECT_EQ(back.GetText(), "caf\xc3\xa9") << locale;
    EXPECT_EQ(back.GetName(), "r\xc3\xa9") << locale;
    std::map<std::string, std::string> attributes;
    back.GetAllAttr(attributes);
    EXPECT_EQ(attributes["n\xc3\xa9"], "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80") << locale;
    // A document in another declared encoding comes out as UTF-8 too.
    back.ReadXmlText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xe9</r>");
    EXPECT_EQ(back.GetText(), "caf\xc3\xa9") << locale;
  }
  // LANG keeps the last value set; only LC_ALL and the C locale are reset.
  std::setlocale(LC_ALL, "C");
  ::unsetenv("LC_ALL");
}

// Whether the DOM makes a document of that root name.
bool DomTakesRootName(const std::string& name) {
  using namespace xercesc;
  vrn_xml::StartXmlLibrary();
  static const XMLCh core[] = u"Core";
  DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(core);
  try {
    // The DOM refuses a name by throwing DOMException; an accepted document is released at once.
    implementation->createDocument(nullptr, vrn_xml::Widen(name).c_str(), nullptr)->release();
    return true;
  } catch (const DOMException&) {
    return false;
  }
}

TEST(XmlDoc, ARootNameIsTakenExactlyWhenTheDomTakesIt) {
  // Most root names are checked without the DOM; the verdict is the DOM's.
  for (const std::string name :
       {"r", "updates", "_x", "x-1.y", "r\xc3\xa9", "\xe6\x97\xa5", "xml", "xmlns", "XMLNS", "a:b",
        ":a", "a:", "a::b", "xmlns:a", "1a", "-a", "", "a b", "<bad>", "a\xcc\x80"}) {
    // XmlErrorOf yields "(no exception)" when the call returns normally, so this is true exactly
    // when CreateDoc accepted the name.
    const bool taken = XmlErrorOf([&] { CXmlDoc().CreateDoc(name); }) == "(no exception)";
    EXPECT_EQ(taken, DomTakesRootName(name)) << name;
  }
}

TEST(XmlDocDeathTest, ABadNameInADocumentMadeBeforeAnyReadSaysWhy) {
  // In a process of its own, so that the XML library has not started: the
  // refusal takes its text from it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child name must be refused with the same message even before any read has started the
  // library, and the failed call must leave the document as an empty root.
  EXPECT_EXIT(
      {
        CXmlDoc doc;
        doc.CreateDoc("r");
        const bool said = XmlErrorOf([&] { doc.CreateElem("a&b"); }) ==
                          "DOMException during CXmlElem::CreateElem  Exception message: "
                          "DOMExceptionCode 5";
        std::exit(said && doc.WriteXmlText().find("<r />") != std::string::npos ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(XmlDocDeathTest, ADocumentMadeBeforeTheLibraryStartedEndsBeforeIt) {
  // A document that lives until exit (a static one), made before anything
  // started the library and reading after: its reader goes before the
  // library ends.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // ReadXmlText makes the reader after the static document was constructed; exit code 0 needs the
  // destruction at exit to finish without a crash.
  EXPECT_EXIT(
      {
        static CXmlDoc doc;
        doc.ReadXmlText("<r a=\"1\"/>");
        std::exit(doc.HasDocument() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(XmlDoc, ErrorsNameTheOperation) {
  CXmlDoc doc;
  doc.CreateDoc("r");
  EXPECT_EQ(XmlErrorOf([&] { doc.CreateElem("a&b"); }),
            "DOMException during CXmlElem::CreateElem  Exception message: DOMExceptionCode 5");
  EXPECT_EQ(XmlErrorOf([&] { doc.SetAttr("x y", "v"); }),
            "DOMException during CXmlElem::SetAttr  Exception message: DOMExceptionCode 5");
  // A lone lead byte is a truncated sequence, so StoreCheckedText throws Utf8Error, reported under
  // the os_exception prefix.
  EXPECT_EQ(XmlErrorOf([&] { doc.SetText("\xc3"); }),
            "os_exception during CXmlElem::SetText  Exception message: the text is not valid UTF-8");
  EXPECT_EQ(XmlErrorOf([&] { CXmlDoc().CreateDoc("<bad>"); }).rfind("DOMException during CXmlDoc::CreateDoc", 0),
            0u);
  CXmlDoc empty;
  // A wrapper that never made a document holds no node, so AsElement fails before anything else
  // runs.
  EXPECT_EQ(XmlErrorOf([&] { empty.CreateElem("a"); }),
            "Error during CXmlElem::CreateElem: the wrapper holds no element");
  EXPECT_EQ(XmlErrorOf([&] { empty.HasChildren(); }),
            "Error during CXmlElem::HasChildren: the wrapper holds no element");
  CXmlNodeIterator it;
  EXPECT_FALSE(it.HasMore());
  EXPECT_NE(XmlErrorOf([&] { it.Current(); }).find("CXmlNodeIterator::Current"), std::string::npos);
}

TEST(XmlDoc, WrappersBelongToTheDocument) {
  CXmlDoc doc;
  doc.CreateDoc("r");
  CXmlElem* a = doc.CreateElem("a");
  a->CreateElem("b");
  EXPECT_TRUE(a->HasChildren());
  EXPECT_FALSE(doc.CreateElem("c")->HasChildren());
  EXPECT_EQ(a->GetOwner(), &doc);
  EXPECT_EQ(doc.GetOwner(), &doc);
  CXmlNodeIterator it;
  doc.GetChildsIter(it);
  // Only the two direct child elements, a and c, are counted; b is a grandchild.
  EXPECT_EQ(it.Size(), 2u);
  doc.CreateDoc("again");  // releases every wrapper and the old document
  EXPECT_EQ(doc.GetName(), "again");
  EXPECT_FALSE(doc.HasChildren());
  doc.DeleteDoc();
  EXPECT_FALSE(doc.HasDocument());
  auto* heap = new CXmlDoc;  // deleted through its base, as the update list does
  heap->CreateDoc("r");
  heap->CreateElem("x");
  // Deleting through a CXmlElem pointer relies on the virtual destructor to run CXmlDoc's
  // destructor and free the document.
  delete static_cast<CXmlElem*>(heap);
}

TEST(XmlDoc, AnAttributeSetAgainIsReplacedWhereItStands) {
  CXmlDoc doc;
  doc.CreateDoc("r");
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"b", "1"}, {"a", "2"}, {"c", "3"}, {"a", "4"}, {"c", "5"}, {"ab", "6"}}) {
    doc.SetAttr(name, value);
  }
  std::map<std::string, std::string> attributes;
  doc.GetAllAttr(attributes);
  // Replaced values keep their slot, and "ab" sorts between "a" and "b" by byte comparison.
  EXPECT_EQ(attributes, (std::map<std::string, std::string>{
                            {"a", "4"}, {"ab", "6"}, {"b", "1"}, {"c", "5"}}));
  // Attributes come out in name order, and " />" closes the root because it has neither text nor
  // children.
  EXPECT_EQ(doc.WriteXmlText(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r a=\"4\" ab=\"6\" b=\"1\" c=\"5\" />");
}
