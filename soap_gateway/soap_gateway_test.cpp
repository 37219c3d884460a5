/*
 * Tests RunSoapGateway end to end with in-memory CGI input and output, setting the CGI variables
 * through a scoped CCgiEnvironment source for each call. A loopback server thread plays the
 * Quillex server for one connection. It records the exact frame the gateway sends and returns a
 * canned reply. Failure cases check that the client gets one SOAP fault while the host, port and
 * reason go only to the error log.
 */
#include "soap_gateway/soap_gateway.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/net/tcp_socket.h"
#include "soap_gateway/cgi_environment.h"

namespace {

using Vars = CCgiEnvironment::Variables;
// Both the request element's namespace and the namespace expected on the response element.
const std::string kNs = std::string(VRN_SOAP_REQUEST_NAMESPACE_PREFIX) + "3.5.00";

std::string LoginEnvelope() {
  return "<SOAP-ENV:Envelope xmlns:SOAP-ENV='http://schemas.xmlsoap.org/soap/envelope/'><SOAP-ENV:Body>"
         "<q:params_login xmlns:q='" + kNs + "'><user>ann</user></q:params_login></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// One connection: reads until the frame of the given size is in, answers, closes.
class OneShotServer {
 public:
  explicit OneShotServer(std::string reply) {
    // Port 0 lets the system choose a free port, which Port() then reports to the gateway's
    // variables.
    EXPECT_TRUE(m_server.listen_loopback(0));
    m_thread = std::thread([this, reply] {
      os_tcp_socket conn = m_server.accept();
      char buffer[4096];
      std::ptrdiff_t n;
      // The frame ends with the environment block; read what arrives in a
      // short while, then answer.
      while ((n = conn.receive(buffer, sizeof buffer)) > 0) {
        m_received.append(buffer, static_cast<size_t>(n));
        // Stops reading at the frame's trailing zeros, so the reply is sent while the gateway
        // still waits for it.
        if (m_received.find("00000000") != std::string::npos) break;
      }
      conn.send_all(reply);
    });
  }
  ~OneShotServer() {
    if (m_thread.joinable()) m_thread.join();
  }
  uint16_t Port() const { return m_server.local_port(); }
  const std::string& Received() {
    // Joining first means the thread has finished writing m_received; the destructor then skips
    // its own join.
    m_thread.join();
    return m_received;
  }

 private:
  os_tcp_socket m_server;
  std::string m_received;
  std::thread m_thread;
};

std::string RunGateway(const Vars& vars, const std::string& input, std::string* errorLogText = nullptr) {
  // The variables are in force only until this scope ends, so each call sees only its own.
  CCgiEnvironment::CScopedSource source(vars);
  CStringInput in(input);
  CStringOutput out;
  CStringOutput errorLog;
  RunSoapGateway(in, out, errorLog);
  if (errorLogText != nullptr) *errorLogText = errorLog.Text();
  return out.Text();
}

}  // namespace

TEST(RunSoapGateway, ForwardsTheRequestAndAnswersWithTheReply) {
  OneShotServer server("<qx_root><params></params><requesttype>login</requesttype><ok>yes</ok></qx_root>");
  std::string body = LoginEnvelope();
  Vars vars = {{"REQUEST_METHOD", "POST"},
               {"CONTENT_TYPE", "text/xml"},
               {"CONTENT_LENGTH", std::to_string(body.size())},
               {"SCRIPT_NAME", "/gw/x"},
               {"ZTL_VRN_QX_HOST_gw", "127.0.0.1"},
               {"ZTL_VRN_QX_PORT_gw", std::to_string(server.Port())}};
  std::string answer = RunGateway(vars, body);
  // RequestType comes from "params_login" minus its prefix; the tail starts with "&", which gives
  // "&&" after "user=ann&".
  std::string text = "RequestType=login&doclang=xml&user=ann&&elemtemplate=empty.txt&doclang=xml&";
  // This text is 75 bytes, so "75" is written in decimal between the script name and the ten zero
  // bytes.
  EXPECT_EQ(server.Received(), std::string("5\0/gw/x", 7) + std::to_string(text.size()) + std::string(10, '\0') + text + "00000000");
  EXPECT_NE(answer.find("\t<login xmlns=\"" + kNs + "\">\r\n<params></params><requesttype>login</requesttype><ok>yes</ok>\r\n"),
            std::string::npos)
      << answer;
}

TEST(RunSoapGateway, EveryFailureEndsInOneFault) {
  // Nobody listens on the port: a socket error.
  os_tcp_socket probe;
  ASSERT_TRUE(probe.listen_loopback(0));
  std::string port = std::to_string(probe.local_port());
  // Closing the listener leaves a port where connect is refused, giving socket error 111.
  probe.close();
  std::string body = LoginEnvelope();
  Vars vars = {{"REQUEST_METHOD", "POST"},
               {"CONTENT_TYPE", "text/xml"},
               {"CONTENT_LENGTH", std::to_string(body.size())},
               {"ZTL_VRN_QX_HOST", "127.0.0.1"},
               {"ZTL_VRN_QX_PORT", port}};
  std::string errorLog;
  std::string answer = RunGateway(vars, body, &errorLog);
  // The client is told what failed, not where: the host, the port and
  // the reason go to the error log only.
  EXPECT_NE(answer.find("<faultcode>SOAP-ENV:Server</faultcode>\r\n   <faultstring>SOAP GW:socket error 111: "
                        "</faultstring>"),
            std::string::npos)
      << answer;
  EXPECT_NE(answer.find("<errorstring></errorstring>"), std::string::npos) << answer;
  EXPECT_EQ(answer.find("127.0.0.1"), std::string::npos) << answer;
  EXPECT_EQ(errorLog, "ztl-vrn-qx-soapgw: SOAP GW:socket error 111: cannot connect to QX host 127.0.0.1 port " + port +
                          ": Connection refused\n");
  EXPECT_EQ(answer.rfind("Content-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: ", 0), 0u);

  // A GET is refused before any connection is tried, so the error log stays empty.
  answer = RunGateway({{"REQUEST_METHOD", "GET"}}, "", &errorLog);
  EXPECT_NE(answer.find("<faultstring>Veron SOAP GW:RequestMethod is not POST: </faultstring>"), std::string::npos);
  EXPECT_EQ(errorLog, "");
}
