/*
 * Exercises the socket class over loopback connections it opens itself: a large round trip with
 * gathered sends and a half-close, a send to a reset peer, connect failures and their error texts,
 * the host name, and host lookup from hosts-file text and in files_only mode.
 */
#include "platform/net/tcp_socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "test_support/temp_dir.h"
#include "test_support/test_support.h"

TEST(TcpSocket, LoopbackRoundTripWithLargeSendAndOrderlyClose) {
  os_tcp_socket server;
  // Port 0 lets the system pick a free port, which is read back through local_port().
  ASSERT_TRUE(server.listen_loopback(0));
  uint16_t port = server.local_port();
  ASSERT_NE(port, 0);

  // Larger than any socket buffer, so the sender must go on after partial sends.
  std::string payload(8 * 1024 * 1024, 'x');
  // Every 4096th byte gets a letter from its offset, so lost, repeated or reordered chunks would
  // change the received text.
  for (size_t i = 0; i < payload.size(); i += 4096) payload[i] = static_cast<char>('a' + i % 26);
  std::string received;
  std::thread peer([&] {
    os_tcp_socket conn = server.accept();
    ASSERT_TRUE(conn.is_open());
    char buffer[1024];
    std::ptrdiff_t n;
    while ((n = conn.receive(buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(n));
    ASSERT_EQ(n, 0);
    ASSERT_TRUE(conn.send_all("done"));
  });

  os_tcp_socket client;
  ASSERT_TRUE(client.connect("127.0.0.1", port)) << client.last_error();
  ASSERT_TRUE(client.send_all(payload));
  // Gathered parts, empty ones among them, go out in order and whole.
  ASSERT_TRUE(client.send_all({"<", payload, "", ">"}));
  ASSERT_TRUE(client.shutdown_send());
  char buffer[16];
  std::string answer;
  std::ptrdiff_t n;
  while ((n = client.receive(buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<size_t>(n));
  peer.join();
  EXPECT_EQ(n, 0);
  EXPECT_EQ(answer, "done");
  EXPECT_EQ(received, payload + "<" + payload + ">");
}

TEST(TcpSocket, SendToClosedPeerFailsWithoutSignal) {
  os_tcp_socket server;
  ASSERT_TRUE(server.listen_loopback(0));
  os_tcp_socket client;
  ASSERT_TRUE(client.connect("localhost", server.local_port()));
  {
    os_tcp_socket conn = server.accept();
    // Linger on with 0 seconds makes the close at the end of the block reset the connection.
    ASSERT_TRUE(conn.set_linger(true, 0));  // close with a reset
  }
  // The first send may still succeed; the process must survive the later ones.
  bool failed = false;
  std::string chunk(65536, 'y');
  // Up to 200 sends of 64 KiB each; the test process surviving the failing send shows that no
  // SIGPIPE was raised.
  for (int i = 0; i < 200 && !failed; ++i) failed = !client.send_all(chunk);
  EXPECT_TRUE(failed);
  EXPECT_TRUE(client.last_error() == EPIPE || client.last_error() == ECONNRESET) << client.last_error();
}

TEST(TcpSocket, ConnectFailuresCarryTheirErrorNumber) {
  os_tcp_socket server;
  ASSERT_TRUE(server.listen_loopback(0));
  uint16_t port = server.local_port();
  server.close();  // nobody listens there now

  os_tcp_socket client;
  EXPECT_FALSE(client.connect("127.0.0.1", port));
  EXPECT_EQ(client.last_error(), ECONNREFUSED);
  EXPECT_FALSE(client.is_open());
  os_tcp_socket other;
  // The .invalid domain never resolves, so this fails in the name lookup, not in connect.
  EXPECT_FALSE(other.connect("no-such-host.invalid", 1));
  EXPECT_LT(other.last_error(), 0);  // a name-lookup code
  // Each kind of error reads as its own layer's text.
  EXPECT_FALSE(os_is_lookup_error(client.last_error()));
  // The exact text is the C library's strerror wording for ECONNREFUSED.
  EXPECT_EQ(os_socket_error_text(client.last_error()), "Connection refused");
  EXPECT_TRUE(os_is_lookup_error(other.last_error()));
  EXPECT_EQ(os_socket_error_text(other.last_error()), gai_strerror(other.last_error()));
}

TEST(TcpSocket, HostNameIsKnown) {
  std::string name;
  ASSERT_TRUE(os_get_host_name(name));
  EXPECT_FALSE(name.empty());
}

TEST(HostLookup, HostsFileTextGivesTheFirstLineNamingTheHost) {
  const std::string hosts =
      "# comment 10.0.0.1 commented\n"
      "127.0.0.1\tlocalhost  loop # trailing comment names-not\n"
      "::1 ip6-localhost qx6\n"
      "10.1.2.3 qx.example QX-Alias\r\n"
      "10.9.9.9 qx.example\n"
      "not-an-address lost\n"
      "10.4.4.4";
  struct Case {
    const char* name;
    const char* address;  // nullptr: not found
  };
  // "qx" fails because names match whole fields, "lost" because its line has no valid address,
  // "qx6" because its line is IPv6, and "commented" and "names-not" because they follow "#";
  // "QX-Alias" on a CRLF line still matches.
  for (const Case& c : std::vector<Case>{{"localhost", "127.0.0.1"},
                                         {"LOOP", "127.0.0.1"},
                                         {"qx.example", "10.1.2.3"},
                                         {"qx-alias", "10.1.2.3"},
                                         {"qx6", nullptr},
                                         {"commented", nullptr},
                                         {"names-not", nullptr},
                                         {"lost", nullptr},
                                         {"", nullptr},
                                         {"qx", nullptr}}) {
    uint32_t address = 0;
    bool found = os_find_host_in_hosts_text(hosts, c.name, address);
    EXPECT_EQ(found, c.address != nullptr) << c.name;
    if (found && c.address) {
      char text[INET_ADDRSTRLEN];
      in_addr a{};
      a.s_addr = address;
      EXPECT_STREQ(inet_ntop(AF_INET, &a, text, sizeof text), c.address) << c.name;
    }
  }
}

TEST(HostLookup, FilesOnlyModeConnectsByHostsFileNamesAndTellsUnknownOnes) {
  os_tcp_socket server;
  ASSERT_TRUE(server.listen_loopback(0));
  VrnTempDir dir;
  const std::string path = dir.File("hosts");
  VrnWriteFile(path, "127.0.0.1 qx-here.test\n");
  // The mode is process-wide, so the test sets it back to system at its end for the tests that
  // follow.
  os_set_host_lookup(os_host_lookup::files_only, path);
  std::thread peer([&] { os_tcp_socket conn = server.accept(); });
  os_tcp_socket client;
  // Upper case in the name still matches "qx-here.test" in the file.
  EXPECT_TRUE(client.connect("QX-HERE.test", server.local_port())) << client.last_error();
  peer.join();
  os_tcp_socket unknown;
  EXPECT_FALSE(unknown.connect("qx-elsewhere.test", server.local_port()));
  // An unknown name in files_only mode reports EAI_NONAME.
  EXPECT_TRUE(os_is_host_not_found(unknown.last_error())) << unknown.last_error();
  os_set_host_lookup(os_host_lookup::system);
}
