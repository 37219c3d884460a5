#include "repository_info/build_repository_info.h"

#include <iostream>

#include "platform/ldap_attr/ldap_attributes.h"
#include "platform/osl/ini.h"
#include "platform/osl/log.h"
#include "platform/osl/file_system.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/key.h"
#include "platform/rb/store.h"
#include "repository_info/repository_names.h"
#include "repository_info/repository_store.h"

namespace {

void LogMode(const char* text) {
  CLogMsg("VRNBuildRepositoryInfo::Run") << LogSeverity(1) << text << std::flush;
}

// The repository ini, read whole. A name or value with a control byte
// (but tab) would be stored and then refused by every extraction: the file
// is refused instead, naming the line and key.
Ini ReadRepositoryIni(const std::string& path) {
  Ini ini;
  ini.RefuseControlBytes();
  ini.Load(path, true);
  return ini;
}

}  // namespace

void VRNBuildRepositoryInfo::AddUsageLines() {
  static const std::string rep = std::string("-rep") + "=<ini> - repository data file";
  static const std::string extract = std::string("-extract") + "=<filename> - target file";
  static const std::string attr =
      std::string("-attr") + "=<attr_file_name> -- LDAP attribute file";
  static const std::string name = std::string("-n") + "=<repository installation name>";
  AddUsageLine(rep);
  AddUsageLine(extract);
  AddUsageLine(attr);
  AddUsageLine(name);
  GetSecondOptionList().push_back("-profile");
}

OptionCheckResult VRNBuildRepositoryInfo::CheckOptions() {
  const VRNCommandLine& line = GetCommandLine();
  if (line.HasOption("-rep") || line.HasOption("-attr") || line.HasOption("-extract")) return {0, ""};
  if (line.HasOption("-n") && line.HasOption("-profile")) return {0, ""};
  return {1, ""};
}

int VRNBuildRepositoryInfo::Run() {
  // A log record per repository and setting: held in a log batch and
  // written in large appends.
  CLogBatch batch;
  const VRNCommandLine& line = GetCommandLine();
  if (line.HasOption("-extract")) {
    LogMode("Extract Veron external repositories");
    ExtractRepositories();
  } else if (line.HasOption("-attr")) {
    LogMode("Build repository info attributes");
    BuildRepositoryInfoAttributes();
  } else if (line.HasOption("-rep")) {
    LogMode("Build repository info");
    BuildRepositoryInfo();
  }
  return SUCCEED;
}

std::string VRNBuildRepositoryInfo::RequiredOption(const std::string& option,
                                                   const std::string& what) const {
  std::string value;
  GetCommandLine().FindAndReadOption(option, value);
  if (value.empty()) VRN_THROW("No " + what + " given: " + option + "=<file>", 0, 12);
  return value;
}

void VRNBuildRepositoryInfo::BuildRepositoryInfo() {
  // The file is read whole before the store is touched: an empty, missing
  // or unreadable path fails here and no repository is deleted.
  Ini ini = ReadRepositoryIni(RequiredOption("-rep", "repository ini file"));
  Connect(false);
  VRNConnection& connection = GetConnection();
  VRNRBTransaction load(connection, VRNRBTransaction::Kind::kWrite);
  {
    // Each store call brackets its writes with a savepoint of its own, so
    // that a failed call leaves nothing behind; here any failure rolls back
    // the whole load anyway, so one scope around it stands for all of them
    // and spares a savepoint and its release per call.
    VRNRBStore::WriteScope writes(connection.Store());
    VRNRBRootKey root(repinfo::kRootKey, connection);
    repinfo::LoadRepositories(ini, root, std::cout);
    // The console lines are the load's report: when they cannot be written
    // (a full disk, a closed pipe) the load fails and is rolled back.
    std::cout.flush();
    if (!std::cout) VRN_THROW("Cannot write to standard output; nothing is loaded", 0, 12);
    writes.Done();
  }
  load.Commit();
}

void VRNBuildRepositoryInfo::ExtractRepositories() {
  const std::string target = RequiredOption("-extract", "target file");
  Connect(false);
  VRNConnection& connection = GetConnection();
  Ini ini;
  {
    // One read transaction around the whole read, so the file shows one
    // state of the store.
    VRNRBTransaction read(connection, VRNRBTransaction::Kind::kRead);
    VRNRBRootKey root(repinfo::kRootKey, connection);
    ini = repinfo::ExtractRepositories(root);
  }
  // The file holds passwords in the clear: owner-only from its first byte.
  std::string reason;
  if (!SavePrivateFileReplacing(target, repinfo::ExtractedText(ini), &reason)) {
    VRN_THROW("Cannot write the ini file " + target + ": " + reason, 0, 12);
  }
}

void VRNBuildRepositoryInfo::BuildRepositoryInfoAttributes() {
  Ini ini = ReadRepositoryIni(RequiredOption("-rep", "repository ini file"));
  // The list names what a load of the file would store: a file the load
  // refuses is refused here too.
  repinfo::CheckRepositoryIni(ini);
  VrnCfg_LDAPAttributes list(RequiredOption("-attr", "LDAP attribute file"));
  repinfo::AddRepositoryAttributes(ini, list);
  list.Save();
}

std::string VRNBuildRepositoryInfo::ConvertAttributeName(const std::string& name) {
  return repinfo::ConvertAttributeName(name);
}
