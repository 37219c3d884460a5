/*
 * Collects (category, name) pairs, refusing any that could not be read back as one tab-separated
 * line. ToText renders them in insertion order, and Save writes that text over the named file. A
 * refusal or a failed write becomes a VRNError with code 0 and severity 12.
 */
#include "platform/ldap_attr/ldap_attributes.h"

#include "platform/osl/file_system.h"
#include "platform/osl/vrn_error.h"

VrnCfg_LDAPAttributes::VrnCfg_LDAPAttributes(std::string file_name)
    : file_name_(std::move(file_name)) {}

void VrnCfg_LDAPAttributes::AddAttribute(const std::string& category, const std::string& name) {
  if (category.empty() || category.find_first_of("\t\r\n") != std::string::npos) {
    VRN_THROW("LDAP attribute category is empty or holds a tab or a line break", 0, 12);
  }
  if (name.find_first_of("\r\n") != std::string::npos) {
    VRN_THROW("LDAP attribute name of category " + category + " holds a line break", 0, 12);
  }
  // Reached only after both checks pass, so a throw leaves entries_ unchanged.
  entries_.emplace_back(category, name);
}

std::string VrnCfg_LDAPAttributes::ToText() const {
  std::string text;
  for (const auto& [category, name] : entries_) {
    text += category;
    text += '\t';
    text += name;
    text += '\n';
  }
  return text;
}

void VrnCfg_LDAPAttributes::Save() const {
  if (file_name_.empty()) VRN_THROW("No LDAP attribute file name given", 0, 12);
  std::string reason;
  if (!SaveFileReplacing(file_name_, ToText(), &reason)) {
    VRN_THROW("Cannot write the LDAP attribute file " + file_name_ + ": " + reason, 0, 12);
  }
}
