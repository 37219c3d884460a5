#include "platform/net/tcp_socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

TEST(TcpSocket, LoopbackRoundTripWithLargeSendAndOrderlyClose) {
  os_tcp_socket server;
  ASSERT_TRUE(server.listen_loopback(0));
  uint16_t port = server.local_port();
  ASSERT_NE(port, 0);

  // Larger than any socket buffer, so the sender must go on after partial sends.
  std::string payload(8 * 1024 * 1024, 'x');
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
    ASSERT_TRUE(conn.set_linger(true, 0));  // close with a reset
  }
  // The first send may still succeed; the process must survive the later ones.
  bool failed = false;
  std::string chunk(65536, 'y');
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
  EXPECT_FALSE(other.connect("no-such-host.invalid", 1));
  EXPECT_LT(other.last_error(), 0);  // a name-lookup code
}

TEST(TcpSocket, HostNameIsKnown) {
  std::string name;
  ASSERT_TRUE(os_get_host_name(name));
  EXPECT_FALSE(name.empty());
}
