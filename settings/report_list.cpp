/*
 * Reads and writes each report-list field's settings at UserPath() plus ReportListId(), "fields",
 * the field and a leaf such as "width" or a language's title. Getters read through
 * GetSettingNumber, GetSettingString and GetSettingFlag, while listing and lookups search the sys
 * configuration tree directly. Setters go through WritablePath, which refuses a path with an empty
 * field or leaf name and logs one record for it.
 */
#include "settings/report_list.h"

#include "settings/attribute.h"
#include "settings/general_settings.h"
#include "settings/languages.h"
#include "settings/settings_access.h"
#include "settings/settings_log.h"
#include "settings/sys_configuration.h"

// Key words are interned on first use and kept in lower case.
VRN_NAME_ID_ACCESSOR(FieldsId, "Fields")
VRN_NAME_ID_ACCESSOR(ColId, "Col")
VRN_NAME_ID_ACCESSOR(WidthId, "Width")
VRN_NAME_ID_ACCESSOR(ShowId, "Show")
VRN_NAME_ID_ACCESSOR(UpdateableId, "Updateable")
VRN_NAME_ID_ACCESSOR(PropertyRowId, "property-row")
VRN_NAME_ID_ACCESSOR(PropertyShowId, "property-show")
VRN_NAME_ID_ACCESSOR(PropertyUpdateableId, "property-updateable")
VRN_NAME_ID_ACCESSOR(IsPropertyId, "isproperty")
VRN_NAME_ID_ACCESSOR(CustomErrorsId, "CustomErrors")
VRN_NAME_ID_ACCESSOR(TransformersId, "transformers")
VRN_NAME_ID_ACCESSOR(TagIconsId, "TagIcons")

#define VRN_DEFINE_FIELD_ID(word) VRN_NAME_ID_ACCESSOR(word##FieldId, #word)
VRN_REPORT_FIELD_WORDS(VRN_DEFINE_FIELD_ID)
#undef VRN_DEFINE_FIELD_ID

const CNamePath& ReportListFieldsPath() {
  // Built once on first call from a copy, so Add never alters the path UserPath() returns.
  static const CNamePath path = CNamePath(UserPath()).Add(ReportListId()).Add(FieldsId());
  return path;
}
const CNamePath& CustomErrorsPath() {
  static const CNamePath path = CNamePath(UserPath()).Add(CustomErrorsId());
  return path;
}
const CNamePath& TransformersPath() {
  static const CNamePath path = CNamePath(UserPath()).Add(TransformersId());
  return path;
}
const CNamePath& TagIconsPath() {
  static const CNamePath path = CNamePath(UserPath()).Add(TagIconsId());
  return path;
}

namespace {

CNamePath FieldLeafPath(const CNameId& field, const CNameId& leaf) {
  // A fresh path per call, e.g. field "name" and leaf "width" add ".name.width".
  return CNamePath(ReportListFieldsPath()).Add(field).Add(leaf);
}

// The path to write, or false (and one record) when a level has no name.
bool WritablePath(const CNameId& field, const CNameId& leaf, CNamePath& path) {
  path = FieldLeafPath(field, leaf);
  if (!field.IsEmpty() && !leaf.IsEmpty()) return true;
  // The path is built even with an empty name, whose part prints as nothing, so the record shows
  // where the write was aimed.
  vrn_settings::LogErrorWithArgs("SetReportListField", "ZTLQXS1204E", path.ToString());
  return false;
}

void SetFieldNumber(const CNameId& field, const CNameId& leaf, double number) {
  CNamePath path;
  if (WritablePath(field, leaf, path)) SetSettingNumber(path, number);
}

int FieldInt(const CNameId& field, const CNameId& leaf) {
  // Settings hold doubles, so the value is clamped into int range.
  return ClampToInt32(GetSettingNumber(FieldLeafPath(field, leaf)));
}

const CAttribute* FieldsDirectory() {
  // Null when no fields directory exists, and both list functions then return empty.
  return GetSysConfiguration()->FindPath(ReportListFieldsPath());
}

}  // namespace

void ListReportListFields(std::vector<CNameId>& out) {
  out.clear();
  const CAttribute* fields = FieldsDirectory();
  if (!fields) return;
  for (const CAttribute* field : fields->Children()) out.push_back(field->GetNameId());
}

void ListReportListPropertyFields(std::vector<CNameId>& out) {
  out.clear();
  const CAttribute* fields = FieldsDirectory();
  if (!fields) return;
  for (const CAttribute* field : fields->Children()) {
    int32_t is_property = 0;
    // A field counts only when it has an "isproperty" child read as an int that is not zero; a
    // missing child skips it.
    if (field->GetChildInt(IsPropertyId(), is_property) && is_property != 0) {
      out.push_back(field->GetNameId());
    }
  }
}

bool HasReportListField(const CNameId& field) {
  return GetSysConfiguration()->FindPath(CNamePath(ReportListFieldsPath()).Add(field)) != nullptr;
}

void AddReportListField(const CNameId& field) {
  // Defaults for a new field: its own name as the title for the empty language, column 0, width
  // 96, hidden and not updateable.
  SetReportListFieldTitle(field, field.GetText(), GetEmptyNameId());
  SetReportListFieldCol(field, 0);
  SetReportListFieldWidth(field, 96);
  SetReportListFieldShow(field, false);
  SetReportListFieldUpdateable(field, false);
}

const std::string& GetReportListFieldTitle(const CNameId& field, const CNameId& language) {
  // The leaf's name depends on the language, as GetTitleIdForLanguage returns it.
  return GetSettingString(FieldLeafPath(field, GetTitleIdForLanguage(language)));
}

const std::string& GetReportListFieldPropertyTitle(const CNameId& field, const CNameId& language) {
  return GetSettingString(FieldLeafPath(field, GetPropertyTitleIdForLanguage(language)));
}

int GetReportListFieldCol(const CNameId& field) { return FieldInt(field, ColId()); }
int GetReportListFieldWidth(const CNameId& field) { return FieldInt(field, WidthId()); }
bool GetReportListFieldShow(const CNameId& field) {
  return GetSettingFlag(FieldLeafPath(field, ShowId()));
}
bool GetReportListFieldUpdateable(const CNameId& field) {
  return GetSettingFlag(FieldLeafPath(field, UpdateableId()));
}
int GetReportListFieldPropertyRow(const CNameId& field) { return FieldInt(field, PropertyRowId()); }
bool GetReportListFieldPropertyShow(const CNameId& field) {
  return GetSettingFlag(FieldLeafPath(field, PropertyShowId()));
}
bool GetReportListFieldPropertyUpdateable(const CNameId& field) {
  return GetSettingFlag(FieldLeafPath(field, PropertyUpdateableId()));
}

void SetReportListFieldTitle(const CNameId& field, const std::string& title, const CNameId& language) {
  CNamePath path;
  // The title is written only when the field and the language's title id are both non-empty.
  if (WritablePath(field, GetTitleIdForLanguage(language), path)) SetSettingString(path, title);
}

void SetReportListFieldCol(const CNameId& field, int col) { SetFieldNumber(field, ColId(), col); }
void SetReportListFieldWidth(const CNameId& field, int width) {
  SetFieldNumber(field, WidthId(), width);
}
void SetReportListFieldShow(const CNameId& field, bool show) {
  // Flags are stored as the numbers 1 and 0 and read back with GetSettingFlag.
  SetFieldNumber(field, ShowId(), show ? 1 : 0);
}
void SetReportListFieldUpdateable(const CNameId& field, bool updateable) {
  SetFieldNumber(field, UpdateableId(), updateable ? 1 : 0);
}
