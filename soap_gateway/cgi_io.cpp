/*
 * Implements the CGI streams over file descriptors, retrying calls a signal interrupts, and over
 * strings for tests.
 */
#include "soap_gateway/cgi_io.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

size_t CFdInput::Read(char* buffer, size_t size) {
  while (true) {
    ssize_t n = ::read(m_fd, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    // Any error other than EINTR reads as end of input.
    if (errno != EINTR) return 0;
  }
}

bool CFdOutput::Write(std::initializer_list<std::string_view> parts) {
  constexpr size_t kMaxParts = 8;
  iovec vectors[kMaxParts];
  size_t count = 0;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    // Empty parts take no slot; more than eight non-empty parts fail before anything is written.
    if (count == kMaxParts) return false;
    vectors[count++] = iovec{const_cast<char*>(part.data()), part.size()};
  }
  // One call for the whole answer, more only when the pipe takes it in
  // pieces.
  size_t first = 0;
  while (first < count) {
    ssize_t n = ::writev(m_fd, vectors + first, static_cast<int>(count - first));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto written = static_cast<size_t>(n);
    while (first < count && written >= vectors[first].iov_len) written -= vectors[first++].iov_len;
    if (first < count) {
      vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + written;
      vectors[first].iov_len -= written;
    }
  }
  return true;
}

size_t CStringInput::Read(char* buffer, size_t size) {
  // m_at never passes the text's size, so this cannot underflow; at the end it yields 0.
  size_t n = std::min(size, m_text.size() - m_at);
  std::memcpy(buffer, m_text.data() + m_at, n);
  m_at += n;
  return n;
}

bool CStringOutput::Write(std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) m_text.append(part);
  return true;
}
