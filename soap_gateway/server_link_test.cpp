/*
 * Exercises the routing helpers, the frame builder and CServerLink against settings supplied per
 * case through CCgiEnvironment::CScopedSource. Table-driven cases cover setting precedence and
 * rejected values. Loopback os_tcp_socket listeners play the Quillex peer for the exchange and
 * failure tests. FaultOf catches faults so their fields can be compared, including that link
 * faults keep the client's error text empty while the error log gets host and port.
 */
#include "soap_gateway/server_link.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "soap_gateway/cgi_environment.h"
#include "soap_gateway/soap_fault.h"

namespace {

using Vars = CCgiEnvironment::Variables;
using namespace std::string_literals;

// Returns the CQxSoapFault that f throws. When nothing is thrown, the test is marked failed and a
// kind -1 fault with empty texts comes back for the checks that follow.
template <typename F>
CQxSoapFault FaultOf(F&& f) {
  try {
    f();
  } catch (const CQxSoapFault& fault) {
    return fault;
  }
  ADD_FAILURE() << "no fault";
  return CQxSoapFault(-1, "", 0, "");
}

}  // namespace

TEST(ServerLink, PortFromInstanceThenPlainThenDefault) {
  struct Case {
    Vars vars;
    uint16_t port;
  };
  // The instance is "", so its setting name is "ZTL_VRN_QX_PORT_" with a trailing underscore. When
  // set, it wins. An empty instance value falls through to the plain name, and an empty plain
  // value leaves 7777.
  std::vector<Case> cases = {
      {{}, 7777},
      {{{"ZTL_VRN_QX_PORT", "8001"}}, 8001},
      {{{"ZTL_VRN_QX_PORT_", "8002"}, {"ZTL_VRN_QX_PORT", "8001"}}, 8002},
      {{{"ZTL_VRN_QX_PORT_", ""}, {"ZTL_VRN_QX_PORT", "8001"}}, 8001},
      {{{"ZTL_VRN_QX_PORT", ""}}, 7777},
      {{{"ZTL_VRN_QX_PORT", "65535"}}, 65535},
      {{{"ZTL_VRN_QX_PORT", "1"}}, 1},
  };
  for (const Case& c : cases) {
    CCgiEnvironment::CScopedSource source(c.vars);
    EXPECT_EQ(ResolveServerPort(""), c.port);
  }
  // A named instance goes after the underscore; any other instance name sees only the plain
  // setting.
  Vars vars = {{"ZTL_VRN_QX_PORT_cgi-bin_soap", "9000"}, {"ZTL_VRN_QX_PORT", "8001"}};
  CCgiEnvironment::CScopedSource source(vars);
  EXPECT_EQ(ResolveServerPort("cgi-bin_soap"), 9000);
  EXPECT_EQ(ResolveServerPort("other"), 8001);
}

TEST(ServerLink, PortsThatAreNoPortAreServerFaults) {
  // Each value breaks one rule: out of range ("0", "65536", "70000"), not digits only ("-1",
  // "80x", "x", " 80"), or longer than five characters ("123456").
  for (const char* bad : {"0", "65536", "70000", "-1", "80x", "x", " 80", "123456"}) {
    Vars vars = {{"ZTL_VRN_QX_PORT", bad}};
    CCgiEnvironment::CScopedSource source(vars);
    CQxSoapFault f = FaultOf([] { ResolveServerPort(""); });
    // Kind 1 is CQxSoapFault::kServer.
    EXPECT_EQ(f.m_kind, 1) << bad;
    EXPECT_EQ(f.m_message, "SOAP GW: Invalid QX Port") << bad;
  }
}

TEST(ServerLink, FindSessionHost) {
  struct Case {
    std::string text;
    bool found;
    std::string host;
  };
  // Cases cover "sid" in any case, the "1=" and "&1=" forms taking precedence, an empty host
  // between "Y" and "Z", a value ending at "&" right after "Y", and a sid not at a parameter
  // start. The host comes back still percent-coded; ResolveServerHost decodes it.
  std::vector<Case> cases = {
      {"RequestType=x&sid=abcYhost1Zdef&b=1", true, "host1"},
      {"RequestType=x&SID=abcYhost1Zdef", true, "host1"},
      {"sId=Yh2", true, "h2"},
      {"1=aYh3Zq", true, "h3"},
      {"RequestType=x&1=aYh4&sid=Yh5", true, "h4"},
      {"RequestType=x&sid=abcYZdef", true, ""},
      {"RequestType=x&sid=abcdef", false, "untouched"},
      {"RequestType=x&xsid=aYh6", false, "untouched"},
      {"RequestType=x&sid=aY&b=Yh7", true, ""},
      {"RequestType=x&sid=aYh%2Eexample&b=1", true, "h%2Eexample"},
      {"RequestType=x", false, "untouched"},
  };
  for (const Case& c : cases) {
    // Found cases start empty to show exactly what is appended; the rest start as "untouched" to
    // show nothing is written.
    std::string host = c.found ? "" : "untouched";
    EXPECT_EQ(FindSessionHost(host, c.text.c_str(), static_cast<int32_t>(c.text.size())), c.found) << c.text;
    EXPECT_EQ(host, c.host) << c.text;
  }
  std::string host;
  std::string text = "sid=aYhostname";
  EXPECT_TRUE(FindSessionHost(host, text.c_str(), 9));  // only the given length counts
  EXPECT_EQ(host, "hos");
}

TEST(ServerLink, HostRoutingOnlyToListedStickyHosts) {
  // The sid host decodes to "qx2.example.com".
  const std::string request = "RequestType=x&doclang=xml&sid=abcYqx2%2Eexample%2EcomZdef&";
  struct Case {
    const char* what;
    Vars vars;
    std::string request;
    std::string host;
  };
  // The instance is "", so the instance forms end in "_". In the last case the instance list "qx9"
  // shadows the plain list holding the sid host, so routing falls back to "main".
  std::vector<Case> cases = {
      {"no list: sticky off", {{"ZTL_VRN_QX_HOST", "main"}}, request, "main"},
      {"listed host", {{"ZTL_VRN_QX_HOST", "main"}, {"ZTL_VRN_QX_STICKY_HOSTS", "qx1, QX2.example.com"}}, request,
       "QX2.example.com"},
      {"unlisted host", {{"ZTL_VRN_QX_HOST", "main"}, {"ZTL_VRN_QX_STICKY_HOSTS", "qx1,qx3"}}, request, "main"},
      {"attacker host", {{"ZTL_VRN_QX_HOST", "main"}, {"ZTL_VRN_QX_STICKY_HOSTS", "qx1"}},
       "RequestType=x&sid=aY10%2E0%2E0%2E1Z&", "main"},
      {"empty sid host", {{"ZTL_VRN_QX_HOST", "main"}, {"ZTL_VRN_QX_STICKY_HOSTS", "qx1"}}, "RequestType=x&sid=aYZ&",
       "main"},
      {"switched off, empty value",
       {{"ZTL_VRN_QX_HOST", "main"}, {"ZTL_VRN_QX_STICKY_HOSTS", "qx2.example.com"}, {"ZTL_VRN_NO_STICKY_IAM", ""}},
       request, "main"},
      {"switched off for the instance",
       {{"ZTL_VRN_QX_HOST", "main"}, {"ZTL_VRN_QX_STICKY_HOSTS", "qx2.example.com"}, {"ZTL_VRN_NO_STICKY_IAM_", "1"}},
       request, "main"},
      {"instance host wins", {{"ZTL_VRN_QX_HOST_", "inst"}, {"ZTL_VRN_QX_HOST", "main"}}, "RequestType=x&", "inst"},
      {"empty instance host", {{"ZTL_VRN_QX_HOST_", ""}, {"ZTL_VRN_QX_HOST", "main"}}, "RequestType=x&", "main"},
      {"instance list wins",
       {{"ZTL_VRN_QX_HOST", "main"}, {"ZTL_VRN_QX_STICKY_HOSTS_", "qx9"}, {"ZTL_VRN_QX_STICKY_HOSTS", "qx2.example.com"}},
       request, "main"},
  };
  for (const Case& c : cases) {
    CCgiEnvironment::CScopedSource source(c.vars);
    EXPECT_EQ(ResolveServerHost("", c.request), c.host) << c.what;
  }
  // With no settings at all the host is the machine's own name, so that lookup must succeed for
  // the comparison.
  Vars none;
  CCgiEnvironment::CScopedSource source(none);
  std::string local;
  ASSERT_TRUE(os_get_host_name(local));
  EXPECT_EQ(ResolveServerHost("", "RequestType=x&"), local);
}

TEST(ServerLink, ProgramNameEnvironmentBlockAndFrameBytes) {
  {
    Vars vars;
    CCgiEnvironment::CScopedSource source(vars);
    std::string name;
    GetGatewayProgramName(name);
    EXPECT_EQ(name, "ztl-vrn-soapgw.exe");
    std::string block = "old";
    BuildEnvironmentBlock(block);
    EXPECT_EQ(block, "");
  }
  // Settings are listed out of order and include an unforwarded HTTP_ACCEPT, to show that the
  // block follows the fixed list, omits unlisted names and keeps the empty REMOTE_PASSWORD.
  Vars vars = {{"SCRIPT_NAME", ""},          {"ZTL_VRN_QX_SPECIAL_VARIABLE", "sp"}, {"SERVER_SOFTWARE", "web/1"},
               {"HTTP_ACCEPT_LANGUAGE", "de"}, {"HTTP_USER_AGENT", "agent"},        {"REMOTE_PASSWORD", ""},
               {"REMOTE_USER", "ann"},        {"REMOTE_HOST", "client"},            {"REMOTE_ADDR", "127.0.0.1"},
               {"HTTP_ACCEPT", "not forwarded"}};
  CCgiEnvironment::CScopedSource source(vars);
  std::string name;
  GetGatewayProgramName(name);
  EXPECT_EQ(name, "ztl-vrn-soapgw.exe");  // an empty script name too
  std::string block;
  BuildEnvironmentBlock(block);
  // The s suffix keeps the embedded NULs in the expected string.
  EXPECT_EQ(block,
            "REMOTE_ADDR=127.0.0.1\0REMOTE_HOST=client\0REMOTE_USER=ann\0REMOTE_PASSWORD=\0HTTP_USER_AGENT=agent\0"
            "HTTP_ACCEPT_LANGUAGE=de\0SERVER_SOFTWARE=web/1\0ZTL_VRN_QX_SPECIAL_VARIABLE=sp\0"s);

  std::string text60(60, 't');
  std::string env120(120, 'e');
  // Name length 9 is "9" plus one NUL, text length 60 is "60" plus ten NULs to fill twelve bytes,
  // and block length 120 is zero-filled to "00000120".
  EXPECT_EQ(BuildServerRequestFrame("ninebytes", text60, env120),
            "9\0ninebytes"s + "60" + std::string(10, '\0') + text60 + "00000120" + env120);
  // Empty text and block give "0" plus eleven NULs, then "00000000" with nothing after it.
  EXPECT_EQ(BuildServerRequestFrame("ztl-vrn-soapgw.exe", "", ""),
            "18ztl-vrn-soapgw.exe0"s + std::string(11, '\0') + "00000000");
  std::string name99(99, 'n');
  // 99 is the longest name the two-digit field holds; 100 faults below.
  EXPECT_EQ(BuildServerRequestFrame(name99, "", "").substr(0, 101), "99" + name99);

  CQxSoapFault longName = FaultOf([] { BuildServerRequestFrame(std::string(100, 'n'), "", ""); });
  EXPECT_EQ(longName.m_kind, 1);
  EXPECT_EQ(longName.m_message, "SOAP GW: Script name too long");
  // 100000000 bytes is one more than eight digits can count.
  CQxSoapFault longBlock = FaultOf([] { BuildServerRequestFrame("n", "", std::string(100000000, 'e')); });
  EXPECT_EQ(longBlock.m_kind, 1);
  EXPECT_EQ(longBlock.m_message, "SOAP GW: Environment block too long");
}

TEST(ServerLink, ExchangesOneFrameAndReadsUntilClose) {
  os_tcp_socket server;
  ASSERT_TRUE(server.listen_loopback(0));
  std::string received;
  std::string reply(300000, 'r');
  // The peer reads only the frame it expects, then sends a 300000-byte reply, more than one
  // 16384-byte read of ReceiveReply, so the reply must be gathered across reads.
  std::thread peer([&] {
    os_tcp_socket conn = server.accept();
    char buffer[4096];
    // The frame of "abc" with an empty environment and the default name.
    size_t want = 2 + 18 + 12 + 3 + 8;
    // 2 + 18 + 12 + 3 + 8 = 43 bytes: the name field, the default name, the text field, "abc" and
    // the zero block length.
    while (received.size() < want) {
      std::ptrdiff_t n = conn.receive(buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<size_t>(n));
    }
    conn.send_all(reply);
  });
  Vars vars;
  CCgiEnvironment::CScopedSource source(vars);
  CServerLink link;
  link.Connect("127.0.0.1", server.local_port());
  EXPECT_TRUE(link.IsConnected());
  link.SendRequest("abc");
  std::string got;
  link.ReceiveReply(got);
  // Joined before received is checked, since the peer thread writes it.
  peer.join();
  // ReceiveReply closed the link itself.
  EXPECT_FALSE(link.IsConnected());
  EXPECT_EQ(received, "18ztl-vrn-soapgw.exe3"s + std::string(11, '\0') + "abc00000000");
  EXPECT_EQ(got, reply);
}

TEST(ServerLink, LinkFailuresAreServerFaults) {
  os_tcp_socket server;
  ASSERT_TRUE(server.listen_loopback(0));
  uint16_t port = server.local_port();
  // Closing the listener leaves a loopback port that nothing serves, so the connect is refused.
  server.close();

  CStringOutput errorLog;
  CServerLink link(&errorLog);
  CQxSoapFault refused = FaultOf([&] { link.Connect("127.0.0.1", port); });
  EXPECT_EQ(refused.m_kind, 1);
  EXPECT_EQ(refused.m_message, "SOAP GW:socket error " + std::to_string(ECONNREFUSED));
  // The client learns nothing of the inside; the error log says which
  // server could not be reached, in one line.
  EXPECT_EQ(refused.m_errorText, "");
  EXPECT_EQ(errorLog.Text(), "ztl-vrn-qx-soapgw: SOAP GW:socket error " + std::to_string(ECONNREFUSED) +
                                 ": cannot connect to QX host 127.0.0.1 port " + std::to_string(port) +
                                 ": Connection refused\n");
  EXPECT_FALSE(link.IsConnected());

  CStringOutput lookupLog;
  CServerLink lookup(&lookupLog);
  // The .invalid name does not resolve, so this takes the lookup wording of GetLinkErrorDetail;
  // its error number shows up negative in the message.
  CQxSoapFault unknown = FaultOf([&] { lookup.Connect("qx-nowhere.invalid", 7001); });
  EXPECT_EQ(unknown.m_kind, 1);
  EXPECT_EQ(unknown.m_message.rfind("SOAP GW:socket error -", 0), 0u) << unknown.m_message;
  EXPECT_EQ(unknown.m_errorText, "");
  EXPECT_EQ(lookupLog.Text().rfind("ztl-vrn-qx-soapgw: " + unknown.m_message +
                                       ": cannot resolve QX host qx-nowhere.invalid port 7001: ",
                                   0),
            0u)
      << lookupLog.Text();

  // link was closed by its failed Connect, so this reaches the empty-host check instead of
  // returning early as connected.
  CQxSoapFault noHost = FaultOf([&] { link.Connect("", port); });
  EXPECT_EQ(noHost.m_kind, 1);
  EXPECT_EQ(noHost.m_message, "SOAP GW: Failed to get QX Host");
  // The formatters are checked directly with fixed numbers; the text after the last colon comes
  // from the socket layer.
  EXPECT_EQ(GetSocketErrorText(10061), "SOAP GW:socket error 10061");
  EXPECT_EQ(GetLinkErrorDetail(CLinkStep::kSend, "qx1", 7777, EPIPE),
            "cannot send the request to QX host qx1 port 7777: Broken pipe");
  EXPECT_EQ(GetLinkErrorDetail(CLinkStep::kReceive, "qx1", 7777, ECONNRESET),
            "cannot read the reply from QX host qx1 port 7777: Connection reset by peer");
}

// As the fully static gateway resolves: dotted addresses and /etc/hosts
// names connect, any other name gets a fault that says why.
TEST(ServerLink, HostsFileOnlyLookupConnectsOrSaysWhy) {
  os_tcp_socket server;
  ASSERT_TRUE(server.listen_loopback(0));
  uint16_t port = server.local_port();
  std::thread peer([&] {
    // Accepts two connections, one for each Connect that succeeds; the unknown name never reaches
    // the listener.
    for (int i = 0; i < 2; ++i) os_tcp_socket conn = server.accept();
  });
  // The lookup mode is process-wide; it is set back to system right after the failing Connect.
  os_set_host_lookup(os_host_lookup::files_only);
  {
    // The inner block ends both links before the failing case runs.
    CServerLink byAddress;
    byAddress.Connect("127.0.0.1", port);
    EXPECT_TRUE(byAddress.IsConnected());
    CServerLink byName;  // every machine's /etc/hosts names localhost
    byName.Connect("localhost", port);
    EXPECT_TRUE(byName.IsConnected());
  }
  CStringOutput errorLog;
  CServerLink link(&errorLog);
  CQxSoapFault unknown = FaultOf([&] { link.Connect("qx-nowhere.invalid", port); });
  os_set_host_lookup(os_host_lookup::system);
  peer.join();
  EXPECT_EQ(unknown.m_kind, 1);
  EXPECT_EQ(unknown.m_message, "SOAP GW: QX host not found (only dotted addresses and /etc/hosts names are resolved)");
  EXPECT_EQ(unknown.m_errorText, "");
  // The files-only fault logs host and port without a socket reason.
  EXPECT_EQ(errorLog.Text(), "ztl-vrn-qx-soapgw: " + unknown.m_message + ": QX host qx-nowhere.invalid port " +
                                 std::to_string(port) + "\n");
  EXPECT_FALSE(link.IsConnected());
}
