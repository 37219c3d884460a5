// Helpers every test may use: a temporary folder that is removed with
// everything in it, running a program with its output captured, reading
// and writing whole files, and comparing with a golden file.
#pragma once

#include <string>
#include <vector>

#include "test_support/temp_dir.h"

struct VrnRunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};
// Runs the program with the arguments (no shell), waits for it.
VrnRunResult VrnRun(const std::string& program, const std::vector<std::string>& args);

std::string VrnReadFile(const std::string& path);
void VrnWriteFile(const std::string& path, const std::string& text);
bool VrnFileExists(const std::string& path);

// Expects actual to equal the golden file at path (a missing file fails).
// With VRN_UPDATE_GOLDEN=1 in the environment it writes actual to the
// golden file instead and fails the test, so that a rewrite is never taken
// for a passing check: run the tests again without it.
void VrnExpectGolden(const std::string& path, const std::string& actual);
