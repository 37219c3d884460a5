// The columns of the report list (User.ReportList.Fields: one directory per
// field, named by the field's word), the directories of custom errors,
// transformers and tag icons, and the report attribute words.
//
// Field and language arguments are CNameIds; the empty language id means
// the current language. A field's title leaf is named by the title id of its
// language (title-<language>, see languages.h).
#pragma once

#include <string>
#include <vector>

#include "settings/name_path.h"
#include "settings/name_table.h"

// Key words.
const CNameId& FieldsId();                // "Fields"
const CNameId& ColId();                   // "Col"
const CNameId& WidthId();                 // "Width"
const CNameId& ShowId();                  // "Show"
const CNameId& UpdateableId();            // "Updateable"
const CNameId& PropertyRowId();           // "property-row"
const CNameId& PropertyShowId();          // "property-show"
const CNameId& PropertyUpdateableId();    // "property-updateable"
const CNameId& IsPropertyId();            // "isproperty"
const CNameId& CustomErrorsId();          // "CustomErrors"
const CNameId& TransformersId();          // "transformers"
const CNameId& TagIconsId();              // "TagIcons"

const CNamePath& ReportListFieldsPath();  // User.ReportList.Fields
const CNamePath& CustomErrorsPath();      // User.CustomErrors
const CNamePath& TransformersPath();      // User.transformers
const CNamePath& TagIconsPath();          // User.TagIcons

// Clears out; the id of every field in child order (none, and no record,
// when User.ReportList.Fields is missing).
void ListReportListFields(std::vector<CNameId>& out);
// Clears out; the fields whose isproperty leaf is a number that is not 0
// after truncation toward zero.
void ListReportListPropertyFields(std::vector<CNameId>& out);
// The field's directory exists (no record).
bool HasReportListField(const CNameId& field);
// A new field: the current language's title is the field's (lower-case)
// name, Col 0, Width 96, Show and Updateable false.
void AddReportListField(const CNameId& field);

// Leaf readers, in the kinds of the settings access layer: int (0 and one
// record when missing), flag (false and one record), text (the empty text
// and one record; the reference points into the current tree).
const std::string& GetReportListFieldTitle(const CNameId& field, const CNameId& language);
const std::string& GetReportListFieldPropertyTitle(const CNameId& field, const CNameId& language);
int GetReportListFieldCol(const CNameId& field);
int GetReportListFieldWidth(const CNameId& field);
bool GetReportListFieldShow(const CNameId& field);
bool GetReportListFieldUpdateable(const CNameId& field);
int GetReportListFieldPropertyRow(const CNameId& field);
bool GetReportListFieldPropertyShow(const CNameId& field);
bool GetReportListFieldPropertyUpdateable(const CNameId& field);

// Leaf writers into the current tree (missing levels are created). A field
// or a title id that is empty (a language that is not listed, or no
// language state yet) would name a node with no name: nothing is written
// and one ZTLQXS1204E record says so.
void SetReportListFieldTitle(const CNameId& field, const std::string& title, const CNameId& language);
void SetReportListFieldCol(const CNameId& field, int col);
void SetReportListFieldWidth(const CNameId& field, int width);
void SetReportListFieldShow(const CNameId& field, bool show);
void SetReportListFieldUpdateable(const CNameId& field, bool updateable);

// Report attribute words, each with an accessor <Word>FieldId.
#define VRN_REPORT_FIELD_WORDS(X)                                                              \
  X(JobName) X(RemarkCC) X(Remark2) X(Remark3) X(Recipient) X(ReportName) X(ODate) X(Pages)      \
  X(Lines) X(Backup) X(XFerDate) X(XFerTime) X(Expiration) X(Form) X(Class) X(Dest) X(UserDest)  \
  X(FromUser) X(View) X(JobNum) X(PCFileName) X(Category) X(Location) X(JobStartDate)            \
  X(JobEndDate) X(JobStartTime) X(JobEndTime) X(DecollationDate) X(DecollationTime) X(Copies)    \
  X(PriChars) X(LogicalViews) X(Indexes) X(ReportIcon) X(Transformers) X(HostPrint) X(Status)    \
  X(Version) X(Generation) X(IsCheckedOut) X(CheckedOutBy) X(Recfm) X(Type) X(Final)             \
  X(FileExtension) X(PageListMode) X(ResSetId) X(DoSearch) X(WasSearched) X(Encoding)            \
  X(OrgEncoding) X(Language) X(IsLastVersion) X(ApprovalName) X(ApprovalStatus) X(ApprovalType) \
  X(ApprovalSLA) X(ApprovalNoteIndicator) X(Hidden)

#define VRN_DECLARE_FIELD_ID(word) const CNameId& word##FieldId();
VRN_REPORT_FIELD_WORDS(VRN_DECLARE_FIELD_ID)
#undef VRN_DECLARE_FIELD_ID
