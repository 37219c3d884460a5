/*
 * Reads a whole regular file into a FileBytes buffer with POSIX calls. It sizes the buffer from
 * fstat plus one byte, then reads until end of file, doubling the buffer if the file turns out
 * longer. On failure it returns false with errno set by the call that failed, or to EINVAL for a
 * file that is not regular.
 */
#include "xml_doc/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vrn_xml {

// bytes.size is used as the fill count from its incoming value, so it is expected to be zero.
// After a failed read, bytes may still hold what was read before the failure.
bool ReadWholeFile(const std::string& path, FileBytes& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0;
  // Directories, devices and pipes are refused with EINVAL.
  if (ok && !S_ISREG(st.st_mode)) {
    ok = false;
    errno = EINVAL;
  }
  // The extra byte leaves room for the read that finds end of file: a 10-byte file gets capacity
  // 11, reads 10, then the next read returns 0 without a regrow.
  size_t capacity = ok ? static_cast<size_t>(st.st_size) + 1 : 0;
  if (ok) bytes.data = std::make_unique_for_overwrite<char[]>(capacity);
  while (ok) {
    if (bytes.size == capacity) {  // the file grew since fstat
      auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
      std::memcpy(larger.get(), bytes.data.get(), bytes.size);
      bytes.data = std::move(larger);
      capacity *= 2;
    }
    ssize_t n = ::read(fd, bytes.data.get() + bytes.size, capacity - bytes.size);
    // A read interrupted by a signal is simply retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    // Zero marks end of file; a negative result has already cleared ok.
    if (n <= 0) break;
    bytes.size += static_cast<size_t>(n);
  }
  // errno is saved around close so the caller sees the error from open, fstat or read.
  int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}

}  // namespace vrn_xml
