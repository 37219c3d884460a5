// The schema builder's command class: merges the schema ini files of -s
// (or, when -s names none, of -update), applies -c and -d to [root], and
// hands the document to the schema writer (schema_ini.h), which writes the
// store or, with -attr, only an LDAP attribute list.
#pragma once

#include <string>

#include "platform/app/configuration_utility.h"
#include "platform/osl/ini.h"

class VRNBuildSchema : public VRNConfigurationUtility {
 public:
  static VRNBuildSchema* GetInstance() { return GetInstanceOf<VRNBuildSchema>(); }

  VRNBuildSchema();
  ~VRNBuildSchema() override;

  int Run() override;
  OptionCheckResult CheckOptions() override;
  void AddUsageLines() override;

  // The two steps of Run.
  void LoadIniFiles();
  void Build();

  const Ini& GetMergedDocument() const { return merged_; }
  bool IsUpdate() const { return update_ == 1; }

 private:
  Ini merged_;
  int update_ = 0;
  std::string attribute_file_;
};
