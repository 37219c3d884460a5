#include "initialization/initialization.h"

#include <iostream>

#include "platform/conn_file/connection_file.h"
#include "platform/osl/log.h"
#include "platform/osl/message.h"
#include "platform/osl/standard_output.h"
#include "platform/osl/unicode_configuration.h"
#include "settings/attribute.h"
#include "settings/languages.h"
#include "settings/settings_access.h"
#include "settings/sys_configuration.h"
#include "text/text_functions.h"

int ParseMode(const std::string& text) {
  if (text == "dump") return 0;
  if (text == "csload") return 1;
  if (text == "csinit") return 2;
  return -1;
}

void PrintInitializationUsage() {
  std::cerr << "Usage: \n\tztl-vrn-qx-initialization [" << "csinit" << " | " << "csload" << "] "
            << "{ 1 }" << std::endl;
}

std::string GetQxApplicationRoot() {
  return GetApplicationRoot(CTamberConfiguration::GetProcessConnectorName());
}

void LoadMessageCatalog() {
  // Without an application root there is no catalog to load: nothing is
  // read from the file-system root or the working directory instead.
  if (GetRootDir().empty()) return;
  LoadInstallationCatalog(GetMessagesFilePath(GetEmptyNameId()));
}

CTamberConfiguration& GetTamberConfiguration() {
  static CTamberConfiguration context;
  return context;
}

void LogInitializationMessage(const char* message_id, const std::string& argument) {
  CLogMsg log("initialization", "", LogSeverity(1));
  log << LogSeverity(3) << Message("")[message_id].Text();
  if (!argument.empty()) log << argument;
  log << std::flush;
}

bool RunDump() {
  GetSysConfiguration()->Dump(std::cout, 0);
  return StandardOutputWritten();  // a full disk or a closed pipe is a failure
}

namespace {

// One file step of the context on <root>/config/qxinit.ini, with the
// command's record when it fails. An empty application root gives an empty
// path, which the context refuses: never "/config/qxinit.ini".
bool RunOnQxInitFile(bool (CTamberConfiguration::*step)(const std::string&), const char* failure_id) {
  const std::string path = GetQxInitFilePath();
  if (!(GetTamberConfiguration().*step)(path)) {
    LogInitializationMessage(failure_id, path.empty() ? "no file: the connection entry qx gives no application root"
                                                      : path);
    return false;
  }
  return true;
}

}  // namespace

bool RunCsLoad() { return RunOnQxInitFile(&CTamberConfiguration::SaveToFile, "ZTLQXS2207E"); }

bool RunCsInit() { return RunOnQxInitFile(&CTamberConfiguration::UpdateConfigServer, "ZTLQXS2208E"); }

int RunInitializationCommand(int argc, const char* const* argv) {
  CTimeToolkitGuard time_toolkit;
  CFileToolkitGuard file_toolkit;
  Osl_UnicodeConfiguration::Instance().Init();

  if (argc < 2) {
    PrintInitializationUsage();
    return -1;
  }
  const int mode = ParseMode(argv[1]);
  const bool strict = argc > 2 && CompareNoCase(argv[2], "1") == 0;
  if (mode < 0) {
    PrintInitializationUsage();
    return -1;
  }

  ApplicationRoot() = GetQxApplicationRoot();

  try {
    LoadMessageCatalog();
    if (!GetTamberConfiguration().InitConnection("initialization", strict)) {
      std::cerr << Message("")["ZTLQXS2205E"].Text() << std::endl;
      return -1;
    }
  } catch (...) {
    std::cout << Message("")["ZTLQXS2205E"].Text() << std::endl;
    std::cout << Message("")["ZTLQXS2206E"].Text() << std::endl;
    return -1;
  }

  bool succeeded = false;
  try {
    switch (mode) {
      case 0:
        if (!RunDump()) {
          SayStandardOutputFailed();
          return -1;
        }
        succeeded = true;
        break;
      case 1:
        succeeded = RunCsLoad();
        break;
      default:
        succeeded = RunCsInit();
        break;
    }
  } catch (...) {
    // Out of memory, most often: the mode's failure, never an abort.
    try {
      if (mode == 1) LogInitializationMessage("ZTLQXS2207E", GetQxInitFilePath());
      if (mode == 2) LogInitializationMessage("ZTLQXS2208E", GetQxInitFilePath());
      CLog::Instance().SayFailureOnConsole();
    } catch (...) {
    }
    return -1;
  }
  if (!succeeded) {
    // With a log file the records are there; the console still says why.
    CLog::Instance().SayFailureOnConsole();
    return -1;
  }
  std::cout << "Operation succeeded" << "\n" << "\n";
  if (!StandardOutputWritten()) {
    // The mode's work is done by now: say so, so that it is not taken for
    // a failed one.
    if (mode == 1) SayStandardOutputFailed(GetQxInitFilePath() + " is written");
    if (mode == 2) SayStandardOutputFailed("the upload is committed to the store");
    if (mode == 0) SayStandardOutputFailed();
    return -1;
  }
  return 0;
}
