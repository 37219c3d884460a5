/*
 * Holds two process-wide maps, extension id to converter id and lower-cased extension text to MIME
 * text, behind accessors that create them on first use. The setters and removers write single
 * entries, the getters fall back to the ExtDefault entry, and ApplyExtensionSettings copies the
 * string leaves of User.Extentions into both maps. CMimeType turns a MIME text from GetMimeType
 * into its two parts.
 */
#include "settings/extension_tables.h"

#include <map>

#include "settings/attribute.h"
#include "settings/extension_settings.h"
#include "settings/settings_log.h"
#include "settings/sys_configuration.h"
#include "text/text_functions.h"

namespace {

// Ordered by id number.
std::map<CNameId, CNameId>& ConverterTable() {
  // The map is heap-allocated and never deleted, so no destructor runs at exit and lookups made
  // during static teardown still reach a live map.
  static auto* table = new std::map<CNameId, CNameId>();  // lives to the end of the process
  return *table;
}

std::map<std::string, std::string, std::less<>>& MimeTypeTable() {
  // std::less<> is a transparent comparator, so find accepts key types comparable with std::string
  // without building a std::string first.
  static auto* table = new std::map<std::string, std::string, std::less<>>();
  return *table;
}

VRN_NAME_ID_ACCESSOR(MimeTypeId, "MimeType")
VRN_NAME_ID_ACCESSOR(ConverterId, "Converter")

}  // namespace

VRN_NAME_ID_ACCESSOR(NoneConverterId, "none")
VRN_NAME_ID_ACCESSOR(DefaultConverterId, "default")

const std::string& MimeApplicationType() {
  static const std::string text("application");
  return text;
}

const std::string& MimeOctetStreamSubtype() {
  static const std::string text("octet-stream");
  return text;
}

CNameId GetConverter(const CNameId& extension) {
  const auto& table = ConverterTable();
  auto it = table.find(extension);
  // For example, with pdf absent and ExtDefault mapped to textconv, the result is textconv; with
  // neither entry, the result is none.
  if (it == table.end()) it = table.find(GetExtDefaultId());
  return it == table.end() ? NoneConverterId() : it->second;
}

void SetConverter(const CNameId& extension, const CNameId& converter) {
  ConverterTable()[extension] = converter;
}

void RemoveConverter(const CNameId& extension) { ConverterTable().erase(extension); }

std::string GetMimeType(std::string_view extension, bool& found) {
  const auto& table = MimeTypeTable();
  // Only the lookup key is lower-cased; the not-found result keeps the caller's spelling.
  auto it = table.find(LowerCase(extension));
  if (it == table.end()) it = table.find(GetExtDefaultId().GetText());
  found = it != table.end();
  return found ? it->second : std::string(extension);
}

void SetMimeType(std::string_view extension, std::string_view mime_type) {
  MimeTypeTable()[LowerCase(extension)] = std::string(mime_type);
}

void RemoveMimeType(std::string_view extension) {
  auto& table = MimeTypeTable();
  auto it = table.find(LowerCase(extension));
  if (it != table.end()) table.erase(it);
}

CMimeType::CMimeType() : type(MimeApplicationType()), subtype(MimeOctetStreamSubtype()) {}

CMimeType::CMimeType(std::string_view extension) {
  bool found = false;
  std::string mime = GetMimeType(extension, found);
  // An entry holding the empty text is treated like a missing one.
  if (!found || mime.empty()) {
    type = MimeApplicationType();
    subtype = MimeOctetStreamSubtype();
    return;
  }
  size_t slash = mime.find('/');
  if (slash == std::string::npos) {
    vrn_settings::LogErrorWithArgs("CMimeType::CMimeType", "ZTLQXS0003E", "/", mime);
    // Returning here leaves both members default-constructed, that is, empty.
    return;
  }
  type = mime.substr(0, slash);
  subtype = mime.substr(slash + 1);
}

void CMimeType::ToString(std::string& out) const {
  out += type;
  out += '/';
  out += subtype;
}

std::string CMimeType::ToString() const {
  std::string out;
  ToString(out);
  return out;
}

void ApplyExtensionSettings() {
  const CAttribute* extensions = GetSysConfiguration()->FindPath(ExtentionsPath());
  if (!extensions) return;
  std::string text;
  for (const CAttribute* child : extensions->Children()) {
    // The MIME table is keyed by the child's name text, and the converter table by its id.
    if (child->GetChildString(MimeTypeId(), text)) SetMimeType(child->GetName(), text);
    if (child->GetChildString(ConverterId(), text)) SetConverter(child->GetNameId(), CNameId(text));
  }
}

void ClearExtensionTablesForTesting() {
  ConverterTable().clear();
  MimeTypeTable().clear();
}
