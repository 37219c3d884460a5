// Blocking IPv4 TCP sockets over the POSIX socket layer.
//
// Every call retries when a signal interrupts it (EINTR), sends retry until
// every byte is out, and no call raises SIGPIPE when the peer has gone: a
// write to a closed connection fails with EPIPE instead. A failed call
// returns false (or -1) and leaves its error number in last_error(): an
// errno value, or for a failed name lookup the negative getaddrinfo code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

class os_tcp_socket {
 public:
  os_tcp_socket() = default;
  ~os_tcp_socket();
  os_tcp_socket(os_tcp_socket&& other) noexcept;
  os_tcp_socket& operator=(os_tcp_socket&& other) noexcept;
  os_tcp_socket(const os_tcp_socket&) = delete;
  os_tcp_socket& operator=(const os_tcp_socket&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int last_error() const { return last_error_; }

  // Client side: connects to host (a dotted IPv4 address, else a name that
  // resolves to an IPv4 address; the first address is used) and port. On
  // a failure the socket is closed.
  bool connect(const std::string& host, uint16_t port);
  // SO_LINGER; on with 0 seconds makes close() drop the connection at once.
  bool set_linger(bool on, int seconds);

  // Sends every byte of data.
  bool send_all(std::string_view data);
  // Sends every byte of the parts, in order, as one gathered stream (no
  // copy into one buffer, no small segment held back between parts).
  bool send_all(std::initializer_list<std::string_view> parts);
  // Receives at most size bytes: the count, 0 when the peer closed the
  // connection, -1 on an error.
  std::ptrdiff_t receive(char* buffer, std::size_t size);
  // Ends the sending direction; the peer reads end of stream.
  bool shutdown_send();

  // Server side: listens on 127.0.0.1 at port (0: the system picks one).
  bool listen_loopback(uint16_t port, int backlog = 64);
  // The local port the socket is bound to, 0 when unknown.
  uint16_t local_port() const;
  // The next connection; a socket that is not open on an error.
  os_tcp_socket accept();

  void close();

 private:
  explicit os_tcp_socket(int fd) : fd_(fd) {}
  bool open_stream();
  bool connect_stream(const std::string& host, uint16_t port);
  bool fail();

  int fd_ = -1;
  int last_error_ = 0;
};

// This machine's host name; false when the system cannot tell it.
bool os_get_host_name(std::string& name);

// How connect() turns a host name (not a dotted address) into an address.
enum class os_host_lookup {
  // The system's resolver, as the machine configures it (hosts file, DNS).
  system,
  // The hosts file only. For programs linked fully statically: their C
  // library cannot load the system's resolver modules.
  files_only,
};
// Process-wide; set once at program start. In files_only mode the hosts
// file at hostsPath is read at each lookup.
void os_set_host_lookup(os_host_lookup mode, const std::string& hostsPath = "/etc/hosts");
os_host_lookup os_get_host_lookup();

// The IPv4 address (network byte order) that a text in hosts-file format
// gives name: the first line that lists it, names compared without regard
// to case; "#" starts a comment; lines with IPv6 addresses are skipped.
bool os_find_host_in_hosts_text(std::string_view hostsText, std::string_view name, uint32_t& address);

// True for the last_error() of a connect() whose host name was not found.
bool os_is_host_not_found(int error);
// True for a last_error() of connect() that comes from the name lookup.
bool os_is_lookup_error(int error);
// A readable text for a last_error() value: the resolver's text for a
// name-lookup code, the system's for an errno value.
std::string os_socket_error_text(int error);
