/*
 * Replaces a file's contents by writing them to a mkstemp temporary beside the target, fixing its
 * permissions, closing it and renaming it over the path. The first error stops later steps,
 * removes the temporary and reports the reason.
 */
#include "platform/osl/safe_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool SaveFileSafely(const std::string& path, std::string_view text, SafeFileMode mode,
                    std::string* error) {
  auto fail = [&](int err) {
    if (error) *error = std::strerror(err);
    return false;
  };
  if (path.empty()) return fail(ENOENT);
  std::string temp = path + ".XXXXXX";
  // mkstemp fills in the XXXXXX in place, so temp names the real file afterwards for fchmod,
  // rename and unlink.
  int fd = ::mkstemp(temp.data());  // mode 0600
  if (fd < 0) return fail(errno);
  int err = 0;
  size_t done = 0;
  while (err == 0 && done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A write interrupted by a signal is retried; a zero-byte write counts as EIO so the loop
    // cannot spin forever.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    else if (n == 0) err = EIO;
    else done += static_cast<size_t>(n);
  }
  if (err == 0 && mode == SafeFileMode::kKeepOrDefault) {
    struct stat st;
    mode_t wanted;
    if (::stat(path.c_str(), &st) == 0) {
      wanted = st.st_mode & 07777;
    } else {
      // umask can only be read by setting it, so the old mask is put straight back.
      mode_t mask = ::umask(0);
      ::umask(mask);
      wanted = 0666 & ~mask;
    }
    if (::fchmod(fd, wanted) != 0) err = errno;
  }
  // A close failure is reported only when nothing failed before it, so the first error is the one
  // returned.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return fail(err);
  }
  return true;
}
