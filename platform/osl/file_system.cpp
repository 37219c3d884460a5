/*
 * Thin wrappers over stat and remove that answer false for an empty path, plus two save entry
 * points that differ only in the mode and access rule they pass to SaveFileSafely.
 */
#include "platform/osl/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/osl/safe_save.h"

bool IsDir(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a directory counts; the empty check avoids a call on "".
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Osl_File_System::remove(const std::string& path) {
  // std::remove also removes an empty directory.
  return !path.empty() && std::remove(path.c_str()) == 0;
}

bool Osl_File_System::exists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

namespace {

// Both forms go through the one safe save (an unnamed temporary file put
// into place only when complete).
bool SaveWithMode(const std::string& path, std::string_view data, mode_t mode, SaveAccess access,
                  std::string* error) {
  if (path.empty()) {
    // error is written only on failure and only when given; a success leaves *error as it was.
    if (error) *error = std::string("no file name: ") + std::strerror(ENOENT);
    return false;
  }
  SafeSaveResult saved = SaveFileSafely(path, data, mode, access);
  if (!saved.ok && error) *error = saved.Text();
  return saved.ok;
}

}  // namespace

bool SaveFileReplacing(const std::string& path, std::string_view data, std::string* error) {
  return SaveWithMode(path, data, DefaultFileMode(), SaveAccess::kAsBefore, error);
}

bool SavePrivateFileReplacing(const std::string& path, std::string_view data, std::string* error) {
  // 0600 applies to a new file; kOwnerOnly governs an existing one.
  return SaveWithMode(path, data, 0600, SaveAccess::kOwnerOnly, error);
}
