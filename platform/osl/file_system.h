// Small file-system queries and changes of the portability layer. None of
// them throws.
#pragma once

#include <string>

// True when the path names an existing directory (links followed).
bool IsDir(const std::string& path);

class Osl_File_System {
 public:
  // Removes a file (or an empty directory). True when it was removed.
  static bool remove(const std::string& path);
  static bool exists(const std::string& path);
};
