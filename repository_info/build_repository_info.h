// The repository-info builder's command class: loads repository
// definitions from a repository ini into the store (-rep), extracts them
// into an ini file (-extract), or writes the ini's setting names into an
// LDAP attribute list (-attr). Everything else (command line, usage,
// connection, exit code, errors) is the configuration-utility frame's.
#pragma once

#include <string>

#include "platform/app/configuration_utility.h"

class VRNBuildRepositoryInfo : public VRNConfigurationUtility {
 public:
  static constexpr const char* kProgramName = "ztl-vrn-build-repinfo";

  static VRNBuildRepositoryInfo* GetInstance() {
    return GetInstanceOf<VRNBuildRepositoryInfo>();
  }

  ~VRNBuildRepositoryInfo() override = default;

  // The first mode present, in the order -extract, -attr, -rep; with only
  // -n and -profile nothing is done. Returns SUCCEED; failures throw.
  int Run() override;
  // Code 0 with -rep, -attr or -extract, or with both -n and -profile;
  // else code 1 with an empty message.
  OptionCheckResult CheckOptions() override;
  // The four usage lines, then "-profile" on the second option list.
  void AddUsageLines() override;

  // The load: every repository but the template and common keys replaced
  // by the -rep file's, in one store transaction.
  void BuildRepositoryInfo();
  // The store's repositories into the -extract file (owner-only).
  void ExtractRepositories();
  // The -rep file's setting names into the -attr list; no store needed.
  void BuildRepositoryInfoAttributes();

  static std::string ConvertAttributeName(const std::string& name);

 private:
  // The option's value; an absent or empty one throws VRNError naming it.
  std::string RequiredOption(const std::string& option, const std::string& what) const;
};
