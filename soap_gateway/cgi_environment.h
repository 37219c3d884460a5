// The gateway's view of the CGI variables and of its own settings, which
// all come from the environment.
//
// Each getter copies a variable that is set (also when its value is empty)
// into its output and returns true; for a variable that is not set it
// returns false and leaves the output alone. The variables are read from
// the process environment, or from a map installed with CScopedSource, so
// that every step of the gateway can be tested without a process.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class CCgiEnvironment {
 public:
  using Variables = std::map<std::string, std::string>;

  // While alive, every lookup reads the given map instead of the process
  // environment. Not nestable; meant for tests and for embedding.
  class CScopedSource {
   public:
    explicit CScopedSource(const Variables& variables);
    ~CScopedSource();
    CScopedSource(const CScopedSource&) = delete;
    CScopedSource& operator=(const CScopedSource&) = delete;

   private:
    const Variables* m_previous;
  };

  static bool GetVariable(const std::string& name, std::string& value);
  // GetVariable; when the exact name is not set, a variable whose name
  // matches it with every byte that is neither an ASCII letter nor a digit
  // taken as "_" and letters compared without regard to case (the first
  // such variable in the environment). The gateway's settings are read
  // this way: web servers pass configured variables upper-cased and with
  // other bytes made "_" (lighttpd passes ZTL_VRN_QX_PORT_cgi-bin_soap as
  // ZTL_VRN_QX_PORT_CGI_BIN_SOAP).
  static bool GetSettingVariable(const std::string& name, std::string& value);
  // GetVariable, then the text read as a decimal number the way atol reads
  // it (leading blanks, a sign, digits; no digits give 0), held to the
  // 32-bit range.
  static bool GetLongVariable(const std::string& name, int32_t& value);

  static bool GetHttpAccept(std::string& value);
  static bool GetRequestMethod(std::string& value);
  static bool GetQueryString(std::string& value);
  static bool GetContentLength(int32_t& value);
  static bool GetContentType(std::string& value);
  static bool GetServerProtocol(std::string& value);
  static bool GetServerPort(std::string& value);
  static bool GetPathInfo(std::string& value);
  static bool GetPathTranslated(std::string& value);
  static bool GetScriptName(std::string& value);
  static bool GetRemoteHost(std::string& value);
  static bool GetRemoteAddr(std::string& value);
  static bool GetAuthType(std::string& value);
  static bool GetRemoteUser(std::string& value);
  static bool GetRemoteIdent(std::string& value);
  static bool GetServerSoftware(std::string& value);
  static bool GetServerName(std::string& value);
  static bool GetGatewayInterface(std::string& value);
};

// The CGI variable names.
namespace cgi_names {
extern const std::string HttpAccept;
extern const std::string RequestMethod;
extern const std::string QueryString;
extern const std::string ContentLength;
extern const std::string ContentType;
extern const std::string ServerProtocol;
extern const std::string ServerPort;
extern const std::string PathInfo;
extern const std::string PathTranslated;
extern const std::string ScriptName;
extern const std::string RemoteHost;
extern const std::string RemoteAddr;
extern const std::string AuthType;
extern const std::string RemoteUser;
extern const std::string RemoteIdent;
extern const std::string ServerSoftware;
extern const std::string ServerName;
extern const std::string GatewayInterface;
}  // namespace cgi_names

// The gateway's instance name, from SCRIPT_NAME: without one leading "/",
// cut at the last "/", the remaining "/" made "_"; "" when the script name
// has no "/" past the first character (or is not set).
std::string GetGatewayInstanceName();

// A gateway setting: "<name>_<instance>" first (also for an empty instance,
// the name then ends in "_"), then the plain name; an empty value counts as
// not set. Names match as GetSettingVariable matches them when no exact
// match is set. False when neither is set.
bool GetInstanceSetting(const std::string& name, const std::string& instance, std::string& value);
