#include "build_tool/template_check.h"

#include <optional>

#include "build_tool/vrn_build.h"
#include "config_utility/ini_define_filter.h"
#include "config_utility/ini_routines.h"
#include "platform/osl/auto_edit_string.h"
#include "platform/osl/strings.h"
#include "platform/osl/vrn_error.h"

namespace {

bool HoldsVariable(const std::string& text) { return text.find("$(") != std::string::npos; }

[[noreturn]] void RefuseVariable(const std::string& file, const std::string& place,
                                 const std::string& resolved) {
  std::string variable;
  FindUnresolvedVariable(resolved, variable);
  if (variable.empty()) {
    throw VRNError("The template " + file + " holds \"$(\" without a variable name in " + place,
                   0, 12, VRNBuild::kErrorSource, 0);
  }
  throw VRNError("The template " + file + " holds the variable " + variable + " in " + place +
                     ", which nothing in this run sets (give " + variable + "=<value>)",
                 0, 12, VRNBuild::kErrorSource, 0);
}

// The substitution of the template steps (one pass, Resolve(false)) on
// one text at a time, writing no log record.
class QuietSubstitution : public VRNAutoEditString {
 public:
  explicit QuietSubstitution(const VRNTemplatePreview& preview) {
    if (preview.variables) {
      for (const auto& [name, value] : *preview.variables) AddVariable(name, value);
    }
    for (const std::string& name : preview.set_later) {
      // A value the command line gives stays (it is never replaced).
      if (!preview.variables || !preview.variables->count(name)) AddVariable(name, "set");
    }
  }
  std::string operator()(const std::string& text) {
    if (!HoldsVariable(text)) return text;
    pattern_ = text;
    return Resolve(false);
  }
};

// Walks the template's texts as `resolve` makes them; `key_name` gives
// the name a key will have (none: the key is dropped).
template <typename Resolve, typename KeyName>
void CheckTexts(const Ini& templ, const std::string& file, VRNTemplateKind kind,
                bool root_from_variables, Resolve&& resolve, KeyName&& key_name) {
  for (const IniGroup& group : templ) {
    const std::string group_name = resolve(group.name);
    if (kind == VRNTemplateKind::kComponentInfo || kind == VRNTemplateKind::kComponentRemoval) {
      VrnCheckComponentId(group_name);
      // A removal reads the group names alone.
      if (kind == VRNTemplateKind::kComponentRemoval) continue;
    } else if (HoldsVariable(group_name)) {
      RefuseVariable(file, "the name of group [" + group.name + "]", group_name);
    }
    const bool root =
        kind == VRNTemplateKind::kConfiguration && StrCmpI(group_name, vrn_ini::kRoot);
    for (const auto& [key, value] : group.keys) {
      const std::optional<std::string> name = key_name(key);
      if (!name) continue;
      const std::string resolved_key = resolve(*name);
      if (HoldsVariable(resolved_key)) {
        RefuseVariable(file, "the key \"" + key + "\" of group [" + group.name + "]", resolved_key);
      }
      const bool type_key = StrCmpI(resolved_key, vrn_ini::kSchemaType);
      if (root && (type_key || StrCmpI(resolved_key, vrn_ini::kName))) {
        // The configuration's own names, refused as names.
        if (!root_from_variables) {
          VrnCheckResolvedName(resolve(value), type_key ? "schema type" : "configuration name");
        }
        continue;
      }
      const std::string resolved_value = resolve(value);
      if (HoldsVariable(resolved_value)) {
        RefuseVariable(file, "the value of \"" + key + "\" in group [" + group.name + "]",
                       resolved_value);
      }
    }
  }
}

}  // namespace

void VrnCheckComponentId(const std::string& group_name) {
  if (group_name.empty()) {
    throw VRNError("A group of the component-information template has an empty name (or "
                   "keys stand before its first group); every group names a component id",
                   0, 12, VRNBuild::kErrorSource, 0);
  }
  VrnCheckResolvedName(group_name, "component id");
}

void VrnPreviewTemplate(const Ini& templ, const std::string& file, VRNTemplateKind kind,
                        const VRNTemplatePreview& preview) {
  QuietSubstitution substitution(preview);
  auto key_name = [&](const std::string& key) -> std::optional<std::string> {
    // The define filter of a configuration build: a matching "#if" key is
    // renamed (the last matching define decides), any other is dropped.
    if (kind != VRNTemplateKind::kConfiguration || preview.defines.empty() ||
        key.compare(0, 3, "#if") != 0) {
      return key;
    }
    std::optional<std::string> renamed;
    for (const std::string& define : preview.defines) {
      std::string new_name;
      if (CIniDefineFilter::Matches(key, define, new_name) && !new_name.empty()) renamed = new_name;
    }
    return renamed;
  };
  CheckTexts(templ, file, kind, preview.root_from_variables, substitution, key_name);
}

void VrnCheckResolvedTemplate(const Ini& templ, const std::string& file, VRNTemplateKind kind) {
  CheckTexts(
      templ, file, kind, false, [](const std::string& text) -> const std::string& { return text; },
      [](const std::string& key) -> std::optional<std::string> { return key; });
}
