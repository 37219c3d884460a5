// The initialization command: connects the process's configuration context
// as process "qx" (which loads the settings from the configuration store
// into the current settings tree) and runs one mode:
//   dump    prints the current tree
//   csload  writes it to <root>/config/qxinit.ini
//   csinit  writes that file back into the store, in one transaction
// An optional second argument "1" stops the load at the first error on an
// optional item.
#pragma once

#include <string>

#include "config_sync/config_context.h"
#include "platform/toolkit/toolkit_init.h"

// Scope guards of the toolkit parts the command uses.
class CTimeToolkitGuard {
 public:
  CTimeToolkitGuard() { os_init_time_toolkit(); }
  ~CTimeToolkitGuard() { os_exit_time_toolkit(); }
  CTimeToolkitGuard(const CTimeToolkitGuard&) = delete;
  CTimeToolkitGuard& operator=(const CTimeToolkitGuard&) = delete;
};

class CFileToolkitGuard {
 public:
  CFileToolkitGuard() { os_init_file_toolkit(); }
  ~CFileToolkitGuard() { os_exit_file_toolkit(); }
  CFileToolkitGuard(const CFileToolkitGuard&) = delete;
  CFileToolkitGuard& operator=(const CFileToolkitGuard&) = delete;
};

// "dump" 0, "csload" 1, "csinit" 2 (exact spelling), anything else -1.
int ParseMode(const std::string& text);
void PrintInitializationUsage();
// The application root of the connection entry "qx", "" when it cannot be
// read (with one line on the error stream).
std::string GetQxApplicationRoot();
// Loads the message catalog of the current language into the process; a
// catalog that cannot be read leaves the built-in texts (see
// LoadInstallationCatalog).
void LoadMessageCatalog();
// The one configuration context of the process.
CTamberConfiguration& GetTamberConfiguration();

bool RunDump();
bool RunCsLoad();
bool RunCsInit();
// One error record of the command: the message's text, then `argument`
// (the file the mode failed on) when given.
void LogInitializationMessage(const char* message_id, const std::string& argument = "");

// The whole command: 0 on success, -1 otherwise.
int RunInitializationCommand(int argc, const char* const* argv);
