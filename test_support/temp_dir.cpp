/*
 * Makes a new, uniquely named folder under $TMPDIR, or under /tmp when that is unset or empty. The
 * destructor removes the folder and everything in it.
 */
#include "test_support/temp_dir.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

VrnTempDir::VrnTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vrn-test-XXXXXX";
  // mkdtemp replaces the trailing X characters in its argument, so it needs a writable,
  // null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

VrnTempDir::~VrnTempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
