#include "platform/toolkit/owner_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string.h>

#include <algorithm>
#include <cerrno>

os_owner_only_error os_read_owner_only_file(const std::string& path, std::string& text, std::size_t max_bytes) {
  text.clear();
  // Without blocking: a FIFO would wait here for a writer; it is refused
  // below as no regular file (reads of a regular file never block).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return os_owner_only_error::cannot_open;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return os_owner_only_error::not_regular;
  }
  if ((st.st_mode & 077) != 0) {
    ::close(fd);
    return os_owner_only_error::open_to_others;
  }
  // Room for the whole file at once, so that no copy of a secret is left
  // behind in memory a growing text gave back.
  const auto size = static_cast<std::size_t>(st.st_size);
  text.reserve(std::min(max_bytes, size) + 1);
  char piece[4096];
  while (text.size() < max_bytes) {
    const ssize_t n = ::read(fd, piece, std::min(sizeof piece, max_bytes - text.size()));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      os_wipe_secret(text);
      text.clear();
      return os_owner_only_error::cannot_read;
    }
    text.append(piece, static_cast<std::size_t>(n));
  }
  explicit_bzero(piece, sizeof piece);
  ::close(fd);
  return os_owner_only_error::none;
}

const char* os_owner_only_error_text(os_owner_only_error error) {
  switch (error) {
    case os_owner_only_error::none: return "";
    case os_owner_only_error::cannot_open: return "cannot be opened";
    case os_owner_only_error::not_regular: return "is not a regular file";
    case os_owner_only_error::open_to_others: return "may be read by others than its owner";
    case os_owner_only_error::cannot_read: return "cannot be read";
  }
  return "";
}

void os_wipe_secret(std::string& text) {
  if (!text.empty()) explicit_bzero(text.data(), text.size());
}
