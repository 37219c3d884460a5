#include "xml_doc/xml_doc.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "test_support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kGolden = std::string(VRN_SOURCE_ROOT) + "/xml_doc/testdata/golden.xml";

// The document the golden file was written for by hand.
void BuildGoldenDocument(CXmlDoc& doc) {
  doc.CreateDoc("updates");
  doc.SetAttr("z", "it's last");
  doc.SetAttr("a", "first & \"quoted\"");
  CXmlElem* entry = doc.CreateElem("entry");
  entry->SetAttr("note", "two\nlines\ttab");
  entry->SetAttr("name", "x<y");
  entry->SetText("a<b & c");
  doc.CreateElem("empty");
  CXmlElem* mixed = doc.CreateElem("mixed");
  mixed->SetText("after children");
  CXmlElem* child = mixed->CreateElem("child");
  child->SetText("\x01tab\there\r\nline");
  child->CreateElem("leaf");
  CXmlElem* literal = doc.CreateElem("literal");
  literal->SetText("&lt;");
  literal->SetText("a second text is not written");
  CXmlElem* utf8 = doc.CreateElem("utf8");
  utf8->SetAttr("city", "Z\xc3\xbcrich");
  utf8->SetText("\xc3\xa9");
}

std::string ReadMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const CXmlDocException& e) {
    return e.GetMessage();
  }
  return "(no exception)";
}

bool HasXmllint() { return std::system("command -v xmllint >/dev/null 2>&1") == 0; }

}  // namespace

TEST(XmlDoc, WritesTheGoldenBytesAndAValidFile) {
  VrnTempDir dir;
  CXmlDoc doc;
  BuildGoldenDocument(doc);
  const std::string path = dir.File("comlist.xml");
  doc.WriteXml(path);
  VrnExpectGolden(kGolden, VrnReadFile(path));
  VrnExpectGolden(kGolden, doc.WriteXmlText());
  // The file may hold secrets (an update list holds configuration values).
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  if (HasXmllint()) {
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
  }

  // What the setters stored reads back as it was set (control bytes blank).
  std::string text;
  doc.GetText(text);
  EXPECT_EQ(text, "");
  CXmlNodeIterator it;
  doc.GetChildsIter(it);
  ASSERT_TRUE(it.HasMore());
  EXPECT_EQ(it.Current()->GetText(), "a<b & c");
  std::map<std::string, std::string> attributes;
  it.Current()->GetAllAttr(attributes);
  EXPECT_EQ(attributes, (std::map<std::string, std::string>{{"name", "x<y"},
                                                              {"note", "two\nlines\ttab"}}));
}

TEST(XmlDoc, ReadingAndWritingKeepsTheBytesAndAddsAtTheEnd) {
  VrnTempDir dir;
  const std::string path = dir.File("update.xml");
  fs::copy_file(kGolden, path);
  const std::string old_bytes = VrnReadFile(path);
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
  std::setlocale(LC_ALL, "C");
  ::unsetenv("LC_ALL");
}

TEST(XmlDoc, RefusesDocumentTypesAndWhatIsNoDocument) {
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
    std::string message = ReadMessage([&] { doc.ReadXmlText(text); });
    EXPECT_EQ(message.rfind("Error during CXmlDoc::ReadXml: ", 0), 0u) << text << " -> " << message;
    EXPECT_FALSE(doc.HasDocument()) << text;
  }
  EXPECT_NE(ReadMessage([&] { doc.ReadXmlText(refused[0]); }).find("document type declaration is not accepted"),
            std::string::npos);

  VrnTempDir dir;
  for (const std::string& path : {dir.File("missing.xml"), dir.Path()}) {
    std::string message = ReadMessage([&] { doc.ReadXml(path); });
    EXPECT_NE(message.find("CXmlDoc::ReadXml"), std::string::npos) << message;
    EXPECT_NE(message.find(path), std::string::npos) << message;
  }
  // Nesting is bounded: the writer walks the tree recursively.
  std::string deep;
  for (int i = 0; i < 2000; ++i) deep += "<a>";
  for (int i = 0; i < 2000; ++i) deep += "</a>";
  EXPECT_NE(ReadMessage([&] { doc.ReadXmlText(deep); }).find("nested deeper"), std::string::npos);
  // A parse after a refused one works with the same parser.
  doc.ReadXmlText("<r>\n  <a> kept </a>\n  <b>  </b>\n</r>");
  EXPECT_EQ(doc.WriteXmlText(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r>\r\n\t<a> kept </a>\r\n\t<b>  </b></r>");
}

TEST(XmlDoc, ReadsTextAsTheWriterAndGettersSeeIt) {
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
  EXPECT_NE(ReadMessage([&] { doc.ReadXmlText(deep + "</b>"); }).find("is no XML document"),
            std::string::npos);
  // The deepest document that is read.
  deep.clear();
  for (int i = 0; i < 1024; ++i) deep += "<a>";
  for (int i = 0; i < 1024; ++i) deep += "</a>";
  doc.ReadXmlText(deep);
  EXPECT_TRUE(doc.HasChildren());
}

TEST(XmlDoc, AFailedWriteThrowsAndLeavesTheOldFile) {
  VrnTempDir dir;
  const std::string path = dir.File("update.xml");
  VrnWriteFile(path, "old contents");
  CXmlDoc doc;
  doc.CreateDoc("r");
  for (int i = 0; i < 100; ++i) doc.CreateElem("entry")->SetText("some text to fill the file");

  // A file size limit makes every write past 64 bytes fail, for root too.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit old_limit;
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit limit = old_limit;
  limit.rlim_cur = 64;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::string message = ReadMessage([&] { doc.WriteXml(path); });
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_EQ(message.rfind("Error during CXmlDoc::WriteXml: cannot write " + path, 0), 0u) << message;
  EXPECT_EQ(VrnReadFile(path), "old contents");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

  message = ReadMessage([&] { doc.WriteXml(dir.File("no/such/dir/update.xml")); });
  EXPECT_NE(message.find("CXmlDoc::WriteXml"), std::string::npos);
  fs::create_directory(dir.File("taken"));
  VrnWriteFile(dir.File("taken/inside"), "x");
  message = ReadMessage([&] { doc.WriteXml(dir.File("taken")); });
  EXPECT_NE(message.find("CXmlDoc::WriteXml"), std::string::npos);
  EXPECT_EQ(VrnReadFile(dir.File("taken/inside")), "x");

  // Without a document nothing is written, and no file made.
  CXmlDoc empty;
  empty.WriteXml(dir.File("never.xml"));
  EXPECT_FALSE(fs::exists(dir.File("never.xml")));
  EXPECT_EQ(empty.WriteXmlText(), "");
}

TEST(XmlDoc, ErrorsNameTheOperation) {
  CXmlDoc doc;
  doc.CreateDoc("r");
  EXPECT_EQ(ReadMessage([&] { doc.CreateElem("a&b"); }),
            "DOMException during CXmlElem::CreateElem  Exception message: DOMExceptionCode 5");
  EXPECT_EQ(ReadMessage([&] { doc.SetAttr("x y", "v"); }),
            "DOMException during CXmlElem::SetAttr  Exception message: DOMExceptionCode 5");
  EXPECT_EQ(ReadMessage([&] { doc.SetText("\xc3"); }),
            "os_exception during CXmlElem::SetText  Exception message: the text is not valid UTF-8");
  EXPECT_EQ(ReadMessage([&] { CXmlDoc().CreateDoc("<bad>"); }).rfind("DOMException during CXmlDoc::CreateDoc", 0),
            0u);
  CXmlDoc empty;
  EXPECT_EQ(ReadMessage([&] { empty.CreateElem("a"); }),
            "Error during CXmlElem::CreateElem: the wrapper holds no element");
  EXPECT_EQ(ReadMessage([&] { empty.HasChildren(); }),
            "Error during CXmlElem::HasChildren: the wrapper holds no element");
  CXmlNodeIterator it;
  EXPECT_FALSE(it.HasMore());
  EXPECT_NE(ReadMessage([&] { it.Current(); }).find("CXmlNodeIterator::Current"), std::string::npos);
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
  EXPECT_EQ(it.Size(), 2u);
  doc.CreateDoc("again");  // releases every wrapper and the old document
  EXPECT_EQ(doc.GetName(), "again");
  EXPECT_FALSE(doc.HasChildren());
  doc.DeleteDoc();
  EXPECT_FALSE(doc.HasDocument());
  auto* heap = new CXmlDoc;  // deleted through its base, as the update list does
  heap->CreateDoc("r");
  heap->CreateElem("x");
  delete static_cast<CXmlElem*>(heap);
}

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
  EXPECT_EQ(GetUnescapedXmlText("&amp;lt; &quot;&lt;&gt;&amp; &apos; &unknown; &"),
            "&lt; \"<>& &apos; &unknown; &");
  EXPECT_EQ(GetUnescapedXmlText(GetEscapedXmlText("a<b & \"c\" &amp;")), "a<b & \"c\" &amp;");
}
