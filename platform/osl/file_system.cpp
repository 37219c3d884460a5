#include "platform/osl/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

namespace {

bool SaveThroughRename(const std::string& path, std::string_view data, bool owner_only,
                       std::string* error) {
  auto fail = [&](const char* what, int code) {
    if (error) *error = std::string(what) + ": " + std::strerror(code);
    return false;
  };
  if (path.empty()) return fail("no file name", ENOENT);
  std::string temp = path + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail("cannot create a file beside it", errno);
  int code = 0;
  size_t done = 0;
  while (code == 0 && done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) code = n < 0 ? errno : EIO; else done += static_cast<size_t>(n);
  }
  struct stat st;
  mode_t mode;
  if (owner_only) {
    mode = 0600;  // as mkstemp made it
  } else if (::stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (code == 0 && ::fchmod(fd, mode) != 0) code = errno;
  if (::close(fd) != 0 && code == 0) code = errno;
  if (code == 0 && ::rename(temp.c_str(), path.c_str()) != 0) code = errno;
  if (code != 0) {
    ::unlink(temp.c_str());
    return fail("cannot write it", code);
  }
  return true;
}

}  // namespace

bool SaveFileReplacing(const std::string& path, std::string_view data, std::string* error) {
  return SaveThroughRename(path, data, false, error);
}

bool SavePrivateFileReplacing(const std::string& path, std::string_view data, std::string* error) {
  return SaveThroughRename(path, data, true, error);
}
