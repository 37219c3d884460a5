#include "build_tool/template_check.h"

#include <vector>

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
    pattern_ = text;
    return Resolve(false);
  }
};

// Walks the template's texts as `resolve` makes them (only a text that
// holds "$(" can change); with defines, an "#if" key is first renamed or
// dropped as the define filter does. A build's template may hold a
// million values: a text without "$(" costs one search and no copy.
template <typename Resolve>
void CheckTexts(const Ini& templ, const std::string& file, VRNTemplateKind kind,
                bool root_from_variables, const std::vector<std::string>& defines,
                Resolve&& resolve) {
  std::string resolved;
  for (const IniGroup& group : templ) {
    const std::string* group_name = &group.name;
    std::string resolved_group;
    if (HoldsVariable(group.name)) {
      resolved_group = resolve(group.name);
      group_name = &resolved_group;
    }
    if (kind == VRNTemplateKind::kComponentInfo || kind == VRNTemplateKind::kComponentRemoval) {
      VrnCheckComponentId(*group_name);
      // A removal reads the group names alone.
      if (kind == VRNTemplateKind::kComponentRemoval) continue;
    } else if (HoldsVariable(*group_name)) {
      RefuseVariable(file, "the name of group [" + group.name + "]", *group_name);
    }
    const bool root =
        kind == VRNTemplateKind::kConfiguration && StrCmpI(*group_name, vrn_ini::kRoot);
    for (const auto& [key, value] : group.keys) {
      const std::string* name = &key;
      std::string renamed;
      if (!defines.empty() && key.compare(0, 3, "#if") == 0) {
        // The define filter: the last matching define decides; a key no
        // define matches is dropped.
        bool matched = false;
        for (const std::string& define : defines) {
          std::string new_name;
          if (CIniDefineFilter::Matches(key, define, new_name) && !new_name.empty()) {
            renamed = std::move(new_name);
            matched = true;
          }
        }
        if (!matched) continue;
        name = &renamed;
      }
      if (HoldsVariable(*name)) {
        resolved = resolve(*name);
        if (HoldsVariable(resolved)) {
          RefuseVariable(file, "the key \"" + key + "\" of group [" + group.name + "]", resolved);
        }
        name = &resolved;
      }
      if (root) {
        const bool type_key = StrCmpI(*name, vrn_ini::kSchemaType);
        if (type_key || StrCmpI(*name, vrn_ini::kName)) {
          // The configuration's own names, refused as names.
          if (!root_from_variables) {
            VrnCheckResolvedName(HoldsVariable(value) ? resolve(value) : value,
                                 type_key ? "schema type" : "configuration name");
          }
          continue;
        }
      }
      if (HoldsVariable(value)) {
        const std::string resolved_value = resolve(value);
        if (HoldsVariable(resolved_value)) {
          RefuseVariable(file, "the value of \"" + key + "\" in group [" + group.name + "]",
                         resolved_value);
        }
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
  // Only a configuration build runs the define filter.
  static const std::vector<std::string> kNoDefines;
  CheckTexts(templ, file, kind, preview.root_from_variables,
             kind == VRNTemplateKind::kConfiguration ? preview.defines : kNoDefines, substitution);
}

void VrnCheckResolvedTemplate(const Ini& templ, const std::string& file, VRNTemplateKind kind) {
  static const std::vector<std::string> kNoDefines;
  CheckTexts(templ, file, kind, false, kNoDefines, [](const std::string& text) { return text; });
}
