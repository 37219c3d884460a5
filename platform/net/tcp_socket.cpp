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

os_tcp_socket::~os_tcp_socket() { close(); }

os_tcp_socket::os_tcp_socket(os_tcp_socket&& other) noexcept
    : fd_(other.fd_), last_error_(other.last_error_) {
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
  last_error_ = errno;
  return false;
}

bool os_tcp_socket::open_stream() {
  close();
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return fd_ >= 0 || fail();
}

static bool ResolveIPv4(const std::string& host, in_addr& address, int& error) {
  if (::inet_pton(AF_INET, host.c_str(), &address) == 1) return true;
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
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &len) != 0) return 0;
  return ntohs(local.sin_port);
}

os_tcp_socket os_tcp_socket::accept() {
  while (true) {
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return os_tcp_socket(fd);
    if (errno != EINTR) {
      last_error_ = errno;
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
  buffer[HOST_NAME_MAX] = '\0';
  name = buffer;
  return true;
}
