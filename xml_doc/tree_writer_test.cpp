/*
 * Checks the document writer end to end. One hand-built tree must give exactly the golden bytes
 * through both WriteXml and WriteXmlText. The written file must be owner-only and, when xmllint is
 * installed, well-formed. A failing write must throw and leave the target and its directory as
 * they were. Reading back what the setters stored shows that escaping happens only on output.
 */
#include "xml_doc/tree_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "test_support/test_support.h"
#include "xml_doc/xml_doc.h"
#include "xml_doc/xml_doc_test_util.h"

namespace fs = std::filesystem;

namespace {

// The document the golden file was written for by hand.
void BuildGoldenDocument(CXmlDoc& doc) {
  doc.CreateDoc("updates");
  // Set before "a" but written after it, because attributes go out in name order.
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
  // The leading control byte is stored as a blank; the tab, CR and LF stay as they are.
  child->SetText("\x01tab\there\r\nline");
  child->CreateElem("leaf");
  CXmlElem* literal = doc.CreateElem("literal");
  literal->SetText("&lt;");
  // Appends a second text node; the golden bytes show only the first.
  literal->SetText("a second text is not written");
  CXmlElem* utf8 = doc.CreateElem("utf8");
  utf8->SetAttr("city", "Z\xc3\xbcrich");
  utf8->SetText("\xc3\xa9");
}

bool HasXmllint() { return std::system("command -v xmllint >/dev/null 2>&1") == 0; }

}  // namespace

TEST(XmlWriter, WritesTheGoldenBytesAndAValidFile) {
  VrnTempDir dir;
  CXmlDoc doc;
  BuildGoldenDocument(doc);
  const std::string path = dir.File("comlist.xml");
  doc.WriteXml(path);
  VrnExpectGolden(XmlGoldenPath(), VrnReadFile(path));
  VrnExpectGolden(XmlGoldenPath(), doc.WriteXmlText());
  // The file may hold secrets (an update list holds configuration values).
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  if (HasXmllint()) {
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
  }

  // What the setters stored reads back as it was set (control bytes blank).
  std::string text;
  // The root has attributes and children but no text node, so the getter gives the empty string.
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

TEST(XmlWriter, AFailedWriteThrowsAndLeavesTheOldFile) {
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
  std::string message = XmlErrorOf([&] { doc.WriteXml(path); });
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  // rfind at position 0 checks that the message starts with this prefix.
  EXPECT_EQ(message.rfind("Error during CXmlDoc::WriteXml: cannot write " + path, 0), 0u) << message;
  EXPECT_EQ(VrnReadFile(path), "old contents");
  // Only the old file remains, so the temporary file of the failed write is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

  message = XmlErrorOf([&] { doc.WriteXml(dir.File("no/such/dir/update.xml")); });
  EXPECT_NE(message.find("CXmlDoc::WriteXml"), std::string::npos);
  fs::create_directory(dir.File("taken"));
  VrnWriteFile(dir.File("taken/inside"), "x");
  // A non-empty directory standing at the target cannot be replaced, and its contents stay.
  message = XmlErrorOf([&] { doc.WriteXml(dir.File("taken")); });
  EXPECT_NE(message.find("CXmlDoc::WriteXml"), std::string::npos);
  EXPECT_EQ(VrnReadFile(dir.File("taken/inside")), "x");

  // Without a document nothing is written, and no file made.
  CXmlDoc empty;
  empty.WriteXml(dir.File("never.xml"));
  EXPECT_FALSE(fs::exists(dir.File("never.xml")));
  EXPECT_EQ(empty.WriteXmlText(), "");
}
