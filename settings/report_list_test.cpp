/*
 * Tests the report-list column accessors and the extension settings against small settings trees
 * installed with SetSysConfiguration; each test installs its own tree first, because every
 * accessor reads the current one. Rows given to Check carry a label, the value read, its expected
 * text and the number of log records expected from that read; elsewhere LogCapture counts records
 * directly. Mixed-case keys in the trees, and lookups such as "jobname" and "PDF" that still
 * match, show that names compare without regard to case.
 */
#include "settings/report_list.h"

#include <gtest/gtest.h>

#include "platform/osl/log_capture.h"
#include "settings/extension_settings.h"
#include "settings/languages.h"
#include "settings/sys_configuration.h"
#include "settings/vocab_test_tree.h"

using vocab_test::Check;
using vocab_test::Tree;

namespace {

// English current, english and german listed; three fields and four
// extension entries.
CDirectory* FixtureTree() {
  // Key case varies on purpose: Title-English matches the current language English, and
  // title-german matches german. property-updateable and Pages' isproperty are the text "1", so
  // readers of numbers see non-numbers. Lines' isproperty 0.5 truncates to 0.
  return Tree({
      {"User.GeneralSettings.language", "English"},
      {"User.Languages.english.display", "English"},
      {"User.Languages.german.display", "Deutsch"},
      {"User.ReportList.Fields.JobName.Col", 3.0},
      {"User.ReportList.Fields.JobName.Width", 120.7},
      {"User.ReportList.Fields.JobName.Show", 1.0},
      {"User.ReportList.Fields.JobName.Updateable", 0.0},
      {"User.ReportList.Fields.JobName.Title-English", "Job"},
      {"User.ReportList.Fields.JobName.title-german", "Auftrag"},
      {"User.ReportList.Fields.JobName.property-row", -2.9},
      {"User.ReportList.Fields.JobName.property-show", 0.5},
      {"User.ReportList.Fields.JobName.property-updateable", "1"},
      {"User.ReportList.Fields.JobName.Property-Title-English", "Job (property)"},
      {"User.ReportList.Fields.JobName.isproperty", 2.0},
      {"User.ReportList.Fields.Pages.isproperty", "1"},
      {"User.ReportList.Fields.Lines.isproperty", 0.5},
      {"User.Extentions.pdf.forceindex", 1.0},
      {"User.Extentions.pdf.openwithoutqxmenu", 0.0},
      {"User.Extentions.pdf.icon", "pdf.gif"},
      {"User.Extentions.pdf.MimeType", "application/pdf"},
      {"User.Extentions.txt.IconHighlight", "txt_on.gif"},
      {"User.Extentions.txt.forceindex", "yes"},
      {"User.Extentions.ExtDefault.Icon", "default.gif"},
      {"User.Extentions.ExtDefault.IconHighlight", "default_on.gif"},
  });
}

// Both outputs start as "stale", so each expected pair proves that GetExtensionIcons overwrites
// both of them, fallbacks included.
std::string Icons(const char* extension) {
  std::string icon = "stale", highlight = "stale";
  GetExtensionIcons(CNameId(extension), icon, highlight);
  return icon + "|" + highlight;
}

}  // namespace

TEST(ReportList, GettersGiveTheirValuesAndDefaults) {
  SetSysConfiguration(FixtureTree());
  // Remark2 has no directory, so each of its reads answers with its kind's default and one record.
  const CNameId job = JobNameFieldId(), remark = Remark2FieldId();
  const CNameId german("german"), french("french");
  const CNameId pdf("pdf"), txt("txt"), doc("doc");
  // Traces: Width 120.7 gives 120, and property-row -2.9 gives -2, toward zero. property-show 0.5
  // is a non-zero number, so true. A text "1" or "yes" is not a number, so false with no record.
  // French is not listed, so it has no title id: empty text and one record. When only one of icon
  // and highlight exists, both outputs take it.
  Check({
      // int
      {"Col", VOCAB_N(GetReportListFieldCol(job)), "3", 0},
      {"Width truncated", VOCAB_N(GetReportListFieldWidth(job)), "120", 0},
      {"PropertyRow toward zero", VOCAB_N(GetReportListFieldPropertyRow(job)), "-2", 0},
      {"Col missing", VOCAB_N(GetReportListFieldCol(remark)), "0", 1},
      {"Width missing", VOCAB_N(GetReportListFieldWidth(remark)), "0", 1},
      {"PropertyRow missing", VOCAB_N(GetReportListFieldPropertyRow(remark)), "0", 1},
      // flag
      {"Show", VOCAB_N(GetReportListFieldShow(job)), "1", 0},
      {"Updateable 0", VOCAB_N(GetReportListFieldUpdateable(job)), "0", 0},
      {"PropertyShow 0.5", VOCAB_N(GetReportListFieldPropertyShow(job)), "1", 0},
      {"PropertyUpdateable text", VOCAB_N(GetReportListFieldPropertyUpdateable(job)), "0", 0},
      {"Show missing", VOCAB_N(GetReportListFieldShow(remark)), "0", 1},
      {"Updateable missing", VOCAB_N(GetReportListFieldUpdateable(remark)), "0", 1},
      {"PropertyShow missing", VOCAB_N(GetReportListFieldPropertyShow(remark)), "0", 1},
      {"ForceIndex", VOCAB_N(GetExtensionForceIndex(pdf)), "1", 0},
      {"ForceIndex text", VOCAB_N(GetExtensionForceIndex(txt)), "0", 0},
      {"ForceIndex missing", VOCAB_N(GetExtensionForceIndex(doc)), "0", 1},
      {"OpenWithoutQxMenu", VOCAB_N(GetExtensionOpenWithoutQxMenu(pdf)), "0", 0},
      {"OpenWithoutQxMenu missing", VOCAB_N(GetExtensionOpenWithoutQxMenu(txt)), "0", 1},
      // text
      {"Title current", VOCAB_S(GetReportListFieldTitle(job, CNameId())), "Job", 0},
      {"Title german", VOCAB_S(GetReportListFieldTitle(job, german)), "Auftrag", 0},
      {"Title not listed", VOCAB_S(GetReportListFieldTitle(job, french)), "", 1},
      {"Title missing", VOCAB_S(GetReportListFieldTitle(remark, CNameId())), "", 1},
      {"PropertyTitle", VOCAB_S(GetReportListFieldPropertyTitle(job, CNameId())), "Job (property)", 0},
      {"PropertyTitle german", VOCAB_S(GetReportListFieldPropertyTitle(job, german)), "", 1},
      {"Icon (stored as icon)", VOCAB_S(GetExtensionIcon(pdf)), "pdf.gif", 0},
      {"Icon missing", VOCAB_S(GetExtensionIcon(txt)), "", 1},
      {"IconHighlight", VOCAB_S(GetExtensionIconHighlight(txt)), "txt_on.gif", 0},
      {"IconHighlight missing", VOCAB_S(GetExtensionIconHighlight(pdf)), "", 1},
      {"MimeType", VOCAB_S(GetExtensionMimeType(pdf)), "application/pdf", 0},
      {"MimeType missing", VOCAB_S(GetExtensionMimeType(doc)), "", 1},
      // text or empty, through the icon pair
      {"Icons: Icon only", VOCAB_S(Icons("PDF")), "pdf.gif|pdf.gif", 0},
      {"Icons: highlight only", VOCAB_S(Icons("txt")), "txt_on.gif|txt_on.gif", 0},
      {"Icons: neither", VOCAB_S(Icons("doc")), "default.gif|default_on.gif", 0},
      {"Icons: default itself", VOCAB_S(Icons("extdefault")), "default.gif|default_on.gif", 0},
      // presence, no records
      {"Has JobName", VOCAB_N(HasReportListField(CNameId("jobname"))), "1", 0},
      {"Has Remark2", VOCAB_N(HasReportListField(remark)), "0", 0},
  });
}

TEST(ReportList, IconsFallBackToUnknownWithoutDefaultEntry) {
  SetSysConfiguration(Tree({
      {"User.Extentions.pdf.Icon", "pdf.gif"},
      {"User.Extentions.ExtDefault.Converter", "none"},
      {"User.Extentions.num.Icon", 4.0},  // not a text: counts as empty
  }));
  LogCapture log;
  EXPECT_EQ(Icons("doc"), "unknown.gif|unknown_on.gif");
  EXPECT_EQ(Icons("ExtDefault"), "unknown.gif|unknown_on.gif");
  EXPECT_EQ(Icons("num"), "unknown.gif|unknown_on.gif");
  EXPECT_EQ(Icons("pdf"), "pdf.gif|pdf.gif");
  EXPECT_EQ(log.Count(), 0u);
  // An empty tree has no User.Extentions at all, and the fallback still applies without a record.
  SetSysConfiguration(Tree({}));
  log.Clear();
  EXPECT_EQ(Icons("pdf"), "unknown.gif|unknown_on.gif");  // no User.Extentions at all
  EXPECT_EQ(log.Count(), 0u);
}

TEST(ReportList, ListsOfFieldsAndExtensions) {
  SetSysConfiguration(FixtureTree());
  LogCapture log;
  // The stale entry checks that the list is cleared first. The order is the fixture's child order,
  // and Pages and Lines exist only through their isproperty leaves.
  std::vector<CNameId> ids{CNameId("stale")};
  ListReportListFields(ids);
  EXPECT_EQ(ids, (std::vector<CNameId>{JobNameFieldId(), PagesFieldId(), LinesFieldId()}));
  // isproperty: 2 is listed; the text "1" and the number 0.5 are not.
  ListReportListPropertyFields(ids);
  EXPECT_EQ(ids, (std::vector<CNameId>{JobNameFieldId()}));
  ListExtensionEntries(ids);
  EXPECT_EQ(ids, (std::vector<CNameId>{CNameId("pdf"), CNameId("txt"), GetExtDefaultId()}));

  // User.ReportList exists here but has no Fields directory, and there is no User.Extentions, so
  // each list ends empty and none of them logs.
  SetSysConfiguration(Tree({{"User.ReportList.MaxSize", 10.0}}));
  log.Clear();
  ListReportListFields(ids);
  EXPECT_TRUE(ids.empty());
  ids.push_back(CNameId("stale"));
  ListReportListPropertyFields(ids);
  EXPECT_TRUE(ids.empty());
  ids.push_back(CNameId("stale"));
  ListExtensionEntries(ids);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(log.Count(), 0u);
}

// Adding a field writes exactly five leaves: the title under the current language's title id,
// holding the field's lower-case word, and the four layout defaults.
TEST(ReportList, AddFieldWritesTitleAndLayoutDefaults) {
  SetSysConfiguration(Tree({
      {"User.GeneralSettings.language", "english"},
      {"User.Languages.english.display", "English"},
  }));
  LogCapture log;
  AddReportListField(JobNameFieldId());
  EXPECT_EQ(log.Count(), 0u);
  const CAttribute* field =
      GetSysConfiguration()->FindPath(CNamePath("User.ReportList.Fields.JobName"));
  ASSERT_NE(field, nullptr);
  std::string title;
  ASSERT_TRUE(field->GetChildString(CNameId("title-english"), title));
  EXPECT_EQ(title, "jobname");
  struct Leaf {
    const char* name;
    double value;
  };
  for (const Leaf& leaf : {Leaf{"Col", 0}, Leaf{"Width", 96}, Leaf{"Show", 0}, Leaf{"Updateable", 0}}) {
    double number = -1;
    EXPECT_TRUE(field->GetChildNumber(CNameId(leaf.name), number)) << leaf.name;
    EXPECT_EQ(number, leaf.value) << leaf.name;
  }
  EXPECT_EQ(field->GetChildCount(), 5u);
  EXPECT_TRUE(HasReportListField(JobNameFieldId()));

  // The setters assign over the existing leaves, so the count stays five. A title read with the
  // empty language id goes through the current language english and finds the title just written.
  SetReportListFieldShow(JobNameFieldId(), true);
  SetReportListFieldCol(JobNameFieldId(), 4);
  SetReportListFieldTitle(JobNameFieldId(), "Job name", CNameId("english"));
  EXPECT_TRUE(GetReportListFieldShow(JobNameFieldId()));
  EXPECT_EQ(GetReportListFieldCol(JobNameFieldId()), 4);
  EXPECT_EQ(GetReportListFieldTitle(JobNameFieldId(), CNameId()), "Job name");
  EXPECT_EQ(field->GetChildCount(), 5u);  // written in place
  EXPECT_EQ(log.Count(), 0u);
}

// french is not listed, so it has no title id and the write is refused with one ZTLQXS1204E
// record; an empty field id is refused the same way. The child counts show that neither refused
// write created a node, not even a nameless one under Fields.
TEST(ReportList, TitleOfALanguageWithoutIdIsNotWritten) {
  SetSysConfiguration(Tree({
      {"User.GeneralSettings.language", "english"},
      {"User.Languages.english.display", "English"},
      {"User.ReportList.Fields.JobName.Col", 1.0},
  }));
  LogCapture log;
  SetReportListFieldTitle(JobNameFieldId(), "Titre", CNameId("french"));
  EXPECT_EQ(log.CountContaining("ZTLQXS1204E"), 1u);
  SetReportListFieldCol(CNameId(), 3);  // a field without a name
  EXPECT_EQ(log.CountContaining("ZTLQXS1204E"), 2u);
  EXPECT_EQ(GetSysConfiguration()->FindPath(CNamePath("User.ReportList.Fields.JobName"))->GetChildCount(), 1u);
  EXPECT_EQ(GetSysConfiguration()->FindPath(CNamePath("User.ReportList.Fields"))->GetChildCount(), 1u);
}

// Paths print in lower case. TransformersFieldId and TransformersId share the word transformers
// and compare equal, and each accessor returns its same function-local static object on every
// call.
TEST(ReportList, VocabularyWordsAndPaths) {
  EXPECT_EQ(ReportListFieldsPath().ToString(), "user.reportlist.fields");
  EXPECT_EQ(CustomErrorsPath().ToString(), "user.customerrors");
  EXPECT_EQ(TransformersPath().ToString(), "user.transformers");
  EXPECT_EQ(TagIconsPath().ToString(), "user.tagicons");
  EXPECT_EQ(ExtentionsPath().ToString(), "user.extentions");
  EXPECT_EQ(TransformersFieldId(), TransformersId());
  EXPECT_EQ(JobNameFieldId().GetText(), "jobname");
  EXPECT_EQ(ApprovalNoteIndicatorFieldId().GetText(), "approvalnoteindicator");
  EXPECT_EQ(HiddenFieldId().GetText(), "hidden");
  EXPECT_EQ(&PCFileNameFieldId(), &PCFileNameFieldId());
}
