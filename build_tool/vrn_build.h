// The build tool ztl-vrn-build: creates and updates configurations from
// ini templates, extracts them back into ini files, writes the component
// list "comlist.xml", registers component information and writes the HPN
// edition ini.
//
// One run (Run): connect to the store of the connection-file entry
// "configserver", read the free "<variable>=<value>" arguments, perform at
// most one main mode (-comlist, -update, -config, -extract, else the
// installation lookup), then the component-information step (-info) and
// the edition-ini step (-hpn). Progress goes to the log as records of
// severity 1 whose source is "VRNBuild::" and the operation.
//
// Store access: each build from templates and each component-information
// step writes inside one transaction of its own, committed only when the
// step completes; an extraction and the component list read inside one
// transaction, so they see one consistent state of the store.
#pragma once

#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "build_tool/template_check.h"
#include "platform/app/configuration_utility.h"
#include "platform/component_info/component_info.h"
#include "platform/osl/ini.h"
#include "platform/rb/key.h"

class CXmlDoc;
class VRNConfigurationBuild;
class VRNPreparedFiles;

class VRNBuild : public VRNConfigurationUtility {
 public:
  // Variable name to value, ordered by plain byte comparison of the names.
  using Variables = std::map<std::string, std::string>;

  // The option names.
  static const std::string kExtract;       // "-extract"
  static const std::string kUpdate;        // "-update"
  static const std::string kConfig;        // "-config"
  static const std::string kInfo;          // "-info"
  static const std::string kHpn;           // "-hpn"
  static const std::string kDefines;       // "-d"
  static const std::string kNoAuto;        // "-noauto"
  static const std::string kProduct;       // "-product"
  static const std::string kUpdateHpnIni;  // "-updatehpnini"
  static const std::string kUpdateInfo;    // "-updateinfo"
  static const std::string kVersion;       // "-ver"
  static const std::string kComList;       // "-comlist"
  static const std::string kCheck;         // "-check"
  static const std::string& GetUpdateListOptionName();  // "-updatelist"
  static const std::string& GetApplicationOptionName();  // "-application"

  // The variables with a meaning of their own.
  static const std::string kSchemaTypeVariable;   // "SchemaType"
  static const std::string kInstallNameVariable;  // "InstallName"
  static const std::string kComponentIdVariable;  // "ComponentId"

  // The source text of the tool's own errors.
  static const char* const kErrorSource;  // "src\vrn_build"

  VRNBuild();
  ~VRNBuild() override;

  static VRNBuild* GetInstance() { return GetInstanceOf<VRNBuild>(); }

  int Run() override;
  OptionCheckResult CheckOptions() override;
  void AddUsageLines() override;

  // The fifteen usage lines, in their order.
  static const std::vector<std::string>& UsageLines();

  // The environment variable that names the variables file.
  static const char* const kVariablesFileVariable;  // "VRN_BUILD_VARIABLES_FILE"

  // Fills the variables map: first from the variables file that
  // VRN_BUILD_VARIABLES_FILE names, when it names one, then from the free
  // "<name>=<value>" arguments, a later one replacing an earlier value.
  // The file holds one "<name>=<value>" a line, as on the command line
  // (empty lines are passed over, a CR before the line end dropped), and
  // is read only when no other account can read or change it
  // (os_read_owner_only_file): a password given there never shows in the
  // process list. Nothing is logged here (LogVariables).
  void ReadVariables();
  // Writes one record per variable read, in the order read: its name and
  // its value, or "*****" for a variable whose name is secret or whose
  // value a template of the run puts under a secret name (the templates
  // are read first, CheckInputFiles).
  void LogVariables();
  // Stores under "ComponentId" (unless set) the component id of the
  // installation named by "SchemaType" and "InstallName".
  void FindInstallation();
  // Create (-config) or update (-update) one configuration from templates.
  void BuildConfig(bool create);
  // Writes "comlist.xml" into the directory.
  void WriteComponentList(const std::string& directory, bool extract_mode);
  // The text of "comlist.xml" (-ver's version); errors as for the file.
  std::string ComponentListText(const std::string& version, bool extract_mode);
  // The extraction mode (-extract). Every file is prepared before the
  // first is saved: an extraction that fails writes none.
  void ExtractConfigurations();
  // Merges every Relaygate ini of the directory into its Quillex ini and
  // removes it.
  void MergeRGAndQuillexIniFiles(const std::string& directory);
  // The same over the folder as it will be once the prepared files are
  // saved: the merged Quillex inis become prepared files, the merged
  // Relaygate inis are dropped or removed after saving.
  void MergeRGAndQuillexIniFiles(const std::string& directory, VRNPreparedFiles& files);
  void CopyRGSectionsToQuillexIni(Ini& quillex, const Ini& relaygate);
  // The component-information step (-info, -updateinfo).
  void BuildConfigInfo();
  // The edition-ini step (-hpn).
  void BuildHPN(const std::string& application_name);
  // Update mode's first action (-product=vrnhpn with -updatehpnini).
  void SetDesktopSecurityType();

  // Reads every input file the run's steps will read (templates, the
  // edition ini of the desktop step, an existing update list) before
  // anything is written; one that cannot be read ends the run here, and so
  // does a template that substitution would leave holding a variable that
  // nothing sets (the "ComponentId" that the main mode sets excepted).
  void CheckInputFiles();
  // Before the component-information and edition-ini steps: their
  // templates against the variables as the main mode left them, so that
  // the first step never writes when the second would fail on a variable.
  void CheckStepTemplates();
  // How the -info template is read: for registration, or with
  // -updateinfo for the group names alone.
  VRNTemplateKind InfoTemplateKind() const;

  const Variables& GetVariables() const { return variables_; }
  // The variable's value; "" when it is not set.
  std::string GetVariable(const std::string& name) const;

 private:
  // What -config or -update and their companions ask of one build.
  struct BuildInputs {
    std::string file_list;         // the comma list of templates
    bool check = false;            // -check in update mode
    std::string update_list_path;  // -updatelist with -check
  };
  // Reads the build's options; in update mode runs the desktop step first.
  BuildInputs ReadBuildInputs(bool create);
  // The -updatelist value that -check needs; empty throws "Parameter
  // -updatelist is missing.".
  std::string UpdateListPath();
  // The merged template with the defines and variables applied; with no
  // template, or a single update template, "root" names the configuration
  // of SchemaType and InstallName.
  Ini LoadBuildTemplate(bool create, const std::string& file_list);
  // Sets "schema_type" and "name" of "root" from the variables; a missing
  // SchemaType throws with the check's line.
  void SetRootFromVariables(Ini& templ, int missing_line);
  // Update mode: the update (or, with -check, the update list) of one
  // configuration.
  void UpdateConfiguration(VRNConfigurationBuild& builder, const std::string& schema_type,
                           const std::string& name, const BuildInputs& inputs);
  // The configuration components the component list names (the query of
  // the connection type); none throws.
  std::list<VRNComponentInfo> InstalledComponents();
  // The "component" element of one listed component (none for a component
  // the list leaves out).
  void AddComponentElement(CXmlDoc& document, const VRNComponentInfo& component,
                           bool extract_mode);
  // The whole component list (one read of the store).
  void BuildComponentList(CXmlDoc& document, const std::string& version, bool extract_mode);
  // Inserts the component id under "ComponentId" unless it is set already.
  void KeepComponentId(const std::string& component_id);
  void ExtractOne(const std::string& schema_type, const std::string& name,
                  const std::string& directory, const std::string& version,
                  VRNPreparedFiles& files);

  Variables variables_;
  // The variables as read, in order, for their log records.
  std::vector<std::pair<std::string, std::string>> read_variables_;
  // The variables whose value a template of the run puts under a secret
  // name (VariablesUnderSecretNames of every template CheckInputFiles
  // read): never logged.
  std::set<std::string> masked_variables_;
  // The templates CheckInputFiles read, by path, until a build takes them.
  std::map<std::string, Ini> checked_templates_;
  // The -info and -hpn templates CheckInputFiles read, until their step
  // takes them.
  std::optional<Ini> info_template_;
  std::optional<Ini> hpn_template_;
};

// An RFC 4515 filter value: "*", "(", ")", "\" and NUL written as "\2a",
// "\28", "\29", "\5c", "\00", so that the text matches only itself.
std::string VrnEscapeFilterValue(const std::string& value);

// The templates of a -config folder: its files whose names end in ".ini"
// in any letter case, as full paths, in byte order of the names.
std::vector<std::string> VrnConfigFolderTemplates(const std::string& directory);

// Throws VRNError when a name the run needs (what: "schema type",
// "configuration name", "component id") still holds a variable reference
// "$(" after substitution, naming the variable.
void VrnCheckResolvedName(const std::string& name, const std::string& what);

// The folder that holds the folder at path: "/opt/qx/bin" gives
// "/opt/qx"; a relative path stays relative to the folder it is relative
// to ("qx/bin" gives "qx", "bin" gives ".").
std::string VrnFolderAbove(const std::string& path);

// The ini text with key set to value in every group named group (as the
// ini reader reads them), or, where no such group has the key, added
// after the group's first line; every other line (comments included)
// stays as it is. Without the group the text is unchanged.
std::string VrnSetIniValueKeepingText(const std::string& text, const std::string& group,
                                      const std::string& key, const std::string& value);

// Loads a template file named by an option (-info, -hpn, -updatehpnini).
// A file that cannot be read, and an option without a file, throw
// VRNError: a step never acts on an empty template by mistake. A template
// whose values are written on (-info, -hpn) refuses control bytes as the
// configuration templates do; the edition ini that the desktop step
// changes in one line is read as it is.
Ini VrnLoadTemplateFile(const std::string& option, const std::string& path,
                        bool refuse_control_bytes = true);

// The component-information step's two walks over the template's groups
// (one group per component id below the root key "component-info"). With
// a transaction, each write first checks that it is still open.
class VRNRBTransaction;
void UpdateComponentInfo(VRNRBKey& root, const Ini& templ,
                         const VRNRBTransaction* transaction = nullptr);
void DeleteComponentInfo(VRNRBKey& root, const Ini& templ,
                         const VRNRBTransaction* transaction = nullptr);

// Copies every group and key of the template into the edition ini of the
// application (VrnHPNIni) and flushes it; all in the constructor.
class VRNFileInfoBuild {
 public:
  VRNFileInfoBuild(const Ini& templ, const std::string& application_name);
};
