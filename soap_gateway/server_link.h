// Routing to the Quillex server and the one framed exchange with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net/tcp_socket.h"
#include "soap_gateway/cgi_io.h"

constexpr uint16_t kDefaultServerPort = 7777;
constexpr const char* kDefaultProgramName = "ztl-vrn-soapgw.exe";

// ZTL_VRN_QX_PORT (instance form first), else 7777. A value that is not a
// number from 1 to 65535 is a server fault.
uint16_t ResolveServerPort(const std::string& instance);

// The Quillex host: the host that the request's sid parameter names when
// sticky routing is on and that host is one of ZTL_VRN_QX_STICKY_HOSTS;
// else ZTL_VRN_QX_HOST (instance form first); else this machine's name;
// else "localhost".
std::string ResolveServerHost(const std::string& instance, const std::string& requestText);

// False when ZTL_VRN_NO_STICKY_IAM_<instance> or ZTL_VRN_NO_STICKY_IAM is
// set (with any value).
bool IsStickyRoutingEnabled(const char* instance);

// The hosts that a sid may route to: ZTL_VRN_QX_STICKY_HOSTS (instance form
// first), split at commas, blanks trimmed; empty when not set, which turns
// sticky routing off.
std::string GetStickyHostList(const std::string& instance);

// The host inside the sid parameter ("1=", "&1=", or a "sid=" at the start
// or after "&"): the characters after the first "Y" up to "Z" or "&".
// True once a "Y" was seen; host is untouched when there is no sid.
bool FindSessionHost(std::string& host, const char* text, int32_t length);

// SCRIPT_NAME, or "ztl-vrn-soapgw.exe" when not set or empty.
void GetGatewayProgramName(std::string& name);

// "NAME=value\0" for each set variable of the forwarded list, in order.
void BuildEnvironmentBlock(std::string& block);

// The one message to the server: script name, request text and
// environment block, each after its length field. A script name or block
// too long for its field is a server fault.
std::string BuildServerRequestFrame(const std::string& scriptName, const std::string& requestText,
                                    const std::string& envBlock);

// The frame around a request text of the given size: head (the script
// name and the two length fields before the text) and tail (the
// environment block's length and the block). Faults as above.
struct CServerRequestFrameFields {
  std::string head;
  std::string tail;
};
CServerRequestFrameFields BuildServerRequestFrameFields(const std::string& scriptName, size_t requestTextSize,
                                                        const std::string& envBlock);

// "SOAP GW:socket error <n>".
std::string GetSocketErrorText(int error);

// The steps of the exchange with the server that can fail.
enum class CLinkStep { kConnect, kSetUp, kSend, kReceive };

// The detail of a link fault: what failed, the host and the port, and the
// socket layer's text for error, e.g. "cannot connect to QX host 10.0.0.5
// port 7777: Connection refused" (a failed name lookup reads "cannot
// resolve QX host ...").
std::string GetLinkErrorDetail(CLinkStep step, const std::string& host, uint16_t port, int error);

// The line a link fault leaves in the web server's error log (the
// gateway's standard error): the program, the fault's message and the
// detail, e.g. "ztl-vrn-qx-soapgw: SOAP GW:socket error 111: cannot
// connect to QX host 10.0.0.5 port 7777: Connection refused".
std::string GetLinkErrorLogLine(const std::string& message, const std::string& detail);

// The link to the Quillex server. Its faults tell the client only what
// failed ("SOAP GW:socket error <n>", an empty error text): the host, the
// port and the reason, which only the inside should know, go as one line
// (GetLinkErrorLogLine) to errorLog.
class CServerLink {
 public:
  explicit CServerLink(CCgiOutput* errorLog = nullptr) : m_errorLog(errorLog) {}
  ~CServerLink() { Close(); }
  CServerLink(const CServerLink&) = delete;
  CServerLink& operator=(const CServerLink&) = delete;

  bool IsConnected() const { return m_socket.is_open(); }
  // Connects unless connected already; throws server faults, whose
  // detail naming the host and the port (GetLinkErrorDetail) goes to the
  // error log only.
  void Connect(const std::string& host, uint16_t port);
  // Sends the frame for requestText with the gateway's program name and
  // environment block.
  void SendRequest(const std::string& requestText);
  // Everything the server sends until it closes; then closes the link.
  void ReceiveReply(std::string& reply);
  void Close();

 private:
  // Closes the link and throws the fault of the socket's last error.
  [[noreturn]] void Fail(CLinkStep step);
  // Closes the link, writes the log line and throws the server fault with
  // message and an empty error text.
  [[noreturn]] void FailWith(const std::string& message, const std::string& detail);
  CCgiOutput* m_errorLog;
  os_tcp_socket m_socket;
  // The peer of the last Connect, for fault texts.
  std::string m_host;
  uint16_t m_port = 0;
};
