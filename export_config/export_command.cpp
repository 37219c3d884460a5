/*
 * Implements the export command. RunExportCommand checks the argument count and builds
 * VRNQXExport, whose Init picks the connection entry, sets the application root, loads the
 * installation's message catalog and calls CQxConfiguration::Export. Export connects through the
 * entry, lists the registered components, filters them with IsExported and IsPathSafeName, fills
 * one fresh tree per component through the loader and writes it to OutputFilePath. A loader
 * failure only skips its component; an unsafe name or an unwritable file fails the run after the
 * other components are done; a connection failure ends the run. The outcome reaches standard
 * output as one line and becomes the exit code.
 */
#include "export_config/export_command.h"

#include <iostream>
#include <list>
#include <ostream>

#include "config_sync/config_log.h"
#include "platform/component_info/component_info.h"
#include "platform/conn_file/connection_file.h"
#include "platform/osl/log.h"
#include "platform/osl/message.h"
#include "platform/osl/strings.h"
#include "platform/osl/standard_output.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/process_connector.h"
#include "settings/attribute_file.h"
#include "settings/languages.h"
#include "settings/settings_access.h"
#include "text/text_functions.h"

namespace {

// Record sources: the first for records of the export, the second for those of Init and
// RunExportCommand.
const char* const kExportSource = "CQxConfiguration::Export()";
const char* const kCommandSource = "qx_config_export";

// Used for errors that fail the run; the tests see these records at severity 3.
void LogExportError(const std::string& text) {
  CLogMsg log(kExportSource, "", LogSeverity(1));
  log << LogSeverity(3) << text << std::flush;
}

// A component whose settings could not be loaded: skipped, not a failure.
void LogSkipped(const std::string& component_id, const std::string& what) {
  CLogMsg log(kExportSource, "", LogSeverity(1));
  // The catalog text with the component id is followed by the reason; the record stays at severity
  // 1 and leaves the export result untouched.
  log << LogSeverity(1) << (Message("")["ZTLQXS2703E"] << component_id).Text() << what << std::flush;
}

// The message catalog of the installation: <root>/messages/general.msg, or
// none while there is no application root.
std::string MessagesFilePath() { return MakeRootPathIfAny(MessagesDirSuffix() + MessagesFileName()); }

}  // namespace

// Both checks are plain find calls, so case matters and any position counts: "Manual,
// Configurations" passes.
bool CQxConfiguration::IsExported(const std::string& product, const std::string& management_type) {
  return product.find("Quillex") != std::string::npos &&
         management_type.find("Configurations") != std::string::npos;
}

std::string CQxConfiguration::OutputFilePath(const std::string& output_dir, const std::string& installation_name) {
  // There is no separator handling, so "out/" gives "out//qxinit_qxmain.ini", which still names
  // the same file.
  return output_dir + "/qxinit_" + installation_name + ".ini";
}

bool CQxConfiguration::Export(const std::string& output_dir, const std::string& connection_entry) {
  // Passes the static real loader as the CComponentTreeLoader.
  return Export(output_dir, connection_entry, &CQxConfiguration::LoadComponentTree);
}

bool CQxConfiguration::Export(const std::string& output_dir, const std::string& connection_entry,
                              const CComponentTreeLoader& loader) {
  // An empty output directory would put the files into the file-system
  // root ("/qxinit_<installation>.ini"): refused before anything is read.
  if (output_dir.empty()) {
    LogExportError(Message("")["ZTLQXS2701E"] << "the output directory is empty");
    return false;
  }
  try {
    // Any failure from here up to the loop, such as a missing store, falls to the outer catches
    // below and ends the run with false.
    VRNConnection connection = VRNRBProcessConnector(connection_entry).GetConnection();
    std::list<VRNComponentInfo> components;
    VRNComponentInfoList(connection).Get(components);
    bool result = true;
    for (const VRNComponentInfo& component : components) {
      std::string id = component.GetProperty(VRNComponentInfoProperty::GetComponentID());
      std::string installation = component.GetProperty(VRNComponentInfoProperty::GetInstallationName());
      std::string management = component.GetProperty(VRNComponentInfoProperty::GetManagementType());
      std::string product = component.GetProperty(VRNComponentInfoProperty::GetProduct());
      // Components that are not selected are neither loaded nor counted against the result.
      if (!IsExported(product, management)) continue;
      // Refused before the loader runs, so neither an empty name nor one such as "../escape"
      // reaches a path; the run fails, but later components are still exported.
      if (!IsPathSafeName(installation)) {
        LogExportError(Message("")["ZTLQXS2703E"] << id << "the installation name \"" + installation +
                                                             "\" is not a file name part");
        result = false;
        continue;
      }
      // Two selected components with the same installation name share this path, and the later
      // one's file overwrites the earlier.
      std::string path = OutputFilePath(output_dir, installation);
      // A fresh tree for each component, so no settings carry over from one file to the next.
      CDirectory tree;
      try {
        loader(VRNRB_ComponentID(id), connection, tree);
      } catch (const VRNError& error) {
        // The component is skipped and the run goes on; one record says
        // which component and why, since the loaders leave such errors to
        // their caller.
        LogSkipped(id, error.What());
        continue;
      } catch (const std::exception& error) {
        LogSkipped(id, error.what());
        continue;
      } catch (...) {
        LogSkipped(id, "unknown error");
        continue;
      }
      // The short-circuit skips the save when the tree fails the uploaded-settings check; either
      // failure logs the id and the path and fails the run, yet the loop goes on.
      if (!HasUploadedSettings(tree, kExportSource, "component " + id, path) ||
          !CAttributeFile::SaveToPath(tree, path)) {
        LogExportError(Message("")["ZTLQXS2703E"] << id << path);
        result = false;
      }
    }
    // True when every selected component was either written or skipped by a loader failure, and
    // also when none was selected.
    return result;
  } catch (const VRNError& error) {
    // Store errors (VRNError) log catalog code 1233E; any other exception logs 1235E.
    LogExportError(Message("")["ZTLQXS1233E"] << error.What());
  } catch (const std::exception& error) {
    LogExportError(Message("")["ZTLQXS1235E"] << error.what());
  } catch (...) {
    LogExportError(Message("")["ZTLQXS1235E"]);
  }
  return false;
}

void PrintExportUsage(std::ostream& err) {
  err << "Usage: \n\tztl-vrn-qx-exportconfig [OutputDir] [ini|ldap]" << std::endl;
}

void PrintExportUsage() { PrintExportUsage(std::cerr); }

std::string SelectConnectionEntry(int argc, const char* const* argv) {
  // argv[2] is read only when present and non-null, and the comparison ignores case: "INI" and
  // "iNi" pick qx, "inix" does not, and arguments after the second are ignored.
  if (argc > 2 && argv && argv[2] && CompareNoCase(argv[2], "ini") == 0) return "qx";
  return "configserver";
}

bool VRNQXExport::Init(int argc, char** argv) {
  std::string entry = SelectConnectionEntry(argc, argv);
  // The first argument as given, also when it looks like an option.
  std::string output_dir = argc > 1 && argv && argv[1] ? argv[1] : "";
  // The entry and the directory are taken before the base Init, which gets the unchanged
  // arguments.
  if (!VRNSimpleApplication::Init(argc, argv, "qx_export_config")) {
    std::cout << "VRNQXExport::Init" << " failed." << std::flush;
    return false;
  }
  bool result = true;
  // Taken before the installation's catalog is loaded, so that a failure
  // while loading it still has a text.
  std::string failure_text;
  try {
    failure_text = Message("")["ZTLQXS2701E"].Text();
    // The application root comes from the selected connection entry, and the catalog path below
    // depends on it.
    ApplicationRoot() = GetApplicationRoot(entry);
    // Loaded into the process for the whole run; without it the built-in
    // texts serve.
    LoadInstallationCatalog(MessagesFilePath());
    // An empty loader_, whether from the default constructor or an empty function passed in, falls
    // back to the real loader.
    result = loader_ ? CQxConfiguration::Export(output_dir, entry, loader_)
                     : CQxConfiguration::Export(output_dir, entry);
  } catch (const VRNError& error) {
    CLogMsg log(kCommandSource, "", LogSeverity(1));
    log << LogSeverity(3) << failure_text << error.What() << std::flush;
    result = false;
  } catch (const std::exception& error) {
    CLogMsg log(kCommandSource, "", LogSeverity(1));
    log << LogSeverity(3) << failure_text << error.what() << std::flush;
    result = false;
  } catch (...) {
    CLogMsg log(kCommandSource, "", LogSeverity(1));
    log << LogSeverity(3) << failure_text << std::flush;
    result = false;
  }
  // Printed whatever the outcome; this is the line the tests check.
  std::cout << (result ? "Operation succeeded" : "vrn_qx_export_configuration failed") << std::endl;
  // A failed write to standard output turns even a successful export into a failure, after
  // reporting it.
  if (!StandardOutputWritten()) {
    SayStandardOutputFailed(result ? "the export files are written" : "");
    return false;
  }
  // With a log file the records are there; the console still says why.
  if (!result) CLog::Instance().SayFailureOnConsole();
  return result;
}

int RunExportCommand(int argc, char** argv, const CComponentTreeLoader& loader) {
  // Only the program name was given: usage goes to standard error and -1 is returned without
  // building the application.
  if (argc < 2) {
    PrintExportUsage();
    return -1;
  }
  bool result = false;
  try {
    // Construction is inside the try as well, so a throw from it is logged and gives -1.
    VRNQXExport application(loader);
    result = application.Init(argc, argv);
  } catch (...) {
    CLogMsg log(kCommandSource, "", LogSeverity(1));
    log << LogSeverity(3) << Message("")["ZTLQXS2703E"].Text() << std::flush;
    result = false;
  }
  // The process shows -1 as exit status 255.
  return result ? 0 : -1;
}
