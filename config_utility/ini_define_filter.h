// Template defines and variables: CIniDefineFilter keeps or
// drops the "#if" keys of an Ini after the command-line defines,
// CIniAutoEdit substitutes the command-line variables ("$(name)",
// VRNAutoEditString) in every section name, key name and value. Both do
// all their work in the constructor, on the caller's document.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/osl/auto_edit_string.h"
#include "platform/osl/ini.h"
#include "text/secret_name.h"

// Define filter. A key "#if<d><c><name>" whose define d is in the list and
// whose separator c is neither a letter nor a digit (ASCII) is renamed to
// <name>; a later matching define (in rename-map order) decides the value;
// every other "#if" key is erased. A key that matches with nothing after
// the separator is erased. Without defines the document stays unchanged.
class CIniDefineFilter {
 public:
  CIniDefineFilter(Ini& ini, const std::vector<std::string>& defines);

  // True when key_name is "#if" + define + a non-alphanumeric character;
  // new_name receives the rest (possibly empty).
  static bool Matches(const std::string& key_name, const std::string& define,
                      std::string& new_name);

 private:
  Ini& ini_;
  std::vector<std::string> defines_;
};

// A VRNAutoEditString whose pattern can be replaced, so that one object
// with its variables resolves every text of a document in turn. (Its log
// records still call it "AE", as they always have.)
class CPatternAutoEdit : public VRNAutoEditString {
 public:
  explicit CPatternAutoEdit(const std::string& pattern = "");
  ~CPatternAutoEdit() override;

  // Logs "AE pattern <text>" (severity 1), or "AE pattern *****" when
  // masked, then makes text the pattern.
  void SetPattern(const std::string& text, bool masked = false);
};

// Variable substitution throughout the document, in this order:
// section names, then key names, then values. "adding to AE <name>=<value>"
// is logged per variable; the value is masked when the name is secret
// (IsSecretName), when the document puts the variable's value under a
// secret name (VariablesUnderSecretNames), or when the name is in masked
// (the variables that the run's other templates put there), as is the
// "AE pattern" record of a value whose key name is secret.
class CIniAutoEdit {
 public:
  using Variables = std::map<std::string, std::string>;
  CIniAutoEdit(const Variables& variables, Ini& ini, const std::set<std::string>& masked = {});

 private:
  Ini& ini_;
  CPatternAutoEdit ae_;
};

// The names of the variables that substitution puts under a secret name
// in ini: every "$(name)" in the value of a key whose name, as written or
// with the variables substituted, is secret (IsSecretName). Their values
// are secrets wherever they are logged, whatever the variables are named.
std::set<std::string> VariablesUnderSecretNames(const CIniAutoEdit::Variables& variables, const Ini& ini);

// A variable reference that substitution left in a text: true when text
// holds "$(", with name set to what follows it up to ")" (or to the end
// of the text when ")" is missing). A name the run needs (a schema type,
// a configuration name, a component id) must not keep such a reference.
bool FindUnresolvedVariable(std::string_view text, std::string& name);
