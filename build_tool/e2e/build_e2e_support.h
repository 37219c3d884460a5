// A temporary copy of the example installation for the build tool: the
// connection file, a store made and seeded with vrn-cs (the example seed
// and the example "reports" schema), a log file, and an edition-ini
// folder; runs of the real ztl-vrn-build against it.
#pragma once

#include <string>
#include <vector>

#include "platform/rb/test_support.h"

class BuildInstallation {
 public:
  // Seeds examples/installation/seed.cs, examples/build_tool/schema.cs and the
  // further seed files given.
  explicit BuildInstallation(const std::vector<std::string>& seeds = {});

  std::string File(const std::string& name) const { return dir_.File(name); }
  const std::string& Dir() const { return dir_.Path(); }
  std::string Store() const { return dir_.File("store.db"); }
  std::string LogPath() const { return dir_.File("build.log"); }
  std::string HpnDir() const { return dir_.File("hpn"); }

  // Runs ztl-vrn-build with a fresh log file.
  VrnRunResult Build(const std::vector<std::string>& args);
  VrnRunResult Cs(const std::vector<std::string>& args);
  // vrn-cs dump of the store, or of a key path below its root
  // ("configurations/reports/main").
  std::string Dump(const std::string& key_path = "");
  void Load(const std::string& seed_file);
  std::string Log() const;
  // Number of log lines holding the text.
  int LogCount(const std::string& text) const;

  // Points VRN_CONNECTION_FILE, VRN_LOG_FILE and VRN_HPN_INI_DIR here.
  void UseEnvironment() const;

 private:
  VrnTempDir dir_;
};

std::string ExampleFile(const std::string& name);  // examples/<name>
std::string E2ETestdata(const std::string& name);  // build_tool/e2e/testdata/<name>

// Compares with the golden file build_tool/e2e/testdata/<golden>
// (VrnExpectGolden).
void ExpectGolden(const std::string& golden, const std::string& actual);

// The sorted names of the files in a folder.
std::vector<std::string> FileNames(const std::string& directory);
