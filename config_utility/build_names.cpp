/*
 * Checks configuration, folder, item and schema names against what the builder can store and what
 * an extraction can write back. CheckBuildName throws on "/" or a path step.
 * UnextractableNameReason runs its tests in a fixed order and returns the first failing reason, or
 * "" when the name passes. UnextractableConfigurationReason applies that to the schema type and
 * then the name, adds the XML-text and file-name-length tests, and reports the failing part
 * through `which`. The two Check functions turn a non-empty reason into a VRNError with code 99
 * and severity 12.
 */
#include "config_utility/build_names.h"

#include "config_utility/ini_define_filter.h"
#include "platform/osl/ini.h"
#include "platform/osl/utf8.h"
#include "platform/osl/vrn_error.h"

void CheckBuildName(const std::string& name, const std::string& what, const std::string& where) {
  if (name.find('/') != std::string::npos) {
    VRN_THROW("The " + what + " name \"" + name + "\" in " + where +
                  " holds \"/\"; such a name cannot be stored",
              99, 12);
  }
  if (name == "." || name == "..") {
    VRN_THROW("The " + what + " name \"" + name + "\" in " + where +
                  " is a path step (\".\" or \"..\"); such a name cannot be stored",
              99, 12);
  }
}

// The first failing test names the reason, so "a/b" with a tab reports the "/". An empty name is
// answered before any other test.
std::string UnextractableNameReason(std::string_view name, bool below_configuration_root) {
  if (name.empty()) return "is empty";
  if (name == "." || name == "..") return "is a path step (\".\" or \"..\")";
  if (name.find('/') != std::string_view::npos) return "holds \"/\"";
  if (name.find('\\') != std::string_view::npos) return "holds \"\\\"";
  if (HasControlByteOrTab(name)) return "holds a control character";
  if (name.find(',') != std::string_view::npos) return "holds \",\", which ends an entry of a list";
  // A false result is reported as a leading or trailing blank, the case the ini reader cannot read
  // back.
  if (!IniReadsBackSectionName(name)) return "begins or ends with a blank, which the ini does not read back";
  if (name.find("$(") != std::string_view::npos) {
    return "holds \"$(\", which a rebuild takes for a variable";
  }
  // StrCmpI is true here on a match that ignores letter case, so "Root" and "ROOT" are refused
  // below the root, while "roots" is not.
  if (below_configuration_root && StrCmpI(name, "root")) {
    return "is \"root\": its section would be the configuration's own";
  }
  return "";
}

namespace {

// UTF-8 that an XML file can hold: well-formed, without U+FFFE or U+FFFF.
bool IsXmlText(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    char32_t code = 0;
    // A length of 0 means the bytes at `at` are not well-formed UTF-8. Returning then also keeps
    // the loop from never advancing.
    const size_t length = DecodeUtf8(text, at, code);
    if (length == 0 || code == 0xFFFE || code == 0xFFFF) return false;
    at += length;
  }
  return true;
}

}  // namespace

std::string UnextractableConfigurationReason(std::string_view schema_type, std::string_view name,
                                             std::string* which) {
  // The failing part is recorded only when the caller passed a `which` to receive it.
  auto fault = [&](const char* part, std::string reason) {
    if (which) *which = part;
    return reason;
  };
  // The schema type is tested first, so when both parts fail, `which` is "schema type". The length
  // test below runs only when both pass.
  for (const auto& [part, text] : {std::pair<const char*, std::string_view>{"schema type", schema_type},
                                   {"name", name}}) {
    std::string reason = UnextractableNameReason(text);
    if (reason.empty() && !IsXmlText(text)) {
      reason = "is not UTF-8 text that \"comlist.xml\" can hold";
    }
    if (!reason.empty()) return fault(part, reason);
  }
  // "<schema type>_<name>.ini"
  const size_t file_name = schema_type.size() + 1 + name.size() + 4;
  // The length counts the schema type, "_", the name and ".ini". For "reports" with a 243-byte
  // name it is 7+1+243+4 = 255 and allowed; one more byte gives 256 and is refused, blamed on
  // "name".
  if (file_name > kMaxExtractedFileName) {
    return fault("name", "makes the extracted file name " + std::to_string(file_name) +
                             " bytes long (at most " + std::to_string(kMaxExtractedFileName) +
                             ")");
  }
  return "";
}

void CheckExtractableName(const std::string& name, const std::string& what,
                          const std::string& where, bool below_configuration_root) {
  const std::string reason = UnextractableNameReason(name, below_configuration_root);
  if (reason.empty()) return;
  VRN_THROW("The " + what + " name \"" + name + "\" in " + where + " " + reason +
                "; an extraction could not write it back, so it is not stored",
            99, 12);
}

void CheckExtractableConfiguration(const std::string& schema_type, const std::string& name) {
  std::string which;
  const std::string reason = UnextractableConfigurationReason(schema_type, name, &which);
  if (reason.empty()) return;
  // The failing part leads the message, and the other part follows in parentheses as context.
  const std::string subject = which == "name"
                                  ? "configuration name \"" + name + "\" (schema type " + schema_type + ")"
                                  : "schema type \"" + schema_type + "\" (configuration " + name + ")";
  VRN_THROW("The " + subject + " " + reason +
                "; an extraction could not write it back, so it is not stored",
            99, 12);
}
