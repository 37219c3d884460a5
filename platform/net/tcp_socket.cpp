/*
 * Wraps a POSIX descriptor in a move-only IPv4 TCP socket that owns fd_ and closes it on
 * destruction or reassignment, with each failing call recording errno in last_error_ through
 * fail(). connect first turns the host into an address: a dotted literal is parsed directly, and a
 * name is found in the hosts file in files_only mode or through getaddrinfo, whose negative codes
 * share last_error_ with errno values. Sends loop over partial writes, and blocking calls are
 * retried on EINTR.
 */
#include "platform/net/tcp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <string_view>

os_tcp_socket::~os_tcp_socket() { close(); }

os_tcp_socket::os_tcp_socket(os_tcp_socket&& other) noexcept
    : fd_(other.fd_), last_error_(other.last_error_) {
  // The source gives up the descriptor, so its destructor or close() does not close the one now
  // owned here.
  other.fd_ = -1;
}

os_tcp_socket& os_tcp_socket::operator=(os_tcp_socket&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    last_error_ = other.last_error_;
    other.fd_ = -1;
  }
  return *this;
}

bool os_tcp_socket::fail() {
  // Must run right after the failing call, before anything else can change errno; returning false
  // lets callers write "call == 0 || fail()".
  last_error_ = errno;
  return false;
}

bool os_tcp_socket::open_stream() {
  close();
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return fd_ >= 0 || fail();
}

namespace {

os_host_lookup g_hostLookup = os_host_lookup::system;
std::string g_hostsPath = "/etc/hosts";

// "\r" counts as blank, so the last name on a CRLF line still compares equal without its carriage
// return.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool LookupHostsFile(const std::string& host, in_addr& address) {
  // Opened anew at each lookup, so edits to the hosts file apply to the next connect.
  int fd = ::open(g_hostsPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text;
  char buffer[4096];
  ssize_t n;
  // A hosts file is small; a runaway one is read no further than 1 MiB.
  while (text.size() < (1u << 20) && ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  uint32_t found = 0;
  if (!os_find_host_in_hosts_text(text, host, found)) return false;
  address.s_addr = found;
  return true;
}

}  // namespace

void os_set_host_lookup(os_host_lookup mode, const std::string& hostsPath) {
  g_hostLookup = mode;
  g_hostsPath = hostsPath;
}

os_host_lookup os_get_host_lookup() { return g_hostLookup; }

bool os_is_host_not_found(int error) { return error == EAI_NONAME; }

bool os_is_lookup_error(int error) { return error < 0; }

std::string os_socket_error_text(int error) {
  if (os_is_lookup_error(error)) return ::gai_strerror(error);
  char buffer[256];
  // The GNU strerror_r returns its text, which need not be in buffer.
  return ::strerror_r(error, buffer, sizeof buffer);
}

bool os_find_host_in_hosts_text(std::string_view text, std::string_view name, uint32_t& address) {
  if (name.empty()) return false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    line = line.substr(0, line.find('#'));
    // Fields: the address, then the names.
    std::string_view rest = line;
    auto next = [&rest]() {
      size_t a = 0;
      while (a < rest.size() && IsBlank(rest[a])) ++a;
      size_t b = a;
      while (b < rest.size() && !IsBlank(rest[b])) ++b;
      std::string_view field = rest.substr(a, b - a);
      rest = rest.substr(b);
      return field;
    };
    std::string_view field0 = next();
    in_addr parsed{};
    if (field0.empty() || field0.size() > 15) continue;
    // inet_pton needs a NUL-terminated string, which a string_view slice is not.
    std::string dotted(field0);
    if (::inet_pton(AF_INET, dotted.c_str(), &parsed) != 1) continue;
    for (std::string_view field = next(); !field.empty(); field = next()) {
      if (EqualNoCase(field, name)) {
        address = parsed.s_addr;
        return true;
      }
    }
  }
  return false;
}

static bool ResolveIPv4(const std::string& host, in_addr& address, int& error) {
  if (::inet_pton(AF_INET, host.c_str(), &address) == 1) return true;
  if (g_hostLookup == os_host_lookup::files_only) {
    if (LookupHostsFile(host, address)) return true;
    // A name absent from the hosts file and an unreadable file both report the same not-found code
    // as the resolver.
    error = EAI_NONAME;
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc != 0 || found == nullptr) {
    // glibc's getaddrinfo codes are negative, so they never clash with errno.
    error = rc == EAI_SYSTEM ? errno : (rc != 0 ? rc : EAI_NONAME);
    if (found) ::freeaddrinfo(found);
    return false;
  }
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return true;
}

bool os_tcp_socket::connect(const std::string& host, uint16_t port) {
  if (connect_stream(host, port)) return true;
  // Closes on every failure, so is_open() is false afterwards; close() leaves last_error_ as
  // connect_stream set it.
  close();
  return false;
}

bool os_tcp_socket::connect_stream(const std::string& host, uint16_t port) {
  in_addr address{};
  int error = 0;
  if (!ResolveIPv4(host, address, error)) {
    last_error_ = error;
    return false;
  }
  if (!open_stream()) return false;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr = address;
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return true;
  if (errno != EINTR) return fail();
  // An interrupted connect goes on in the background: wait for its outcome.
  pollfd p{fd_, POLLOUT, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, -1);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return fail();
  // Once the socket polls writable, SO_ERROR holds the outcome of the background connect: zero for
  // success, otherwise the errno it failed with.
  int so_error = 0;
  socklen_t len = sizeof so_error;
  if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0) return fail();
  if (so_error != 0) {
    last_error_ = so_error;
    return false;
  }
  return true;
}

bool os_tcp_socket::set_linger(bool on, int seconds) {
  linger l{};
  l.l_onoff = on ? 1 : 0;
  l.l_linger = seconds;
  return ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0 || fail();
}

bool os_tcp_socket::send_all(std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of SIGPIPE; a short
    // count is not an error, and the loop sends the rest.
    ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool os_tcp_socket::send_all(std::initializer_list<std::string_view> parts) {
  // Empty parts are dropped before counting, so up to eight non-empty parts fit; a ninth fails
  // with EINVAL before any byte is sent.
  constexpr std::size_t kMaxParts = 8;
  iovec vectors[kMaxParts];
  std::size_t count = 0;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (count == kMaxParts) {
      errno = EINVAL;
      return fail();
    }
    vectors[count++] = iovec{const_cast<char*>(part.data()), part.size()};
  }
  std::size_t first = 0;
  while (first < count) {
    msghdr message{};
    message.msg_iov = vectors + first;
    message.msg_iovlen = count - first;
    ssize_t n = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    auto sent = static_cast<std::size_t>(n);
    while (first < count && sent >= vectors[first].iov_len) sent -= vectors[first++].iov_len;
    if (first < count) {
      vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + sent;
      vectors[first].iov_len -= sent;
    }
  }
  return true;
}

std::ptrdiff_t os_tcp_socket::receive(char* buffer, std::size_t size) {
  while (true) {
    ssize_t n = ::recv(fd_, buffer, size, 0);
    if (n >= 0) return n;
    if (errno != EINTR) {
      last_error_ = errno;
      return -1;
    }
  }
}

bool os_tcp_socket::shutdown_send() { return ::shutdown(fd_, SHUT_WR) == 0 || fail(); }

bool os_tcp_socket::listen_loopback(uint16_t port, int backlog) {
  if (!open_stream()) return false;
  int one = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return fail();
  if (::listen(fd_, backlog) != 0) return fail();
  return true;
}

uint16_t os_tcp_socket::local_port() const {
  sockaddr_in local{};
  socklen_t len = sizeof local;
  // After binding to port 0, this reports the port the system chose.
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &len) != 0) return 0;
  return ntohs(local.sin_port);
}

os_tcp_socket os_tcp_socket::accept() {
  while (true) {
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return os_tcp_socket(fd);
    if (errno != EINTR) {
      last_error_ = errno;
      // The error is recorded on the listening socket; the returned socket is not open.
      return os_tcp_socket();
    }
  }
}

void os_tcp_socket::close() {
  if (fd_ >= 0) {
    // close() is not retried on EINTR: on Linux the descriptor is gone.
    ::close(fd_);
    fd_ = -1;
  }
}

bool os_get_host_name(std::string& name) {
  char buffer[HOST_NAME_MAX + 1];
  if (::gethostname(buffer, sizeof buffer) != 0) return false;
  // gethostname need not terminate a truncated name, so the last byte is forced to NUL.
  buffer[HOST_NAME_MAX] = '\0';
  name = buffer;
  return true;
}
