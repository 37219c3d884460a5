/*
 * Tests request intake and the environment lookups it rests on. Each case installs its variables
 * with CScopedSource rather than touching the process environment. Read runs ReadCgiRequest on a
 * string input and records the body, any thrown fault and how many bytes were consumed. A test can
 * thus check both that a request was refused and that it was refused before its body was read.
 */
#include "soap_gateway/cgi_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "soap_gateway/cgi_environment.h"
#include "soap_gateway/soap_fault.h"

namespace {

using Vars = CCgiEnvironment::Variables;

struct Intake {
  bool ok = false;
  std::string body;
  // A kind of -1 marks that no fault was caught.
  CQxSoapFault fault{-1, "", 0, ""};
  size_t consumed = 0;
};

Intake Read(const Vars& vars, const std::string& input) {
  CCgiEnvironment::CScopedSource source(vars);
  CStringInput in(input);
  Intake r;
  try {
    ReadCgiRequest(r.body, in);
    r.ok = true;
  } catch (const CQxSoapFault& f) {
    r.fault = f;
  }
  // Taken in both outcomes, since refused requests are checked for having read nothing.
  r.consumed = in.Consumed();
  return r;
}

// The three variables ReadCgiRequest requires, with only the length varied.
Vars Post(const std::string& length) {
  return {{"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", "text/xml"}, {"CONTENT_LENGTH", length}};
}

}  // namespace

TEST(CgiEnvironment, GettersTellSetFromUnsetAndReadNumbersLikeAtol) {
  // "  42abc" shows GetContentLength reading like atol, while intake refuses the same text through
  // its own digit check.
  Vars vars = {{"HTTP_ACCEPT", ""}, {"CONTENT_LENGTH", "  42abc"}, {"SCRIPT_NAME", "/x"}};
  CCgiEnvironment::CScopedSource source(vars);
  std::string value = "keep";
  EXPECT_TRUE(CCgiEnvironment::GetHttpAccept(value));
  EXPECT_EQ(value, "");
  value = "keep";
  EXPECT_FALSE(CCgiEnvironment::GetQueryString(value));
  EXPECT_EQ(value, "keep");
  int32_t n = -5;
  EXPECT_TRUE(CCgiEnvironment::GetContentLength(n));
  EXPECT_EQ(n, 42);
  n = -5;
  EXPECT_FALSE(CCgiEnvironment::GetLongVariable("NOPE", n));
  EXPECT_EQ(n, -5);
}

TEST(CgiEnvironment, InstanceNameAndInstanceSettings) {
  struct Case {
    const char* script;
    const char* instance;
  };
  // "a/b/c" has no leading "/" to drop and is cut to "a/b", giving "a_b"; "//x" loses one "/" and
  // then has its last one at position 0, giving "".
  for (const Case& c : std::vector<Case>{{"/cgi-bin/soap/ztl-vrn-soapgw.exe", "cgi-bin_soap"},
                                         {"/ztl-vrn-soapgw.exe", ""},
                                         {"a/b/c", "a_b"},
                                         {"", ""},
                                         {"//x", ""}}) {
    Vars vars = {{"SCRIPT_NAME", c.script}};
    CCgiEnvironment::CScopedSource source(vars);
    EXPECT_EQ(GetGatewayInstanceName(), c.instance) << c.script;
  }
  Vars vars = {{"V_inst", "own"}, {"V", "plain"}, {"W_inst", ""}, {"W", "plain"}, {"X_", "trailing"},
               {"Z_INST", "upper"}, {"Z_inst2", "exact"}, {"Z_INST2", "upper"},
               {"P_CGI_BIN_SOAP", "as lighttpd passes it"}, {"P", "plain"}, {"Q_A_B", "folded"},
               {"R_CGIBIN_SOAP", "other instance"}, {"R", "plain"}};
  CCgiEnvironment::CScopedSource source(vars);
  std::string value;
  EXPECT_TRUE(GetInstanceSetting("V", "inst", value));
  EXPECT_EQ(value, "own");
  EXPECT_TRUE(GetInstanceSetting("W", "inst", value));
  EXPECT_EQ(value, "plain");  // an empty instance value counts as not set
  EXPECT_TRUE(GetInstanceSetting("X", "", value));
  EXPECT_EQ(value, "trailing");
  EXPECT_FALSE(GetInstanceSetting("Y", "inst", value));
  // A web server may pass configured names upper-cased; an exact name wins.
  EXPECT_TRUE(GetInstanceSetting("Z", "inst", value));
  EXPECT_EQ(value, "upper");
  EXPECT_TRUE(GetInstanceSetting("Z", "inst2", value));
  EXPECT_EQ(value, "exact");
  // ... and with every byte that is no letter or digit as "_".
  EXPECT_TRUE(GetInstanceSetting("P", "cgi-bin_soap", value));
  EXPECT_EQ(value, "as lighttpd passes it");
  EXPECT_TRUE(GetInstanceSetting("Q", "a.b", value));
  EXPECT_EQ(value, "folded");
  // "R_cgi-bin_soap" has 14 bytes and "R_CGIBIN_SOAP" 13, so the folded pass fails on length and
  // the plain "R" is used.
  EXPECT_TRUE(GetInstanceSetting("R", "cgi-bin_soap", value));
  EXPECT_EQ(value, "plain");  // a dropped byte is no match
}

TEST(ReadCgiRequest, RefusedRequests) {
  struct Case {
    const char* what;
    Vars vars;
    std::string input;
    int kind;
    std::string message;
  };
  const std::string notPost = "Veron SOAP GW:RequestMethod is not POST";
  const std::string notSet = "Veron SOAP GW: Content Type/Len not set";
  const std::string invalid = "Veron SOAP GW: Content Length invalid";
  const std::string tooLarge = "Veron SOAP GW: Request too large";
  // Kind 0 is the client fault every case here expects.
  std::vector<Case> cases = {
      {"no method", {{"CONTENT_TYPE", "t"}, {"CONTENT_LENGTH", "1"}}, "x", 0, notPost},
      {"GET without length", {{"REQUEST_METHOD", "GET"}}, "", 0, notPost},
      {"lower-case post", {{"REQUEST_METHOD", "post"}, {"CONTENT_TYPE", "t"}, {"CONTENT_LENGTH", "1"}}, "x", 0, notPost},
      {"no type", {{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "1"}}, "x", 0, notSet},
      {"no length", {{"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", "t"}}, "x", 0, notSet},
      {"negative", Post("-1"), "x", 0, invalid},
      {"not a number", Post("abc"), "x", 0, invalid},
      {"digits and more", Post("12abc"), std::string(20, 'x'), 0, invalid},
      {"empty", Post(""), "", 0, invalid},
      {"blank before digits", Post(" 1"), "x", 0, invalid},
      {"2^31", Post("2147483648"), "", 0, tooLarge},
      {"far past 64 bits", Post("99999999999999999999999999"), "", 0, tooLarge},
      {"over the default limit", Post("16777217"), "", 0, tooLarge},
      {"shorter than announced", Post("100"), std::string(50, 'x'), 0, "Veron SOAP GW: Request body incomplete"},
  };
  for (const Case& c : cases) {
    Intake r = Read(c.vars, c.input);
    ASSERT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.fault.m_kind, c.kind) << c.what;
    EXPECT_EQ(r.fault.m_message, c.message) << c.what;
    EXPECT_EQ(r.fault.m_errorText, "") << c.what;
    EXPECT_TRUE(r.body.empty()) << c.what;
    // Every other refusal happens before ReadRequestBody, so not one byte may have been consumed;
    // the short body is read until its input ends.
    if (c.message != "Veron SOAP GW: Request body incomplete") {
      EXPECT_EQ(r.consumed, 0u) << c.what;
    }
  }
}

TEST(ReadCgiRequest, LimitFollowsTheInstanceSetting) {
  Vars vars = Post("11");
  // SCRIPT_NAME "/gw/a/prog" gives the instance "gw_a", so the instance limit of 10 overrides the
  // plain 1000.
  vars["SCRIPT_NAME"] = "/gw/a/prog";
  vars["ZTL_VRN_QX_MAX_REQUEST_BYTES_gw_a"] = "10";
  vars["ZTL_VRN_QX_MAX_REQUEST_BYTES"] = "1000";
  Intake r = Read(vars, std::string(11, 'x'));
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.fault.m_message, "Veron SOAP GW: Request too large");

  vars["CONTENT_LENGTH"] = "10";
  // A length of 10 passes the limit, and only 10 of the 11 input bytes are read.
  EXPECT_TRUE(Read(vars, std::string(11, 'x')).ok);

  vars["ZTL_VRN_QX_MAX_REQUEST_BYTES_gw_a"] = "";  // empty: the plain setting holds
  vars["CONTENT_LENGTH"] = "1000";
  EXPECT_TRUE(Read(vars, std::string(1000, 'x')).ok);

  // Each value is outside 1 to 2147483647 or is not digits. With the instance setting empty, the
  // plain setting is read, and its fault has kind 1, the server kind.
  for (const char* bad : {"0", "-5", "ten", "2147483648"}) {
    vars["ZTL_VRN_QX_MAX_REQUEST_BYTES"] = bad;
    Intake b = Read(vars, "x");
    ASSERT_FALSE(b.ok) << bad;
    EXPECT_EQ(b.fault.m_kind, 1) << bad;
    EXPECT_EQ(b.fault.m_message, "Veron SOAP GW: ZTL_VRN_QX_MAX_REQUEST_BYTES invalid") << bad;
  }
}

TEST(ReadCgiRequest, ReadsExactlyTheAnnouncedBytes) {
  Vars vars = Post("5");
  // GetContentType returns true for a set but empty value, and intake never examines the type.
  vars["CONTENT_TYPE"] = "";  // any type, also an empty one
  std::string input("a\0\r\nbREST", 9);
  Intake r = Read(vars, input);
  ASSERT_TRUE(r.ok) << r.fault.m_message;
  EXPECT_EQ(r.body, std::string("a\0\r\nb", 5));

  Intake zero = Read(Post("0"), "ignored");
  ASSERT_TRUE(zero.ok);
  EXPECT_EQ(zero.body, "");
  // ParseDigits accepts leading zeros, so "003" asks for three bytes of the four given.
  Intake padded = Read(Post("003"), "abcd");
  ASSERT_TRUE(padded.ok);
  EXPECT_EQ(padded.body, "abc");
}

TEST(GatewaySettings, MaxElementsFollowsTheInstanceSettingAndRefusesNonsense) {
  Vars vars = {{"SCRIPT_NAME", "/gw/a/prog"}};
  {
    CCgiEnvironment::CScopedSource source(vars);
    // With neither setting present the default applies.
    EXPECT_EQ(GetMaxElements(GetGatewayInstanceName()), kDefaultMaxRequestElements);
  }
  vars["ZTL_VRN_QX_MAX_ELEMENTS_gw_a"] = "50";
  vars["ZTL_VRN_QX_MAX_ELEMENTS"] = "70";
  {
    CCgiEnvironment::CScopedSource source(vars);
    EXPECT_EQ(GetMaxElements(GetGatewayInstanceName()), 50);
  }
  vars["ZTL_VRN_QX_MAX_ELEMENTS_gw_a"] = "";  // empty: the plain setting holds
  {
    CCgiEnvironment::CScopedSource source(vars);
    EXPECT_EQ(GetMaxElements(GetGatewayInstanceName()), 70);
  }
  // The instance setting is still empty here, so each bad value is read from the plain setting.
  for (const char* bad : {"0", "-5", "ten", "2147483648"}) {
    vars["ZTL_VRN_QX_MAX_ELEMENTS"] = bad;
    CCgiEnvironment::CScopedSource source(vars);
    try {
      GetMaxElements(GetGatewayInstanceName());
      ADD_FAILURE() << bad;
    } catch (const CQxSoapFault& f) {
      EXPECT_EQ(f.m_kind, 1) << bad;
      EXPECT_EQ(f.m_message, "Veron SOAP GW: ZTL_VRN_QX_MAX_ELEMENTS invalid") << bad;
    }
  }
}
