/*
 * Tests the extension tables through their public functions: case-insensitive keys, overwriting,
 * the ExtDefault fallback, the none converter, the split done by CMimeType with its single error
 * record, and filling the tables from a tree installed with SetSysConfiguration. The fixture
 * empties both tables before and after each test, so no entry passes from one test to another.
 */
#include "settings/extension_tables.h"

#include <gtest/gtest.h>

#include "platform/osl/log_capture.h"
#include "settings/sys_configuration.h"
#include "settings/vocab_test_tree.h"

using vocab_test::Tree;

namespace {
class ExtensionTables : public ::testing::Test {
 protected:
  void SetUp() override { ClearExtensionTablesForTesting(); }
  void TearDown() override { ClearExtensionTablesForTesting(); }
};
}  // namespace

TEST_F(ExtensionTables, MimeTypesByLowerCasedExtensionWithDefault) {
  // found starts as true, so the check below proves that GetMimeType clears it.
  bool found = true;
  EXPECT_EQ(GetMimeType(std::string("doc"), found), "doc");  // a temporary is safe to pass
  EXPECT_FALSE(found);

  SetMimeType("PDF", "application/x-old");
  // Both calls write the key pdf, because SetMimeType lower-cases the extension.
  SetMimeType("pdf", "application/pdf");  // the second text wins
  EXPECT_EQ(GetMimeType("pdf", found), "application/pdf");
  EXPECT_TRUE(found);
  EXPECT_EQ(GetMimeType("PDF", found), "application/pdf");
  EXPECT_TRUE(found);
  EXPECT_EQ(GetMimeType("doc", found), "doc");
  EXPECT_FALSE(found);

  SetMimeType("ExtDefault", "text/plain");
  EXPECT_EQ(GetMimeType("doc", found), "text/plain");
  EXPECT_TRUE(found);

  // The mixed-case key is lower-cased as well, so this removes the pdf entry and the next lookup
  // falls back to ExtDefault.
  RemoveMimeType("Pdf");
  EXPECT_EQ(GetMimeType("pdf", found), "text/plain");
  RemoveMimeType("extdefault");
  // Removing a key that is absent must change nothing.
  RemoveMimeType("never-there");
  // With both entries gone, the extension comes back in its own spelling.
  EXPECT_EQ(GetMimeType("Pdf", found), "Pdf");
  EXPECT_FALSE(found);
}

TEST_F(ExtensionTables, ConvertersWithDefaultAndNone) {
  CNameId pdf("pdf"), doc("doc");
  EXPECT_EQ(GetConverter(doc), NoneConverterId());
  EXPECT_EQ(NoneConverterId().GetText(), "none");
  EXPECT_EQ(DefaultConverterId().GetText(), "default");

  SetConverter(pdf, CNameId("afp2pdf"));
  // CNameId treats PDF and pdf as one id, so this replaces the afp2pdf entry.
  SetConverter(CNameId("PDF"), CNameId("pdfview"));  // same id; overwritten
  EXPECT_EQ(GetConverter(pdf).GetText(), "pdfview");
  EXPECT_EQ(GetConverter(doc), NoneConverterId());

  SetConverter(GetExtDefaultId(), CNameId("textconv"));
  EXPECT_EQ(GetConverter(doc).GetText(), "textconv");
  RemoveConverter(pdf);
  EXPECT_EQ(GetConverter(pdf).GetText(), "textconv");
  RemoveConverter(GetExtDefaultId());
  RemoveConverter(doc);
  EXPECT_EQ(GetConverter(pdf), NoneConverterId());
}

TEST_F(ExtensionTables, MimeTypeSplitsAtTheFirstSlash) {
  SetMimeType("pdf", "application/pdf");
  SetMimeType("multi", "type/sub/more");
  SetMimeType("empty", "");
  SetMimeType("bad", "nonsense");

  struct Case {
    const char* extension;
    const char* type;
    const char* subtype;
    size_t records;
  };
  for (const Case& c : {Case{"PDF", "application", "pdf", 0},
                        Case{"multi", "type", "sub/more", 0},
                        Case{"empty", "application", "octet-stream", 0},
                        Case{"unknown", "application", "octet-stream", 0},
                        Case{"bad", "", "", 1}}) {
    // A fresh capture for each case, so each count covers only one constructor call.
    LogCapture log;
    CMimeType mime(c.extension);
    EXPECT_EQ(mime.type, c.type) << c.extension;
    EXPECT_EQ(mime.subtype, c.subtype) << c.extension;
    EXPECT_EQ(log.Count(), c.records) << c.extension;
    if (c.records) {
      EXPECT_EQ(log.CountContaining("ZTLQXS0003E"), 1u);
      EXPECT_EQ(log.CountContaining("nonsense"), 1u);
      EXPECT_EQ(log.Records()[0].source, "CMimeType::CMimeType");
      // Both parts are empty, so only the separator is printed.
      EXPECT_EQ(mime.ToString(), "/");
    }
  }
  std::string out = "type: ";
  // The out-parameter form appends to the existing text.
  CMimeType().ToString(out);
  EXPECT_EQ(out, "type: application/octet-stream");
}

TEST_F(ExtensionTables, InstallFillsTablesFromStringLeaves) {
  // Installing the tree is what fills the tables; the test makes no explicit
  // ApplyExtensionSettings call.
  SetSysConfiguration(Tree({
      {"User.Extentions.pdf.MimeType", "application/pdf"},
      {"User.Extentions.pdf.Converter", "none"},
      {"User.Extentions.TXT.mimetype", "text/plain"},
      {"User.Extentions.TXT.converter", "TextConv"},
      {"User.Extentions.num.MimeType", 5.0},  // not a string: ignored
      {"User.Extentions.num.Converter", 1.0},
  }));
  bool found = false;
  EXPECT_EQ(GetMimeType("pdf", found), "application/pdf");
  EXPECT_EQ(GetMimeType("PDF", found), "application/pdf");
  // The pdf converter is stored as the text none, which equals NoneConverterId.
  EXPECT_EQ(GetConverter(CNameId("pdf")), NoneConverterId());
  EXPECT_EQ(GetMimeType("txt", found), "text/plain");
  // Leaf names match regardless of case, and the converter text TextConv reads back lower-cased.
  EXPECT_EQ(GetConverter(CNameId("txt")).GetText(), "textconv");
  EXPECT_EQ(GetMimeType("num", found), "num");
  EXPECT_FALSE(found);

  // A tree without User.Extentions leaves the tables as they were; one that
  // has it overwrites its own entries and keeps the others.
  SetSysConfiguration(Tree({{"User.GeneralSettings.QxPort", 7777.0}}));
  EXPECT_EQ(GetMimeType("pdf", found), "application/pdf");
  SetSysConfiguration(Tree({{"User.Extentions.pdf.MimeType", "application/x-pdf"}}));
  EXPECT_EQ(GetMimeType("pdf", found), "application/x-pdf");
  EXPECT_EQ(GetMimeType("txt", found), "text/plain");
  // The pdf converter entry from the first tree stays, because the last tree has no Converter
  // leaf.
  EXPECT_EQ(GetConverter(CNameId("pdf")), NoneConverterId());
}
