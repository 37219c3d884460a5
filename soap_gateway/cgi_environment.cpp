/*
 * Answers the gateway's lookups of CGI variables and settings from one of two sources: a map
 * installed by CScopedSource through the file-wide pointer g_source, or, while none is installed,
 * the process environment. GetVariable does the exact lookup that every named getter,
 * GetLongVariable and GetSettingVariable build on. GetSettingVariable adds a second pass that
 * compares names with FoldSettingByte applied to both sides. GetGatewayInstanceName and
 * GetInstanceSetting combine these into the per-instance setting lookup.
 */
#include "soap_gateway/cgi_environment.h"

#include <cstdlib>
#include <cstring>
#include <limits>

extern char** environ;

namespace cgi_names {
// In the order the CGI getters are listed.
const std::string HttpAccept = "HTTP_ACCEPT";
const std::string RequestMethod = "REQUEST_METHOD";
const std::string QueryString = "QUERY_STRING";
const std::string ContentLength = "CONTENT_LENGTH";
const std::string ContentType = "CONTENT_TYPE";
const std::string ServerProtocol = "SERVER_PROTOCOL";
const std::string ServerPort = "SERVER_PORT";
const std::string PathInfo = "PATH_INFO";
const std::string PathTranslated = "PATH_TRANSLATED";
const std::string ScriptName = "SCRIPT_NAME";
const std::string RemoteHost = "REMOTE_HOST";
const std::string RemoteAddr = "REMOTE_ADDR";
const std::string AuthType = "AUTH_TYPE";
const std::string RemoteUser = "REMOTE_USER";
const std::string RemoteIdent = "REMOTE_IDENT";
const std::string ServerSoftware = "SERVER_SOFTWARE";
const std::string ServerName = "SERVER_NAME";
const std::string GatewayInterface = "GATEWAY_INTERFACE";
}  // namespace cgi_names

namespace {
// Null means the process environment is read; otherwise it points at a map owned by the caller,
// which must outlive the CScopedSource that installed it.
const CCgiEnvironment::Variables* g_source = nullptr;
}

// Saves the source in force so the destructor can put it back; scopes therefore unwind as expected
// only when destroyed in reverse order of creation.
CCgiEnvironment::CScopedSource::CScopedSource(const Variables& variables) : m_previous(g_source) {
  g_source = &variables;
}

CCgiEnvironment::CScopedSource::~CScopedSource() { g_source = m_previous; }

// With a map installed the environment is never consulted, so a test sees only its own variables.
bool CCgiEnvironment::GetVariable(const std::string& name, std::string& value) {
  if (g_source != nullptr) {
    auto it = g_source->find(name);
    if (it == g_source->end()) return false;
    value = it->second;
    return true;
  }
  const char* found = std::getenv(name.c_str());
  if (found == nullptr) return false;
  value = found;
  return true;
}

namespace {

// A setting name's byte as web servers pass it: ASCII letters upper-cased,
// digits kept, every other byte "_".
char FoldSettingByte(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  return '_';
}

// Lengths must agree before any byte is folded: "cgi-bin" and "CGIBIN" never match, while
// "cgi-bin" and "CGI_BIN" do.
bool SameSettingName(const std::string& a, const char* b, size_t bLength) {
  if (a.size() != bLength) return false;
  for (size_t i = 0; i < bLength; ++i)
    if (FoldSettingByte(a[i]) != FoldSettingByte(b[i])) return false;
  return true;
}

}  // namespace

bool CCgiEnvironment::GetSettingVariable(const std::string& name, std::string& value) {
  // An exact name always wins over a folded match, even when the folded one would be found
  // earlier.
  if (GetVariable(name, value)) return true;
  if (g_source != nullptr) {
    // A std::map iterates in key order, so among several folded matches the smallest key by byte
    // value wins, e.g. "Z_INST" before "Z_inst".
    for (const auto& [key, v] : *g_source) {
      if (SameSettingName(name, key.data(), key.size())) {
        value = v;
        return true;
      }
    }
    return false;
  }
  // Entries are "NAME=value"; only the part before the first "=" is compared, and an entry without
  // "=" is skipped. The first match in environment order wins.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* eq = std::strchr(*entry, '=');
    if (eq != nullptr && SameSettingName(name, *entry, static_cast<size_t>(eq - *entry))) {
      value = eq + 1;
      return true;
    }
  }
  return false;
}

bool CCgiEnvironment::GetLongVariable(const std::string& name, int32_t& value) {
  std::string text;
  if (!GetVariable(name, text)) return false;
  // strtoll skips leading blanks and stops at the first non-digit, so "  42abc" gives 42 and text
  // without digits gives 0 while still returning true; an out-of-range result is then clamped,
  // e.g. "3000000000" becomes 2147483647.
  long long number = std::strtoll(text.c_str(), nullptr, 10);
  if (number > std::numeric_limits<int32_t>::max()) number = std::numeric_limits<int32_t>::max();
  if (number < std::numeric_limits<int32_t>::min()) number = std::numeric_limits<int32_t>::min();
  value = static_cast<int32_t>(number);
  return true;
}

bool CCgiEnvironment::GetHttpAccept(std::string& v) { return GetVariable(cgi_names::HttpAccept, v); }
bool CCgiEnvironment::GetRequestMethod(std::string& v) { return GetVariable(cgi_names::RequestMethod, v); }
bool CCgiEnvironment::GetQueryString(std::string& v) { return GetVariable(cgi_names::QueryString, v); }
bool CCgiEnvironment::GetContentLength(int32_t& v) { return GetLongVariable(cgi_names::ContentLength, v); }
bool CCgiEnvironment::GetContentType(std::string& v) { return GetVariable(cgi_names::ContentType, v); }
bool CCgiEnvironment::GetServerProtocol(std::string& v) { return GetVariable(cgi_names::ServerProtocol, v); }
bool CCgiEnvironment::GetServerPort(std::string& v) { return GetVariable(cgi_names::ServerPort, v); }
bool CCgiEnvironment::GetPathInfo(std::string& v) { return GetVariable(cgi_names::PathInfo, v); }
bool CCgiEnvironment::GetPathTranslated(std::string& v) { return GetVariable(cgi_names::PathTranslated, v); }
bool CCgiEnvironment::GetScriptName(std::string& v) { return GetVariable(cgi_names::ScriptName, v); }
bool CCgiEnvironment::GetRemoteHost(std::string& v) { return GetVariable(cgi_names::RemoteHost, v); }
bool CCgiEnvironment::GetRemoteAddr(std::string& v) { return GetVariable(cgi_names::RemoteAddr, v); }
bool CCgiEnvironment::GetAuthType(std::string& v) { return GetVariable(cgi_names::AuthType, v); }
bool CCgiEnvironment::GetRemoteUser(std::string& v) { return GetVariable(cgi_names::RemoteUser, v); }
bool CCgiEnvironment::GetRemoteIdent(std::string& v) { return GetVariable(cgi_names::RemoteIdent, v); }
bool CCgiEnvironment::GetServerSoftware(std::string& v) { return GetVariable(cgi_names::ServerSoftware, v); }
bool CCgiEnvironment::GetServerName(std::string& v) { return GetVariable(cgi_names::ServerName, v); }
bool CCgiEnvironment::GetGatewayInterface(std::string& v) { return GetVariable(cgi_names::GatewayInterface, v); }

std::string GetGatewayInstanceName() {
  std::string name;
  CCgiEnvironment::GetScriptName(name);
  // E.g. "/cgi-bin/soap/prog" loses its leading "/", is cut to "cgi-bin/soap" and becomes
  // "cgi-bin_soap". An unset SCRIPT_NAME leaves name empty, so rfind finds nothing and the result
  // is "".
  if (!name.empty() && name[0] == '/') name.erase(0, 1);
  size_t last = name.rfind('/');
  if (last == std::string::npos) return "";
  name.erase(last);
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

bool GetInstanceSetting(const std::string& name, const std::string& instance, std::string& value) {
  std::string found;
  // found is copied to value only on success, so value stays untouched when neither name yields a
  // non-empty value.
  if (CCgiEnvironment::GetSettingVariable(name + "_" + instance, found) && !found.empty()) {
    value = found;
    return true;
  }
  if (CCgiEnvironment::GetSettingVariable(name, found) && !found.empty()) {
    value = found;
    return true;
  }
  return false;
}
