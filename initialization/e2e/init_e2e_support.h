// A temporary copy of the example installation (connection file,
// application root with the message catalog, a seeded store) and runs of
// the real programs against it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/rb/test_support.h"

class InitInstallation {
 public:
  // Creates the store and loads `seed` (the example seed by default).
  explicit InitInstallation(const std::string& seed = "");

  const std::string& Dir() const { return dir_.Path(); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  std::string Store() const { return dir_.File("store.db"); }
  std::string ConfigDir() const { return dir_.File("approot/config"); }
  std::string QxInitPath() const { return dir_.File("approot/config/qxinit.ini"); }
  std::string LogPath() const { return dir_.File("log.txt"); }

  // Runs the initialization command with a fresh log.
  VrnRunResult Init(const std::vector<std::string>& args);
  VrnRunResult Cs(const std::vector<std::string>& args);
  // vrn-cs dump of the whole store, or of a key path below the store root
  // ("qx-private-data/qx").
  std::string StoreDump(const std::string& key_path = "");
  std::string LogText() const;
  // Number of log lines that hold the text.
  int LogCount(const std::string& text) const;

  // Puts the example "qxinit.ini" (or the given file) into the config folder.
  void InstallQxInit(const std::string& source = "");

  // The environment the programs run with (connection file and log file).
  void UseEnvironment() const;

 private:
  VrnTempDir dir_;
};

std::string ExampleQxInit();
std::string ExampleSeed();
// The example file followed by a record type of `records` records with
// `attributes` number and text settings each.
std::string MakeLargeQxInit(int records, int attributes);

// A child process started with its standard output on a pipe.
struct VrnChild {
  pid_t pid = -1;
  int out_fd = -1;
};
VrnChild VrnSpawn(const std::string& program, const std::vector<std::string>& args);
// Reads one line from the child's standard output ("" at end of file).
std::string VrnReadLine(VrnChild& child);
// Kills the child and waits for it; returns the wait status.
int VrnKillAndWait(VrnChild& child, int signal_number);
int VrnWait(VrnChild& child);
