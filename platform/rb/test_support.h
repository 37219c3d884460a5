// Helpers for the store's tests: unique temporary folders, fresh stores,
// and running a program with its output captured.
#pragma once

#include <string>
#include <vector>

#include "platform/rb/connection.h"

// A folder made with mkdtemp, removed with everything in it at the end.
class VrnTempDir {
 public:
  VrnTempDir();
  ~VrnTempDir();
  VrnTempDir(const VrnTempDir&) = delete;
  VrnTempDir& operator=(const VrnTempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Creates a store at the path (as vrn-cs init does) and opens it.
VRNConnection VrnMakeStore(const std::string& path);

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
