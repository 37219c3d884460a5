/*
 * Tests that VrnPreviewTemplate refuses a template text only when substitution would leave it
 * holding "$(". Each row of a case table gives a template text, a kind, defines, the
 * root_from_variables flag and a fragment of the expected error. The loop builds one preview per
 * case over the same variables, with "ComponentId" always set later, and runs it through
 * PreviewError. Rows cover set and unset variables in values, keys and group names, "#if"
 * filtering, root names and component ids.
 */
#include "build_tool/template_check.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/osl/vrn_error.h"

namespace {

Ini FromText(const std::string& text) {
  // The template is built from text in memory, so no case needs a file; "t.ini" only appears in
  // the messages.
  Ini ini;
  ini.LoadFromText(text);
  return ini;
}

// The error the preview of the text gives, "" for none.
std::string PreviewError(const std::string& text, VRNTemplateKind kind,
                         const VRNTemplatePreview& preview) {
  // Only VRNError is caught: any other exception leaves the test and fails it.
  try {
    VrnPreviewTemplate(FromText(text), "t.ini", kind, preview);
    return "";
  } catch (const VRNError& error) {
    return error.What();
  }
}

TEST(TemplatePreview, RefusesWhatSubstitutionWouldLeaveAndOnlyThat) {
  // "Odd" resolves to text that itself holds "$(b", so its value is refused as naming b. "Empty"
  // makes a group name resolve to "", the empty component id case.
  const std::map<std::string, std::string> variables = {
      {"Set", "v"}, {"Odd", "a$(b"}, {"Empty", ""}};
  const auto kConfig = VRNTemplateKind::kConfiguration;
  struct Case {
    const char* what;
    std::string text;
    VRNTemplateKind kind;
    std::vector<std::string> defines;
    bool root_from_variables;
    // The error is matched as a substring, so a case names only the part that tells it apart.
    const char* error;  // part of it; nullptr: accepted
  } cases[] = {
      {"a set variable", "[g]\nk = $(Set)\n[$(Set)]\n$(Set) = 1\n", kConfig, {}, false, nullptr},
      {"an unset one in a value", "[g]\nk = x$(Unset)\n", kConfig, {}, false,
       "The template t.ini holds the variable Unset in the value of \"k\" in group [g], which "
       "nothing in this run sets (give Unset=<value>)"},
      {"in a key", "[g]\n$(Unset) = 1\n", kConfig, {}, false, "in the key \"$(Unset)\" of group [g]"},
      {"in a group name", "[g$(Unset)]\nk = 1\n", VRNTemplateKind::kEdition, {}, false,
       "in the name of group [g$(Unset)]"},
      {"a \"$(\" without a name", "[g]\nk = $()\n", kConfig, {}, false,
       "holds \"$(\" without a variable name in the value of \"k\" in group [g]"},
      {"a value that brings \"$(\" in", "[g]\nk = $(Odd)\n", kConfig, {}, false,
       "the variable b in the value of \"k\""},
      {"set later by the main mode", "[$(ComponentId)]\nid = $(ComponentId)\n",
       VRNTemplateKind::kComponentInfo, {}, false, nullptr},
      // The define filter drops the key before substitution.
      {"an \"#if\" key another define drops", "[g]\n#ifWIN_k = $(Unset)\n", kConfig, {"UNIX"},
       false, nullptr},
      {"an \"#if\" key its define keeps", "[g]\n#ifUNIX_k = $(Unset)\n", kConfig, {"UNIX"}, false,
       "in the value of \"#ifUNIX_k\""},
      {"an \"#if\" key without defines", "[g]\n#ifWIN_k = $(Unset)\n", kConfig, {}, false,
       "in the value of \"#ifWIN_k\""},
      // The configuration's names are refused as names.
      {"the root name", "[root]\nname = $(InstallName)\n", kConfig, {}, false,
       "The configuration name \"$(InstallName)\" holds the variable InstallName"},
      {"the root name the variables replace", "[root]\nname = $(InstallName)\n", kConfig, {},
       true, nullptr},
      {"an empty component id", "[$(Empty)]\nk = 1\n", VRNTemplateKind::kComponentInfo, {}, false,
       "has an empty name"},
      {"a removal reads the group names alone", "[c1]\nk = $(Unset)\n",
       VRNTemplateKind::kComponentRemoval, {}, false, nullptr},
      {"a component id with a variable", "[$(Unset)]\n", VRNTemplateKind::kComponentRemoval, {},
       false, "The component id \"$(Unset)\" holds the variable Unset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VRNTemplatePreview preview;
    preview.variables = &variables;
    // "ComponentId" is not in the variables map, yet the component-info case accepts it because
    // QuietSubstitution gives each set_later name the value "set".
    preview.set_later = {"ComponentId"};
    preview.defines = c.defines;
    preview.root_from_variables = c.root_from_variables;
    const std::string error = PreviewError(c.text, c.kind, preview);
    if (c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
    }
  }
}

}  // namespace
