#include "platform/osl/file_system.h"

#include <sys/stat.h>

#include <cstdio>

bool IsDir(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Osl_File_System::remove(const std::string& path) {
  return !path.empty() && std::remove(path.c_str()) == 0;
}

bool Osl_File_System::exists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}
