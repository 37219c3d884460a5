// The export command ztl-vrn-qx-exportconfig: for every installed Quillex
// component that the configuration store manages by configurations, the
// component's settings (its private key tree with its process configuration
// laid over it) go to "<OutputDir>/qxinit_<installation>.ini".
//
//   ztl-vrn-qx-exportconfig OutputDir [ini|ldap]
//
// "ini" (any case) selects the connection entry "qx"; anything else, or no
// second argument, "configserver". The command prints "Operation succeeded"
// and exits with 0, or prints "vrn_qx_export_configuration failed" and exits
// with -1 (255). It never touches the current settings tree.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "platform/app/simple_application.h"
#include "platform/rb/component_id.h"
#include "platform/rb/connection.h"
#include "settings/attribute.h"

// Fills a fresh tree with one component's settings; any exception skips
// the component (the loaders log their own records).
using CComponentTreeLoader =
    std::function<void(const VRNRB_ComponentID& component, const VRNConnection& connection, CAttribute& tree)>;

class CQxConfiguration {
 public:
  // The export through the connection entry, with the real loader.
  static bool Export(const std::string& output_dir, const std::string& connection_entry);
  static bool Export(const std::string& output_dir, const std::string& connection_entry,
                     const CComponentTreeLoader& loader);

  // The real loader: the process configuration, the process name, the
  // private key tree laid first and the process configuration over it.
  static void LoadComponentTree(const VRNRB_ComponentID& component, const VRNConnection& connection,
                                CAttribute& tree);

  // Product contains "Quillex" and management type "Configurations", both
  // as case-sensitive substrings.
  static bool IsExported(const std::string& product, const std::string& management_type);
  // Output directory, "/qxinit_", the installation name, ".ini".
  static std::string OutputFilePath(const std::string& output_dir, const std::string& installation_name);
};

// "Usage: \n\tztl-vrn-qx-exportconfig [OutputDir] [ini|ldap]" and a line end.
void PrintExportUsage(std::ostream& err);
void PrintExportUsage();

// The connection entry the arguments select (argv[0] is the program).
std::string SelectConnectionEntry(int argc, const char* const* argv);

class VRNQXExport : public VRNSimpleApplication {
 public:
  VRNQXExport() = default;
  explicit VRNQXExport(CComponentTreeLoader loader) : loader_(std::move(loader)) {}

  using VRNSimpleApplication::Init;
  // The whole command after the argument check: application root, message
  // catalog, export, result line on standard output.
  bool Init(int argc, char** argv);

 private:
  CComponentTreeLoader loader_;
};

// The program: usage without an argument, otherwise VRNQXExport. Returns
// the exit code (0 or -1). An empty loader means the real one.
int RunExportCommand(int argc, char** argv, const CComponentTreeLoader& loader = CComponentTreeLoader());
