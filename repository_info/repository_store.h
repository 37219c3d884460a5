// The repository definitions below the store's root key "repository": one
// subkey per repository, its values the repository's settings. Loading
// them from a repository ini, extracting them into one, and listing the
// ini's setting names for the LDAP attribute list.
#pragma once

#include <cstddef>
#include <ostream>

#include "platform/ldap_attr/ldap_attributes.h"
#include "platform/osl/ini.h"
#include "platform/rb/key.h"

namespace repinfo {

// Bounds on what one repository ini may ask of the store: the template
// completion writes up to repositories x template settings values.
inline constexpr size_t kMaxRepositories = 5000;
inline constexpr size_t kMaxSettingsPerRepository = 500;

// Throws VRNError, naming the group and keys, when the ini is no file a
// load can take as it stands: a group without a name ("[]") or settings
// before the first group, more repositories or settings than the bounds
// above, or two keys of one repository that are stored under one name
// ("a_b" and "a-b"). A load and the attribute list check alike.
void CheckRepositoryIni(const Ini& ini);

// Replaces every repository below `root` by the ini's groups, in file
// order, then completes each "v_rep..." and "ksv_rep..." repository from
// its template when the ini has that template's group. A template or
// common key ("v_rep_default", ...) is kept as it is unless the ini has its
// group, which then replaces it whole. Names compare without regard to
// case. Writes "New key = <group>" and one "\t<key> = <first token>" line
// per setting to `console` (secret values as "*****").
//
// Must run inside an open transaction of root's connection, which it checks
// before every write: the caller commits, or rolls back when this throws.
// An ini without any group, or one CheckRepositoryIni refuses, throws
// VRNError before anything is changed.
void LoadRepositories(const Ini& ini, VRNRBKey& root, std::ostream& console);

// The repositories below `root` but the template and common keys, one
// group per repository, one key per value (its name converted, its text
// form as value). A name or text that the ini format cannot hold (a
// control byte but tab, or "=" or a leading ";" in a value name) throws
// VRNError.
Ini ExtractRepositories(const VRNRBKey& root);

// The extracted document as file text: groups and keys in the order they
// were added (the store's order), "[group]" and "key = value" lines, one
// empty line between groups.
std::string ExtractedText(const Ini& ini);

// Adds ("external_repositories", key) for every key of every group, in
// file order, as written in the ini.
void AddRepositoryAttributes(const Ini& ini, VrnCfg_LDAPAttributes& list);

}  // namespace repinfo
