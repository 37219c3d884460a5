// Runs the real gateway program the way a web server does: a CGI
// environment and the body on standard input, the answer on standard
// output. The Quillex server, where one is needed, is the stand-in.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "test_support/test_support.h"

extern char** environ;

namespace {

using Vars = std::map<std::string, std::string>;
using namespace std::string_literals;

const std::string kNs = std::string(VRN_SOAP_REQUEST_NAMESPACE_PREFIX) + "3.5.00";
const std::string kEnv = "http://schemas.xmlsoap.org/soap/envelope/";

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;  // standard error: the web server's error log
  double seconds = 0;
  long maxRssKb = 0;
};

// Runs the program with exactly vars as its environment and input on its
// standard input.
RunResult RunGatewayOnFile(const Vars& vars, const std::string& inPath, const std::string& dir);

RunResult RunGateway(const Vars& vars, const std::string& input, const std::string& dir) {
  std::string inPath = dir + "/stdin";
  std::ofstream(inPath, std::ios::binary) << input;
  return RunGatewayOnFile(vars, inPath, dir);
}

// The same with standard input read from inPath. The child's peak memory
// counts its parent's too (it starts as a copy of the parent), so large
// inputs are written to a file and never held by the test.
RunResult RunGatewayOnFile(const Vars& vars, const std::string& inPath, const std::string& dir) {
  std::string outPath = dir + "/stdout";
  std::string errPath = dir + "/stderr";
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char program[] = SOAP_GATEWAY_PROGRAM;
  char* argv[] = {program, nullptr};
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  RunResult r;
  if (posix_spawn(&pid, program, &actions, nullptr, argv, envp.data()) != 0) return r;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.status = status;
  r.maxRssKb = usage.ru_maxrss;
  r.out = VrnReadFile(outPath);
  r.err = VrnReadFile(errPath);
  return r;
}

// Splits a CGI answer into its header block and body, checking the
// header lines and that the body is well-formed XML of the given length.
std::string CheckAnswer(const std::string& answer) {
  size_t end = answer.find("\r\n\r\n");
  EXPECT_NE(end, std::string::npos) << answer;
  if (end == std::string::npos) return "";
  std::string head = answer.substr(0, end + 2);
  std::string body = answer.substr(end + 4);
  EXPECT_EQ(head, "Content-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " + std::to_string(body.size()) + "\r\n");
  xercesc::XMLPlatformUtils::Initialize();
  xercesc::XercesDOMParser parser;
  xercesc::HandlerBase handler;  // throws on every error
  parser.setErrorHandler(&handler);
  parser.setDoNamespaces(true);
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(body.data()), body.size(), "answer", false);
  bool wellFormed = true;
  try {
    parser.parse(source);
  } catch (...) {
    wellFormed = false;
  }
  EXPECT_TRUE(wellFormed) << body;
  return body;
}

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  size_t a = text.find(open);
  if (a == std::string::npos) return "<missing " + open + ">";
  a += open.size();
  return text.substr(a, text.find(close, a) - a);
}

Vars PostVars(size_t length) {
  return {{"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", "text/xml; charset=utf-8"},
          {"CONTENT_LENGTH", std::to_string(length)}};
}

std::string Envelope(const std::string& inner) {
  return "<?xml version='1.0'?>\n<s:Envelope xmlns:s='" + kEnv + "'><s:Body>" + inner + "</s:Body></s:Envelope>";
}

std::string LoginRequest() {
  return Envelope("<q:params_login xmlns:q='" + kNs +
                  "'><user>ann smith</user><o><a>1</a><b>x=y</b></o></q:params_login>");
}

class StandIn {
 public:
  StandIn(const std::string& dir, const std::string& mode) : m_dir(dir) {
    std::string portFile = dir + "/port";
    std::string program = QX_STANDIN;
    std::vector<std::string> args = {program, "--mode", mode, "--port-file", portFile, "--record-dir", dir,
                                     "--max-seconds", "120"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 500 && m_port.empty(); ++i) {
      std::string text = VrnReadFile(portFile);
      if (!text.empty() && text.back() == '\n') m_port = text.substr(0, text.size() - 1);
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(m_port.empty());
  }
  ~StandIn() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  const std::string& Port() const { return m_port; }
  std::string Recorded(const std::string& name) const { return VrnReadFile(m_dir + "/" + name); }

 private:
  std::string m_dir;
  pid_t m_pid = -1;
  std::string m_port;
};

// A loopback port that nobody listens on (bound once, then closed).
std::string UnusedLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof local;
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length), 0);
  close(fd);
  return std::to_string(ntohs(local.sin_port));
}

std::string Nested(int levels) {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    open += "<a>";
    close += "</a>";
  }
  return Envelope("<q:params_x xmlns:q='" + kNs + "'>" + open + "v" + close + "</q:params_x>");
}

}  // namespace

TEST(GatewayProgram, RefusedRequestsGetTheirFaultQuicklyAndInLittleMemory) {
  const std::string laughs =
      "<?xml version='1.0'?>\n<!DOCTYPE s:Envelope [\n"
      " <!ENTITY lol 'lol'>\n"
      " <!ENTITY lol1 '&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;'>\n"
      " <!ENTITY lol2 '&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;'>\n"
      " <!ENTITY lol3 '&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;'>\n"
      " <!ENTITY lol4 '&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;'>\n"
      " <!ENTITY lol5 '&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;'>\n"
      " <!ENTITY lol6 '&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;'>\n"
      " <!ENTITY lol7 '&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;'>\n"
      " <!ENTITY lol8 '&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;'>\n"
      " <!ENTITY lol9 '&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;'>\n"
      "]>\n" +
      Envelope("<q:params_x xmlns:q='" + kNs + "'><a>&lol9;</a></q:params_x>").substr(22);
  const std::string external =
      "<?xml version='1.0'?>\n<!DOCTYPE s:Envelope [ <!ENTITY x SYSTEM 'file:///etc/passwd'> ]>\n" +
      Envelope("<q:params_x xmlns:q='" + kNs + "'><a>&x;</a></q:params_x>").substr(22);
  const std::string parseFault = "SOAP GW:An error occurred during parsing: Fatal Error at file &quot;SoapMessage&quot;, ";
  const std::string doctypeRefused =
      "a document type declaration (&lt;!DOCTYPE ...&gt;) is not accepted (invalid document structure)\n";

  struct Case {
    const char* what;
    Vars vars;  // empty: a POST of the body with its own length
    std::string body;
    std::string faultstring;
  };
  std::vector<Case> cases = {
      {"GET", {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "wsdl"}}, "", "Veron SOAP GW:RequestMethod is not POST: "},
      {"no content type", {{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "10"}}, "0123456789",
       "Veron SOAP GW: Content Type/Len not set: "},
      {"no content length", {{"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", "text/xml"}}, "0123456789",
       "Veron SOAP GW: Content Type/Len not set: "},
      {"SOAP 1.2 envelope",
       {},
       "<e:Envelope xmlns:e='http://www.w3.org/2003/05/soap-envelope'><e:Body><q:params_x xmlns:q='" + kNs +
           "'/></e:Body></e:Envelope>",
       "SOAP GW: Envelop namespace invalid: "},
      {"envelope without namespace", {}, "<Envelope><Body><params_x/></Body></Envelope>",
       "SOAP GW: Envelop namespace invalid: "},
      {"wrong body namespace", {}, "<s:Envelope xmlns:s='" + kEnv + "'><b:Body xmlns:b='urn:x'/></s:Envelope>",
       "SOAP GW: Body namespace invalid: "},
      {"a Body first inside the header",
       {},
       "<s:Envelope xmlns:s='" + kEnv + "'><s:Header><Body/></s:Header><s:Body><q:params_x xmlns:q='" + kNs +
           "'/></s:Body></s:Envelope>",
       "SOAP GW: Body namespace invalid: "},
      {"missing request element", {}, Envelope(""), "SOAP GW: Request Tag not found: "},
      {"wrong request namespace", {}, Envelope("<q:params_x xmlns:q='urn:other:'/>"),
       "SOAP GW: Request namespace invalid: "},
      // A DOCTYPE is refused, and the fault says that it is the reason.
      {"billion laughs", {}, laughs, parseFault + "line 2, column 10\n   Message: " + doctypeRefused},
      {"external entity", {}, external, parseFault + "line 2, column 10\n   Message: " + doctypeRefused},
      {"CONTENT_LENGTH 2^31", {{"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", "text/xml"}, {"CONTENT_LENGTH", "2147483648"}},
       "", "Veron SOAP GW: Request too large: "},
      {"CONTENT_LENGTH -1", {{"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", "text/xml"}, {"CONTENT_LENGTH", "-1"}},
       "<x/>", "Veron SOAP GW: Content Length invalid: "},
      {"body shorter than its length",
       {{"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", "text/xml"}, {"CONTENT_LENGTH", std::to_string(LoginRequest().size() + 1)}},
       LoginRequest(), "Veron SOAP GW: Request body incomplete: "},
      {"10,000 levels", {}, Nested(10000), "SOAP GW: Request nested too deeply: "},
  };
  VrnTempDir dir;
  for (const Case& c : cases) {
    Vars vars = c.vars.empty() ? PostVars(c.body.size()) : c.vars;
    RunResult r = RunGateway(vars, c.body, dir.Path());
    ASSERT_TRUE(WIFEXITED(r.status)) << c.what;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << c.what;
    std::string body = CheckAnswer(r.out);
    EXPECT_EQ(Between(body, "<faultcode>", "</faultcode>"), "SOAP-ENV:Client") << c.what;
    EXPECT_EQ(Between(body, "<faultstring>", "</faultstring>"), c.faultstring) << c.what;
    EXPECT_LT(r.seconds, 2.0) << c.what;
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(r.maxRssKb, 64 * 1024) << c.what;
#endif
  }
}

TEST(GatewayProgram, ForwardsTheWorkedExampleFrameAndAnswersWithTheReply) {
  VrnTempDir dir;
  StandIn server(dir.Path(), "normal");
  std::string body = LoginRequest();
  Vars vars = PostVars(body.size());
  vars["SCRIPT_NAME"] = "/cgi-bin/soap/ztl-vrn-qx-soapgw";
  vars["ZTL_VRN_QX_HOST_cgi-bin_soap"] = "127.0.0.1";
  vars["ZTL_VRN_QX_PORT_cgi-bin_soap"] = server.Port();
  vars["ZTL_VRN_QX_PORT"] = "1";  // the instance setting wins
  vars["REMOTE_ADDR"] = "127.0.0.1";
  vars["HTTP_USER_AGENT"] = "e2e";
  vars["SERVER_SOFTWARE"] = "none";
  vars["ZTL_VRN_QX_SPECIAL_VARIABLE"] = "special";
  RunResult r = RunGateway(vars, body, dir.Path());
  ASSERT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(WEXITSTATUS(r.status), 0);

  const std::string text =
      "RequestType=login&doclang=xml&user=ann+smith&o=a%3D1%26b%3Dx%253Dy%26&&elemtemplate=empty.txt&doclang=xml&";
  const std::string env = "REMOTE_ADDR=127.0.0.1\0HTTP_USER_AGENT=e2e\0SERVER_SOFTWARE=none\0ZTL_VRN_QX_SPECIAL_VARIABLE=special\0"s;
  char envLength[9];
  std::snprintf(envLength, sizeof envLength, "%08zu", env.size());
  EXPECT_EQ(server.Recorded("frame-1.bin"), "31/cgi-bin/soap/ztl-vrn-qx-soapgw" + std::to_string(text.size()) +
                                                 std::string(12 - std::to_string(text.size()).size(), '\0') + text + envLength + env);

  std::string answer = CheckAnswer(r.out);
  EXPECT_NE(answer.find("\t<login xmlns=\"" + kNs + "\">\r\n<params>"), std::string::npos) << answer;
  EXPECT_EQ(Between(answer, "<requesttype>", "</requesttype>"), "login");
  EXPECT_EQ(Between(answer, "<params>", "</params>"), "RequestType=login&amp;doclang=xml&amp;user=ann+smith&amp;o=a%3D1%26b%3Dx%253Dy%26&amp;&amp;elemtemplate=empty.txt&amp;doclang=xml&amp;");
}

TEST(GatewayProgram, ServerRepliesAndBrokenLinksEndInServerFaults) {
  struct Case {
    const char* mode;
    std::string faultstring;
    std::string errorno;
  };
  for (const Case& c : std::vector<Case>{
           {"error", "Request Error: Session &lt;expired&gt; &amp; gone", "42"},
           {"empty", "Request Error: Veron Quillex not available", "-1"},
       }) {
    VrnTempDir dir;
    StandIn server(dir.Path(), c.mode);
    std::string body = LoginRequest();
    Vars vars = PostVars(body.size());
    vars["ZTL_VRN_QX_HOST"] = "127.0.0.1";
    vars["ZTL_VRN_QX_PORT"] = server.Port();
    RunResult r = RunGateway(vars, body, dir.Path());
    ASSERT_TRUE(WIFEXITED(r.status)) << c.mode;
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    std::string answer = CheckAnswer(r.out);
    EXPECT_EQ(Between(answer, "<faultcode>", "</faultcode>"), "SOAP-ENV:Server") << c.mode;
    EXPECT_EQ(Between(answer, "<faultstring>", "</faultstring>"), c.faultstring) << c.mode;
    EXPECT_EQ(Between(answer, "<errorno>", "</errorno>"), c.errorno) << c.mode;
  }

  // A server that drops the connection before reading: the request is
  // large, so the gateway is still sending when the reset comes.
  VrnTempDir dir;
  StandIn server(dir.Path(), "close");
  std::string big(4 * 1024 * 1024, 'v');
  std::string body = Envelope("<q:params_x xmlns:q='" + kNs + "'><a>" + big + "</a></q:params_x>");
  Vars vars = PostVars(body.size());
  vars["ZTL_VRN_QX_HOST"] = "127.0.0.1";
  vars["ZTL_VRN_QX_PORT"] = server.Port();
  for (int i = 0; i < 3; ++i) {
    RunResult r = RunGateway(vars, body, dir.Path());
    ASSERT_TRUE(WIFEXITED(r.status)) << "killed by signal " << (WIFSIGNALED(r.status) ? WTERMSIG(r.status) : 0);
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    std::string answer = CheckAnswer(r.out);
    EXPECT_EQ(Between(answer, "<faultcode>", "</faultcode>"), "SOAP-ENV:Server");
    // The stand-in resets the connection (linger 0) without reading: the
    // reset meets the gateway while it sends, or at the latest when it
    // reads the reply, and either way as ECONNRESET, never as an orderly
    // end; the error log names the server it was talking to.
    const std::string fault = "SOAP GW:socket error " + std::to_string(ECONNRESET);
    EXPECT_EQ(Between(answer, "<faultstring>", "</faultstring>"), fault + ": ");
    EXPECT_EQ(r.err.rfind("ztl-vrn-qx-soapgw: " + fault + ": cannot ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" QX host 127.0.0.1 port " + server.Port() + ": "), std::string::npos) << r.err;
  }

  // Nobody listens: the client learns only that the socket failed; the
  // host, the port and the reason go to the web server's error log.
  const std::string port = UnusedLoopbackPort();
  vars["ZTL_VRN_QX_PORT"] = port;
  body = LoginRequest();
  vars["CONTENT_LENGTH"] = std::to_string(body.size());
  RunResult refused = RunGateway(vars, body, dir.Path());
  ASSERT_TRUE(WIFEXITED(refused.status));
  std::string answer = CheckAnswer(refused.out);
  const std::string fault = "SOAP GW:socket error " + std::to_string(ECONNREFUSED);
  EXPECT_EQ(Between(answer, "<faultcode>", "</faultcode>"), "SOAP-ENV:Server");
  EXPECT_EQ(Between(answer, "<faultstring>", "</faultstring>"), fault + ": ");
  EXPECT_EQ(Between(answer, "<errorno>", "</errorno>"), "0");
  EXPECT_EQ(Between(answer, "<errorstring>", "</errorstring>"), "");
  EXPECT_EQ(answer.find(port), std::string::npos) << answer;
  EXPECT_EQ(refused.err,
            "ztl-vrn-qx-soapgw: " + fault + ": cannot connect to QX host 127.0.0.1 port " + port + ": Connection refused\n");
}

// Rewrites the ASCII text of the file from offset on in EBCDIC code page
// 037, piece by piece (the characters a request is written in).
void ToEbcdic(const std::string& path, size_t offset) {
  unsigned char table[128];
  std::memset(table, 0x6F, sizeof table);  // "?"
  for (int c = 0; c < 26; ++c) {
    table['a' + c] = static_cast<unsigned char>(c < 9 ? 0x81 + c : c < 18 ? 0x91 + c - 9 : 0xA2 + c - 18);
    table['A' + c] = static_cast<unsigned char>(c < 9 ? 0xC1 + c : c < 18 ? 0xD1 + c - 9 : 0xE2 + c - 18);
  }
  for (int c = 0; c < 10; ++c) table['0' + c] = static_cast<unsigned char>(0xF0 + c);
  const std::string from = " .<>='\"/?:-_!%";
  const unsigned char to[] = {0x40, 0x4B, 0x4C, 0x6E, 0x7E, 0x7D, 0x7F, 0x61, 0x6F, 0x7A, 0x60, 0x6D, 0x5A, 0x6C};
  for (size_t k = 0; k < from.size(); ++k) table[static_cast<unsigned char>(from[k])] = to[k];
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  std::vector<char> piece(1 << 20);
  for (size_t at = offset;; at += piece.size()) {
    file.seekg(static_cast<std::streamoff>(at));
    file.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto n = static_cast<size_t>(file.gcount());
    if (n == 0) break;
    for (size_t k = 0; k < n; ++k) piece[k] = static_cast<char>(table[static_cast<unsigned char>(piece[k]) & 0x7F]);
    file.clear();
    file.seekp(static_cast<std::streamoff>(at));
    file.write(piece.data(), static_cast<std::streamsize>(n));
    if (n < piece.size()) break;
  }
}

// Hostile but well-formed requests inside the default size limit: each is
// answered, with its fault or through the Quillex server, in time and
// memory that follow its size.
TEST(GatewayProgram, HostileShapesInsideTheSizeLimitAreAnswered) {
  using Piece = std::function<void(std::ostream&, size_t)>;
  const Piece attribute = [](std::ostream& out, size_t i) { out << " a" << std::hex << i << std::dec << "=''"; };
  const Piece declaration = [](std::ostream& out, size_t i) { out << " xmlns:p" << std::hex << i << std::dec << "='u'"; };
  const Piece element = [](std::ostream& out, size_t i) { out << "<e" << std::hex << i << std::dec << "/>"; };
  const Piece leaf = [](std::ostream& out, size_t) { out << "<a>%</a>"; };
  // Elements of 256 attributes or namespace declarations each, the most
  // one element may hold: the k-th of element i from its names.
  auto elementOf256 = [](std::function<void(std::ostream&, size_t, size_t)> item) {
    return Piece([item](std::ostream& out, size_t i) {
      out << "<a";
      for (size_t k = 0; k < 256; ++k) item(out, i, k);
      out << "/>";
    });
  };
  const Piece newAttributeNames = elementOf256([](std::ostream& out, size_t i, size_t k) {
    out << " a" << std::hex << (i * 256 + k) << std::dec << "=''";
  });
  const Piece sameAttributeNames = elementOf256([](std::ostream& out, size_t, size_t k) {
    out << " a" << std::hex << k << std::dec << "=''";
  });
  const Piece newPrefixes = elementOf256([](std::ostream& out, size_t i, size_t k) {
    out << " xmlns:p" << std::hex << (i * 256 + k) << std::dec << "='u'";
  });
  const Piece newNamespaceNames = elementOf256([](std::ostream& out, size_t i, size_t k) {
    out << " xmlns:p" << std::hex << k << "='u" << (i * 256 + k) << std::dec << "'";
  });
  const std::string attributes = "SOAP GW: Element has too many attributes: ";
  const std::string elements = "SOAP GW: Request has too many elements: ";
  const std::string namespaces = "SOAP GW: Request declares too many namespaces: ";
  const std::string notAvailable = "Request Error: Veron Quillex not available";
  const size_t ruleKb = 128 * 1024;
  const size_t percents = 15700000;
  struct Case {
    const char* what;
    const char* open;  // inside the request element, before the pieces
    Piece piece;
    size_t count;
    const char* close;
    std::string faultstring;
    size_t peakKb = 160 * 1024;  // bound of the peak memory
    // Written in EBCDIC after an ASCII declaration that says so.
    bool ebcdic = false;
  };
  const Piece percent = [](std::ostream& out, size_t) { out << std::string(100000, '%'); };
  // The leaf is held twice at most: in the body and, coded, in the
  // request text; beside them only the program's own few megabytes (a
  // third copy, in the parser's UTF-16 or in a document tree, would take
  // 15 or 31 MB more).
  const size_t leafPeakKb = (percents + 3 * percents) / 1024 + 12 * 1024;
  std::vector<Case> cases = {
      {"40,000 attributes", "<a", attribute, 40000, "/>", attributes},
      {"80,000 attributes", "<a", attribute, 80000, "/>", attributes},
      {"700,000 attributes", "<a", attribute, 700000, "/>", attributes},
      {"700,000 namespace declarations", "<a", declaration, 700000, "/>", attributes},
      {"200,000 distinct elements", "", element, 200000, "", elements},
      {"400,000 distinct elements", "", element, 400000, "", elements},
      {"2 million small leaves", "", leaf, 2000000, "", elements},
      {"one leaf of 15.7 MB", "<a>", percent, percents / 100000, "</a>", notAvailable, leafPeakKb},
      // The same 256 attribute names in every element, or each name new in
      // the document: none reaches the request text, and none the
      // parser's tree.
      {"7,000 elements of the same 256 attributes", "", sameAttributeNames, 7000, "", notAvailable, ruleKb},
      {"5,800 elements of 256 attributes, every name new", "", newAttributeNames, 5800, "", notAvailable, ruleKb},
      {"elements of 256 namespace declarations, every prefix new", "", newPrefixes, 3500, "", namespaces, ruleKb},
      {"elements of 256 namespace declarations, every name new", "", newNamespaceNames, 3200, "", namespaces, ruleKb},
      {"700,000 attributes in EBCDIC after an ASCII declaration", "<a", attribute, 700000, "/>",
       "SOAP GW: Request encoding not supported: IBM037", ruleKb, true},
  };
  VrnTempDir dir;
  StandIn server(dir.Path(), "empty");
  const std::string inPath = dir.Path() + "/hostile";
  for (const Case& c : cases) {
    {
      std::ofstream out(inPath, std::ios::binary);
      out << (c.ebcdic ? "<?xml version='1.0' encoding='IBM037'?>" : "<?xml version='1.0'?>\n");
      const std::streamoff declarationEnd = out.tellp();
      out << "<s:Envelope xmlns:s='" << kEnv << "'><s:Body><q:params_x xmlns:q='" << kNs << "'>" << c.open;
      for (size_t i = 0; i < c.count; ++i) c.piece(out, i);
      out << c.close << "</q:params_x></s:Body></s:Envelope>";
      out.close();
      if (c.ebcdic) ToEbcdic(inPath, static_cast<size_t>(declarationEnd));
    }
    struct stat info {};
    ASSERT_EQ(stat(inPath.c_str(), &info), 0);
    ASSERT_LE(info.st_size, 16 * 1024 * 1024) << c.what;
    Vars vars = PostVars(static_cast<size_t>(info.st_size));
    vars["ZTL_VRN_QX_HOST"] = "127.0.0.1";
    vars["ZTL_VRN_QX_PORT"] = server.Port();
    RunResult r = RunGatewayOnFile(vars, inPath, dir.Path());
    ASSERT_TRUE(WIFEXITED(r.status)) << c.what;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << c.what;
    std::string body = CheckAnswer(r.out);
    EXPECT_EQ(Between(body, "<faultstring>", "</faultstring>"), c.faultstring) << c.what;
    // Bounds far above what the gateway needs, far below what the
    // parser's quadratic costs took.
    EXPECT_LT(r.seconds, 20.0) << c.what;
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(static_cast<size_t>(r.maxRssKb), c.peakKb) << c.what;
#endif
  }
  // The leaf reached the server whole: every "%" coded once.
  const std::string head = "request=RequestType=x&doclang=xml&a=";
  const std::string tail = "&&elemtemplate=empty.txt&doclang=xml&\n";
  std::string recorded = server.Recorded("request-1.txt");
  size_t at = recorded.find(head);
  ASSERT_NE(at, std::string::npos);
  size_t end = recorded.find(tail, at);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(end - at - head.size(), 3 * percents);
  EXPECT_EQ(recorded.find_first_not_of("%25", at + head.size()), end);
}

// Host names as the program resolves them; in the fully static build,
// only dotted addresses and /etc/hosts names, any other name getting a
// fault that says so (no other name is tried elsewhere: a lookup would
// leave this machine).
TEST(GatewayProgram, ResolvesHostsFileNames) {
  VrnTempDir dir;
  StandIn server(dir.Path(), "normal");
  std::string body = LoginRequest();
  Vars vars = PostVars(body.size());
  vars["ZTL_VRN_QX_HOST"] = "localhost";
  vars["ZTL_VRN_QX_PORT"] = server.Port();
  RunResult r = RunGateway(vars, body, dir.Path());
  ASSERT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  EXPECT_EQ(Between(CheckAnswer(r.out), "<requesttype>", "</requesttype>"), "login");
#if VRN_SOAP_FULLY_STATIC
  vars["ZTL_VRN_QX_HOST"] = "qx-nowhere.invalid";
  r = RunGateway(vars, body, dir.Path());
  ASSERT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  std::string answer = CheckAnswer(r.out);
  const std::string fault = "SOAP GW: QX host not found (only dotted addresses and /etc/hosts names are resolved)";
  EXPECT_EQ(Between(answer, "<faultcode>", "</faultcode>"), "SOAP-ENV:Server");
  EXPECT_EQ(Between(answer, "<faultstring>", "</faultstring>"), fault + ": ");
  EXPECT_EQ(r.err, "ztl-vrn-qx-soapgw: " + fault + ": QX host qx-nowhere.invalid port " + server.Port() + "\n");
#endif
}
