// A temporary folder that is removed with everything in it. Kept apart
// from the other test helpers so that programs without GoogleTest (the
// fuzz targets) can use it too.
#pragma once

#include <string>

// A new folder (mkdtemp under $TMPDIR, else /tmp), removed with everything
// in it when the object goes.
class VrnTempDir {
 public:
  // Throws std::runtime_error when no folder can be made.
  VrnTempDir();
  ~VrnTempDir();
  VrnTempDir(const VrnTempDir&) = delete;
  VrnTempDir& operator=(const VrnTempDir&) = delete;
  const std::string& Path() const { return path_; }
  // The path of name inside the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
