/*
 * Picks the Quillex server's host and port from the gateway settings and the request text, builds
 * the framed message, and runs the one exchange over a TCP socket. ResolveServerPort and
 * ResolveServerHost feed CServerLink::Connect. SendRequest then writes the head, the request text
 * and the tail from BuildServerRequestFrameFields, and ReceiveReply reads until the peer closes.
 * Link failures close the socket, log host, port and reason, and throw a server fault that carries
 * only the socket error number.
 */
#include "soap_gateway/server_link.h"

#include <cstdio>
#include <vector>

#include "platform/toolkit/tokenizer.h"
#include "soap_gateway/cgi_environment.h"
#include "soap_gateway/soap_fault.h"

namespace {

CQxSoapFault ServerFault(std::string message) {
  return CQxSoapFault(CQxSoapFault::kServer, std::move(message), 0, "");
}

// ASCII-only folding: only 'A' to 'Z' are lowered by adding 32, so all other bytes must match
// exactly.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The sid host arrives URL-coded (a "." as "%2E"): back to its plain form.
std::string DecodePercent(const std::string& text) {
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A "%" without two hex digits after it, such as "%G1", is copied as it stands; for
    // "qx2%2Eexample" the "%2E" becomes "." and i skips both digits.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Trim(const std::string& text) {
  // Only spaces and tabs count as blanks; an all-blank entry yields "", which ResolveServerHost
  // skips.
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

// The lookup runs once per process; a failed lookup caches "" and is not retried, so
// ResolveServerHost falls back to "localhost".
const std::string& LocalHostName() {
  static std::string cache;
  static bool fetched = false;
  if (!fetched) {
    fetched = true;
    if (!os_get_host_name(cache)) cache.clear();
  }
  return cache;
}

}  // namespace

uint16_t ResolveServerPort(const std::string& instance) {
  std::string text;
  // When no setting is found, the result is 7777; a setting that is found but empty is a fault.
  if (!GetInstanceSetting("ZTL_VRN_QX_PORT", instance, text)) return kDefaultServerPort;
  // Five digits at most keeps the sum below 100000 before the range test and rejects "123456";
  // leading zeros pass, so "08001" gives 8001.
  if (text.empty() || text.size() > 5) throw ServerFault("SOAP GW: Invalid QX Port");
  long port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw ServerFault("SOAP GW: Invalid QX Port");
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) throw ServerFault("SOAP GW: Invalid QX Port");
  return static_cast<uint16_t>(port);
}

bool IsStickyRoutingEnabled(const char* instance) {
  std::string ignored;
  // Only whether the variable is set matters, so an empty value also turns sticky routing off.
  if (CCgiEnvironment::GetSettingVariable(std::string("ZTL_VRN_NO_STICKY_IAM_") + instance, ignored)) return false;
  if (CCgiEnvironment::GetSettingVariable("ZTL_VRN_NO_STICKY_IAM", ignored)) return false;
  return true;
}

std::string GetStickyHostList(const std::string& instance) {
  std::string list;
  // The raw comma-separated setting; ResolveServerHost does the splitting and trimming.
  GetInstanceSetting("ZTL_VRN_QX_STICKY_HOSTS", instance, list);
  return list;
}

bool FindSessionHost(std::string& host, const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return false;
  std::string_view all(text, static_cast<size_t>(length));
  size_t start = std::string_view::npos;
  // A "1=" at the very start wins, then the first "&1=" anywhere, and only then "sid=", so
  // "x&1=aYh4&sid=Yh5" gives "h4".
  if (all.substr(0, 2) == "1=") {
    start = 2;
  } else if (size_t at = all.find("&1="); at != std::string_view::npos) {
    start = at + 3;
  } else {
    // "sid=" at the start of the text or right after a "&", "sid" in any case.
    size_t pos = 0;
    // Tests for "sid=" at pos, then jumps past the next "&", so only the text start or a spot
    // right after "&" can match and "xsid=" never does.
    while (pos <= all.size()) {
      std::string_view rest = all.substr(pos);
      if (rest.size() >= 4 && (rest[0] == 's' || rest[0] == 'S') && (rest[1] == 'i' || rest[1] == 'I') &&
          (rest[2] == 'd' || rest[2] == 'D') && rest[3] == '=') {
        start = pos + 4;
        break;
      }
      size_t amp = all.find('&', pos);
      if (amp == std::string_view::npos) break;
      pos = amp + 1;
    }
  }
  if (start == std::string_view::npos) return false;

  bool seenY = false;
  std::string found;
  // A "Z" or "&" before any "Y" ends the scan with nothing found, so "sid=aZYh" returns false; "Y"
  // and "Z" are case-sensitive.
  for (size_t i = start; i < all.size(); ++i) {
    char c = all[i];
    if (c == '&' || c == 'Z') break;
    if (!seenY) {
      if (c == 'Y') seenY = true;
      continue;
    }
    found += c;
  }
  // host is appended to, not replaced; a "Y" right before the end gives true with nothing added.
  if (seenY) host += found;
  return seenY;
}

std::string ResolveServerHost(const std::string& instance, const std::string& requestText) {
  std::string stickyList = GetStickyHostList(instance);
  if (!stickyList.empty() && IsStickyRoutingEnabled(instance.c_str())) {
    std::string sessionHost;
    if (FindSessionHost(sessionHost, requestText.c_str(), static_cast<int32_t>(requestText.size()))) {
      // Only a host the configuration lists may be chosen by a request.
      std::string wanted = DecodePercent(sessionHost);
      // The decoded sid host is compared with each trimmed entry ignoring case, and the entry is
      // returned as configured: sid "qx2%2Eexample%2Ecom" with list "qx1, QX2.example.com" yields
      // "QX2.example.com". An empty sid host never matches.
      for (const std::string& entry : os_tokenizer(",").tokenize(stickyList)) {
        std::string allowed = Trim(entry);
        if (!allowed.empty() && EqualNoCase(allowed, wanted)) return allowed;
      }
    }
  }
  std::string host;
  if (GetInstanceSetting("ZTL_VRN_QX_HOST", instance, host)) return host;
  const std::string& local = LocalHostName();
  return local.empty() ? "localhost" : local;
}

void GetGatewayProgramName(std::string& name) {
  std::string script;
  if (CCgiEnvironment::GetScriptName(script) && !script.empty()) {
    name = script;
  } else {
    name = kDefaultProgramName;
  }
}

void BuildEnvironmentBlock(std::string& block) {
  static const char* const kForwarded[] = {
      "REMOTE_ADDR",     "REMOTE_HOST",          "REMOTE_USER",     "REMOTE_PASSWORD",
      "HTTP_USER_AGENT", "HTTP_ACCEPT_LANGUAGE", "SERVER_SOFTWARE", "ZTL_VRN_QX_SPECIAL_VARIABLE"};
  block.clear();
  for (const char* name : kForwarded) {
    std::string value;
    // A set variable with an empty value still gives "NAME=" and its NUL; only unset ones are left
    // out.
    if (!CCgiEnvironment::GetVariable(name, value)) continue;
    block += name;
    block += '=';
    block += value;
    block += '\0';
  }
}

CServerRequestFrameFields BuildServerRequestFrameFields(const std::string& scriptName, size_t requestTextSize,
                                                        const std::string& envBlock) {
  // These limits keep each length within its field: two digits for the name, twelve for the text,
  // eight for the block.
  if (scriptName.size() > 99) throw ServerFault("SOAP GW: Script name too long");
  if (requestTextSize > 999999999999ULL) throw ServerFault("SOAP GW: Request text too long");
  if (envBlock.size() > 99999999) throw ServerFault("SOAP GW: Environment block too long");

  CServerRequestFrameFields fields;
  std::string digits = std::to_string(scriptName.size());
  // Head lengths are left-aligned and NUL-padded, so 9 becomes "9\0" and 60 becomes "60" followed
  // by ten NULs.
  digits.resize(2, '\0');
  fields.head = digits + scriptName;
  digits = std::to_string(requestTextSize);
  digits.resize(12, '\0');
  fields.head += digits;
  // Eight digits with leading zeros.
  digits = std::to_string(envBlock.size());
  // The block length is zero-filled on the left instead, so 120 becomes "00000120".
  fields.tail.assign(8 - digits.size(), '0');
  fields.tail += digits;
  fields.tail += envBlock;
  return fields;
}

std::string BuildServerRequestFrame(const std::string& scriptName, const std::string& requestText,
                                    const std::string& envBlock) {
  CServerRequestFrameFields fields = BuildServerRequestFrameFields(scriptName, requestText.size(), envBlock);
  return fields.head + requestText + fields.tail;
}

std::string GetSocketErrorText(int error) {
  char text[64];
  std::snprintf(text, sizeof text, "SOAP GW:socket error %d", error);
  return text;
}

std::string GetLinkErrorDetail(CLinkStep step, const std::string& host, uint16_t port, int error) {
  const char* what = "";
  switch (step) {
    case CLinkStep::kConnect:
      what = os_is_lookup_error(error) ? "cannot resolve QX host " : "cannot connect to QX host ";
      break;
    case CLinkStep::kSetUp: what = "cannot set up the connection to QX host "; break;
    case CLinkStep::kSend: what = "cannot send the request to QX host "; break;
    case CLinkStep::kReceive: what = "cannot read the reply from QX host "; break;
  }
  // kSend to qx1 port 7777 with EPIPE gives "cannot send the request to QX host qx1 port 7777:
  // Broken pipe".
  return what + host + " port " + std::to_string(port) + ": " + os_socket_error_text(error);
}

std::string GetLinkErrorLogLine(const std::string& message, const std::string& detail) {
  return "ztl-vrn-qx-soapgw: " + message + ": " + detail + "\n";
}

void CServerLink::FailWith(const std::string& message, const std::string& detail) {
  // Closing first means IsConnected is false by the time a caller catches the fault.
  Close();
  // Without a log the detail is dropped; the thrown fault never carries it.
  if (m_errorLog != nullptr) m_errorLog->Write({GetLinkErrorLogLine(message, detail)});
  throw CQxSoapFault(CQxSoapFault::kServer, message, 0, "");
}

void CServerLink::Fail(CLinkStep step) {
  int error = m_socket.last_error();
  FailWith(GetSocketErrorText(error), GetLinkErrorDetail(step, m_host, m_port, error));
}

void CServerLink::Connect(const std::string& host, uint16_t port) {
  // A second Connect on an open link keeps the first peer, whatever host and port it is given.
  if (IsConnected()) return;
  if (host.empty()) throw ServerFault("SOAP GW: Failed to get QX Host");
  m_host = host;
  m_port = port;
  if (!m_socket.connect(host, port)) {
    // With files-only lookup, a name that is not found gets a message naming that limit; Fail is
    // not reached because FailWith never returns.
    if (os_get_host_lookup() == os_host_lookup::files_only && os_is_host_not_found(m_socket.last_error())) {
      FailWith("SOAP GW: QX host not found (only dotted addresses and /etc/hosts names are resolved)",
               "QX host " + host + " port " + std::to_string(port));
    }
    Fail(CLinkStep::kConnect);
  }
  // Closing drops the connection at once instead of lingering.
  if (!m_socket.set_linger(true, 0)) Fail(CLinkStep::kSetUp);
}

void CServerLink::SendRequest(const std::string& requestText) {
  std::string envBlock;
  std::string scriptName;
  BuildEnvironmentBlock(envBlock);
  GetGatewayProgramName(scriptName);
  // The request text goes out from where it is, not copied into a frame.
  CServerRequestFrameFields fields = BuildServerRequestFrameFields(scriptName, requestText.size(), envBlock);
  if (!m_socket.send_all({fields.head, requestText, fields.tail})) Fail(CLinkStep::kSend);
}

void CServerLink::ReceiveReply(std::string& reply) {
  char chunk[16384];
  while (true) {
    std::ptrdiff_t n = m_socket.receive(chunk, sizeof chunk);
    if (n == 0) break;
    // reply is appended to, not cleared, and keeps what was already read when this throws.
    if (n < 0) Fail(CLinkStep::kReceive);
    reply.append(chunk, static_cast<size_t>(n));
  }
  // After a full reply the link is closed, so another exchange needs a new Connect.
  Close();
}

void CServerLink::Close() { m_socket.close(); }
