// What variable substitution leaves of a template, checked before the
// template is used. A variable that no argument sets stays in the text as
// "$(name)"; stored or written, it would reach the store, the component
// registrations or the edition ini as that text, and a later extraction
// or lookup could not use it. So a group name, key or value that still
// holds "$(" after substitution is refused, naming the file, the group,
// the key and the variable, never the value.
//
// Two ways in: VrnPreviewTemplate looks at a template as it was read,
// before anything of the run is written, resolving each text as the
// substitution will (without its log records); VrnCheckResolvedTemplate
// looks at one after substitution, right before the step uses it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/osl/ini.h"

// How a template's texts are used.
enum class VRNTemplateKind {
  // A configuration ini: [root] "schema_type" and "name" name the
  // configuration (refused as names with VrnCheckResolvedName).
  kConfiguration,
  // The component-information template: each group name is a component
  // id (none may be empty).
  kComponentInfo,
  // The same with -updateinfo, which reads the group names alone.
  kComponentRemoval,
  // The edition-ini template.
  kEdition,
};

struct VRNTemplatePreview {
  // The run's variables (name to value).
  const std::map<std::string, std::string>* variables = nullptr;
  // Variables that a step before the template's own sets ("ComponentId",
  // set by the main mode); their values hold no variable.
  std::set<std::string> set_later;
  // The defines of -d: "#if" keys are renamed or dropped first, as the
  // configuration build's define filter does (configuration inis only).
  std::vector<std::string> defines;
  // [root] "schema_type" and "name" come from the variables instead of the
  // template (an update from a single template): they are not looked at.
  bool root_from_variables = false;
};

// Throws VRNError at the first text of the template that substitution
// with the preview's variables would leave holding "$(".
void VrnPreviewTemplate(const Ini& templ, const std::string& file, VRNTemplateKind kind,
                        const VRNTemplatePreview& preview);

// Throws VRNError at the first text of the substituted template that still
// holds "$(".
void VrnCheckResolvedTemplate(const Ini& templ, const std::string& file, VRNTemplateKind kind);

// A group name of the component-information template after substitution:
// an empty one names no component, and one that still holds "$(" names a
// variable that nothing set (VrnCheckResolvedName); both throw VRNError.
void VrnCheckComponentId(const std::string& group_name);
