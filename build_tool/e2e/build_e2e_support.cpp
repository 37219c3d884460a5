/*
 * Sets up a private copy of the example installation for each test and runs the real ztl-vrn-build
 * and vrn-cs against it. The constructor copies the connection file and makes the approot and
 * edition-ini folders. It then creates the store with vrn-cs init, loads the seeds and points the
 * environment at this copy. Before each run, Build points the environment here again and removes
 * the old log, so Log and LogCount see only the latest run. Dump, Load and Cs reach the store only
 * through vrn-cs.
 */
#include "build_tool/e2e/build_e2e_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

std::string ExampleFile(const std::string& name) {
  return std::string(VRN_SOURCE_ROOT) + "/examples/" + name;
}

std::string E2ETestdata(const std::string& name) {
  return std::string(VRN_E2E_TESTDATA) + "/" + name;
}

// A failing vrn-cs init or load throws, so a test never goes on against a half-made store. The
// seed files given load after the two example seeds.
BuildInstallation::BuildInstallation(const std::vector<std::string>& seeds) {
  fs::copy_file(ExampleFile("installation/connections.ini"), File("connections.ini"));
  fs::create_directories(File("approot"));
  fs::create_directories(HpnDir());
  VrnRunResult made = Cs({"init", Store()});
  if (made.exit_code != 0) throw std::runtime_error("vrn-cs init: " + made.err);
  Load(ExampleFile("installation/seed.cs"));
  Load(ExampleFile("build_tool/schema.cs"));
  for (const std::string& seed : seeds) Load(seed);
  UseEnvironment();
}

void BuildInstallation::Load(const std::string& seed_file) {
  VrnRunResult loaded = Cs({"load", Store(), seed_file});
  if (loaded.exit_code != 0) throw std::runtime_error("vrn-cs load: " + loaded.err);
}

void BuildInstallation::UseEnvironment() const {
  setenv("VRN_CONNECTION_FILE", File("connections.ini").c_str(), 1);
  setenv("VRN_LOG_FILE", LogPath().c_str(), 1);
  setenv("VRN_HPN_INI_DIR", HpnDir().c_str(), 1);
}

// The environment is set again because setenv is process-wide, and another BuildInstallation may
// have pointed it elsewhere since. Removing the old log ignores a missing file through the
// error_code.
VrnRunResult BuildInstallation::Build(const std::vector<std::string>& args) {
  UseEnvironment();
  std::error_code ignored;
  fs::remove(LogPath(), ignored);
  return VrnRun(VRN_BUILD_PROGRAM, args);
}

VrnRunResult BuildInstallation::Cs(const std::vector<std::string>& args) {
  return VrnRun(VRN_CS_PROGRAM, args);
}

std::string BuildInstallation::Dump(const std::string& key_path) {
  std::vector<std::string> args = {"dump", Store()};
  // An empty path dumps the whole store. Any other path is appended below the Config root, for
  // example "component-info".
  if (!key_path.empty()) args.push_back("/ZTL_Software/vrnkel/Config/" + key_path);
  VrnRunResult dump = Cs(args);
  if (dump.exit_code != 0) throw std::runtime_error("vrn-cs dump: " + dump.err);
  return dump.out;
}

std::string BuildInstallation::Log() const {
  return VrnFileExists(LogPath()) ? VrnReadFile(LogPath()) : "";
}

int BuildInstallation::LogCount(const std::string& text) const {
  // Counts lines, not hits: a line holding the text twice counts once.
  std::istringstream lines(Log());
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    if (line.find(text) != std::string::npos) ++count;
  }
  return count;
}

void ExpectGolden(const std::string& golden, const std::string& actual) {
  VrnExpectGolden(E2ETestdata(golden), actual);
}

std::vector<std::string> FileNames(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
