/*
 * Tests the gateway's SOAP request parse, which turns a body into a tag (the request element's
 * name after "params_") and a request text of coded name=value pairs, or throws a CQxSoapFault
 * whose message names the check that failed. Parse catches that fault into a Parsed record, so
 * each table-driven case can compare either the text or the fault fields. TreeRequestText rebuilds
 * the expected text from a plain Xerces DOM parse, using the gateway's own lookup helpers and
 * CParameterList coder, and the text the gateway writes while reading is checked against it.
 * Further tests bound nesting, text length, attributes, namespaces and element counts, and
 * exercise the coder and DOM helpers directly.
 */
#include "soap_gateway/soap_request.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include "soap_gateway/soap_fault.h"

namespace {

// The namespace every well-formed request element carries: the gateway's prefix followed by a
// version string. Cases that use any other namespace expect a namespace fault.
const std::string kNs = std::string(VRN_SOAP_REQUEST_NAMESPACE_PREFIX) + "3.5.00";

// Wraps inner in a SOAP 1.1 Envelope and Body after an XML declaration naming UTF-8, so the
// declared encoding passes the gateway's look at the raw bytes.
std::string Envelope(const std::string& inner) {
  return "<?xml version='1.0' encoding='UTF-8'?>"
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV='http://schemas.xmlsoap.org/soap/envelope/'>"
         "<SOAP-ENV:Body>" +
         inner + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Builds a request element named name in kNs holding children verbatim; e.g. Request("params_x",
// "") gives <q:params_x xmlns:q='...'></q:params_x> inside the Body, which yields the tag "x".
std::string Request(const std::string& name, const std::string& children) {
  return Envelope("<q:" + name + " xmlns:q='" + kNs + "'>" + children + "</q:" + name + ">");
}

// ok turns true only when no fault was thrown. The fault starts with kind -1, so a check for kind
// 0 cannot pass on the untouched default.
struct Parsed {
  bool ok = false;
  std::string tag;
  std::string text;
  CQxSoapFault fault{-1, "", 0, ""};
};

// limit defaults to the gateway's default maximum text length; RequestTextIsBounded passes smaller
// ones. Only CQxSoapFault is caught, so any other exception fails the calling test outright.
Parsed Parse(const std::string& body, size_t limit = kDefaultMaxRequestTextBytes) {
  Parsed p;
  try {
    ParseSoapRequest(body, p.tag, p.text, limit);
    p.ok = true;
  } catch (const CQxSoapFault& f) {
    p.fault = f;
  }
  return p;
}

// The parameter of node as the request text defines it over the document
// tree, spelled out with the one-level coder: a leaf element's value is
// its first child's node value; an element with element children has the
// parameters of its children, coded again, as its value.
std::string TreeParameter(xercesc::DOMNode* node) {
  // Comments, text, CDATA and processing instructions standing beside elements add nothing, which
  // is why text beside child elements is dropped from the expected text.
  if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) return "";
  std::string value;
  // With element children, the value is the children's name=value& pairs run together and then
  // coded once more below, so each level codes the "%" and "&" of the level beneath it again.
  if (HasElementChildren(node, "")) {
    for (xercesc::DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling())
      value += TreeParameter(child);
  } else {
    // An empty path reads node itself. As the table cases show, this is its first child's value:
    // "<a><!--note-->text</a>" gives "note", and an empty element gives "".
    value = GetElementText(node, "", "");
  }
  // The local name drops any prefix, so <z:a>1</z:a> gives "a=1&". Names go in as written; only
  // the value is coded.
  return TranscodeToString(node->getLocalName()) + "=" + CParameterList::EncodeValue(value) + "&";
}

// The request text of body built from the whole document tree of a plain
// parse.
std::string TreeRequestText(const std::string& body) {
  xercesc::XercesDOMParser parser;
  xercesc::HandlerBase handler;  // throws on every report
  parser.setErrorHandler(&handler);
  // Without namespace processing the parser leaves local names null, and getLocalName below would
  // give nothing to transcode.
  parser.setDoNamespaces(true);
  parser.setCreateEntityReferenceNodes(true);
  // false: the source does not adopt the buffer, so body must outlive the parse. It does, since it
  // is the caller's string held by reference.
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(body.data()), body.size(), "tree", false);
  parser.parse(source);
  // Envelope, then its Body, then the first element under Body through the "*" path. No null
  // checks are made: only bodies the gateway has already accepted are passed in.
  xercesc::DOMElement* request = FindElement(FindElement(parser.getDocument()->getDocumentElement(), "Body"), "*");
  // substr(7) cuts the seven characters of "params_": "params_login" becomes "login". The fixed
  // "doclang=xml&" header follows.
  std::string text = "RequestType=" + CParameterList::EncodeValue(TranscodeToString(request->getLocalName()).substr(7)) +
                     "&doclang=xml&";
  for (xercesc::DOMNode* child = request->getFirstChild(); child != nullptr; child = child->getNextSibling())
    text += TreeParameter(child);
  // The "&" opening the tail comes on top of the last pair's own "&", which is why every expected
  // text shows "&&" before elemtemplate.
  return text + "&elemtemplate=empty.txt&doclang=xml&";
}

}  // namespace

TEST(ParseSoapRequest, WorkedExampleGivesTagAndRequestText) {
  // "ann smith" codes its space as "+". o has element children, so its value "a=1&b=x%3Dy&" is
  // coded again: "=" becomes %3D, "&" becomes %26, and the "%" of the inner %3D becomes %25,
  // giving "a%3D1%26b%3Dx%253Dy%26".
  Parsed p = Parse(Request("params_login", "<user>ann smith</user><o><a>1</a><b>x=y</b></o>"));
  ASSERT_TRUE(p.ok) << p.fault.m_message << p.fault.m_errorText;
  EXPECT_EQ(p.tag, "login");
  EXPECT_EQ(p.text, "RequestType=login&doclang=xml&user=ann+smith&o=a%3D1%26b%3Dx%253Dy%26&&elemtemplate=empty.txt&doclang=xml&");
}

TEST(ParseSoapRequest, RequestTextCases) {
  struct Case {
    const char* what;
    std::string name;
    std::string children;
    std::string text;
  };
  const std::string tail = "&elemtemplate=empty.txt&doclang=xml&";
  // Notable rows: "." is coded %2E while "-" and "_" stay; &lt;&amp;&#65; become "<&A" before
  // coding; only the text node survives when CDATA follows it; a 3 MiB run must come out whole,
  // although the scanner delivers it in pieces.
  std::vector<Case> cases = {
      {"no children", "params_x", "", "RequestType=x&doclang=xml&" + tail},
      {"blank and empty leaves", "params_x", "<a> </a><b/>", "RequestType=x&doclang=xml&a=+&b=&" + tail},
      {"first child only: a comment", "params_x", "<a><!--note-->text</a>", "RequestType=x&doclang=xml&a=note&" + tail},
      {"CDATA content", "params_x", "<a><![CDATA[<b>&]]></a>", "RequestType=x&doclang=xml&a=%3Cb>%26&" + tail},
      {"attributes dropped", "params_x", "<a k='v'>1</a>", "RequestType=x&doclang=xml&a=1&" + tail},
      {"prefixes dropped", "params_x", "<z:a xmlns:z='urn:z'>1</z:a>", "RequestType=x&doclang=xml&a=1&" + tail},
      {"text beside child elements dropped", "params_x", "<o>lead<a>1</a>trail</o>", "RequestType=x&doclang=xml&o=a%3D1%26&" + tail},
      {"same name twice, in order", "params_x", "<a>1</a><a>2</a>", "RequestType=x&doclang=xml&a=1&a=2&" + tail},
      {"coded characters", "params_x", "<h>qx1.example-a_b</h>", "RequestType=x&doclang=xml&h=qx1%2Eexample-a_b&" + tail},
      {"non-ASCII text as UTF-8 bytes", "params_x", "<a>\xC3\xA4</a>", "RequestType=x&doclang=xml&a=%C3%A4&" + tail},
      {"predefined entities", "params_x", "<a>&lt;&amp;&#65;</a>", "RequestType=x&doclang=xml&a=%3C%26A&" + tail},
      {"text then CDATA: the text", "params_x", "<a>t<![CDATA[c]]></a>", "RequestType=x&doclang=xml&a=t&" + tail},
      {"two CDATA sections: the first", "params_x", "<a><![CDATA[c]]><![CDATA[d]]></a>", "RequestType=x&doclang=xml&a=c&" + tail},
      {"a long run of text is one value", "params_x", "<a>" + std::string(3 << 20, 'v') + "</a>",
       "RequestType=x&doclang=xml&a=" + std::string(3 << 20, 'v') + "&" + tail},
  };
  // ASSERT ends the loop at the first case that fails to parse, so later rows go unreported until
  // that one passes.
  for (const Case& c : cases) {
    Parsed p = Parse(Request(c.name, c.children));
    ASSERT_TRUE(p.ok) << c.what << ": " << p.fault.m_message << " " << p.fault.m_errorText;
    EXPECT_EQ(p.text, c.text) << c.what;
  }
}

TEST(ParseSoapRequest, EnvelopeAndRequestFaults) {
  const std::string env = "http://schemas.xmlsoap.org/soap/envelope/";
  struct Case {
    const char* what;
    std::string body;
    std::string message;
  };
  // Each fault is kind 0 with a message naming the first failed check and no error number or text.
  // The Body lookup takes the first Body in document order, so one inside Header is judged by its
  // namespace. The "Params_x" row shows the prefix check is case-sensitive. Tags starting with a
  // digit or a dash fail the element-name check.
  std::vector<Case> cases = {
      {"SOAP 1.2 envelope",
       "<e:Envelope xmlns:e='http://www.w3.org/2003/05/soap-envelope'><e:Body><q:params_x xmlns:q='" + kNs +
           "'/></e:Body></e:Envelope>",
       "SOAP GW: Envelop namespace invalid"},
      {"envelope without namespace", "<Envelope><Body><params_x/></Body></Envelope>",
       "SOAP GW: Envelop namespace invalid"},
      {"root not Envelope", "<e:Letter xmlns:e='" + env + "'><e:Body/></e:Letter>", "SOAP GW: Envelop tag not found"},
      {"no Body", "<e:Envelope xmlns:e='" + env + "'><e:Header/></e:Envelope>", "SOAP GW: Body tag not found"},
      {"Body in another namespace", "<e:Envelope xmlns:e='" + env + "'><b:Body xmlns:b='urn:b'/></e:Envelope>",
       "SOAP GW: Body namespace invalid"},
      {"a Body first inside the header",
       "<e:Envelope xmlns:e='" + env + "'><e:Header><h:Body xmlns:h='urn:h'/></e:Header><e:Body><q:params_x xmlns:q='" +
           kNs + "'/></e:Body></e:Envelope>",
       "SOAP GW: Body namespace invalid"},
      {"no request element", Envelope(" text only "), "SOAP GW: Request Tag not found"},
      {"request element in a wrong namespace", Envelope("<q:params_x xmlns:q='urn:other/'/>"),
       "SOAP GW: Request namespace invalid"},
      {"request element without namespace", Envelope("<params_x/>"), "SOAP GW: Request namespace invalid"},
      {"name without params_", Envelope("<q:login xmlns:q='" + kNs + "'/>"),
       "SOAP GW: Request TAG should start with params_"},
      {"params_ in other case", Envelope("<q:Params_x xmlns:q='" + kNs + "'/>"),
       "SOAP GW: Request TAG should start with params_"},
      {"empty tag", Envelope("<q:params_ xmlns:q='" + kNs + "'/>"), "SOAP GW: Request TAG is not a valid element name"},
      {"tag starting with a digit", Envelope("<q:params_1x xmlns:q='" + kNs + "'/>"),
       "SOAP GW: Request TAG is not a valid element name"},
      {"tag starting with a dash", Envelope("<q:params_-x xmlns:q='" + kNs + "'/>"),
       "SOAP GW: Request TAG is not a valid element name"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.body);
    ASSERT_FALSE(p.ok) << c.what;
    EXPECT_EQ(p.fault.m_kind, 0) << c.what;
    EXPECT_EQ(p.fault.m_message, c.message) << c.what;
    EXPECT_EQ(p.fault.m_errorNumber, 0) << c.what;
    EXPECT_EQ(p.fault.m_errorText, "") << c.what;
  }
}

// A request parameter under a name the gateway gives the server itself
// would stand beside the gateway's own; such a first-level child is
// refused, naming it, once the envelope checks passed.
TEST(ParseSoapRequest, ParametersUnderTheGatewaysOwnNamesAreRefused) {
  // Reserved first-level names are matched without regard to case and by local name, so a prefix
  // does not hide them. Only the first reserved child is named in the error text. Envelope checks
  // run first, so a wrong namespace is reported instead. A nested element of the same name, and
  // longer names, pass.
  const std::string reserved = "SOAP GW: Request parameter name is reserved";
  struct Case {
    const char* what;
    std::string body;
    std::string message;  // empty: parsed
    std::string text;     // the fault's error text
  };
  std::vector<Case> cases = {
      {"elemtemplate", Request("params_x", "<user>ann</user><elemtemplate>../../etc/passwd</elemtemplate>"), reserved,
       "elemtemplate"},
      {"RequestType", Request("params_x", "<RequestType>admin</RequestType>"), reserved, "RequestType"},
      {"doclang", Request("params_x", "<doclang>html</doclang>"), reserved, "doclang"},
      {"in another letter case", Request("params_x", "<ELEMTEMPLATE/>"), reserved, "ELEMTEMPLATE"},
      {"with a prefix of its own", Request("params_x", "<z:requesttype xmlns:z='urn:z'>1</z:requesttype>"), reserved,
       "requesttype"},
      {"the first of several", Request("params_x", "<doclang/><elemtemplate/>"), reserved, "doclang"},
      {"after the envelope checks", Envelope("<q:params_x xmlns:q='urn:other/'><doclang/></q:params_x>"),
       "SOAP GW: Request namespace invalid", ""},
      {"deeper down, a nested value's own name", Request("params_x", "<o><elemtemplate>x</elemtemplate></o>"), "", ""},
      {"longer names", Request("params_x", "<elemtemplates/><doclang2/><RequestTypes/>"), "", ""},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.body);
    // An empty expected message marks a row that must parse; its text is not compared.
    if (c.message.empty()) {
      EXPECT_TRUE(p.ok) << c.what << ": " << p.fault.m_message;
      continue;
    }
    ASSERT_FALSE(p.ok) << c.what;
    EXPECT_EQ(p.fault.m_kind, 0) << c.what;
    EXPECT_EQ(p.fault.m_message, c.message) << c.what;
    EXPECT_EQ(p.fault.m_errorText, c.text) << c.what;
  }
}

// The look at the raw bytes before the parse reads them as their first
// bytes tell; a declaration that would switch the parser to another
// encoding is refused with the encoding's name, before the parser starts.
TEST(ParseSoapRequest, DeclaredEncodingsTheLookCannotReadAreRefused) {
  // "<q:params_x xmlns:q='...'><user>ann</user></q:params_x>" in the
  // envelope, declared and written in each encoding.
  const std::string inner = "<q:params_x xmlns:q='" + kNs + "'><user>ann</user></q:params_x>";
  // Writes the same envelope with encoding named in the declaration; the bytes stay single-byte
  // ASCII unless converted afterwards.
  auto document = [&](const std::string& encoding) {
    return "<?xml version='1.0' encoding='" + encoding + "'?><e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/'>"
           "<e:Body>" + inner + "</e:Body></e:Envelope>";
  };
  // Puts the byte-order mark FF FE first, then each byte followed by a zero byte. This is UTF-16
  // little-endian only because the input is all ASCII.
  auto utf16le = [](const std::string& text) {
    std::string out = "\xFF\xFE";
    for (char c : text) {
      out += c;
      out += '\0';
    }
    return out;
  };
  const std::string text = "RequestType=x&doclang=xml&user=ann&&elemtemplate=empty.txt&doclang=xml&";
  // Accepted: a UTF-8 declaration, us-ascii in ASCII bytes, and UTF-16 written really as UTF-16
  // with its mark. All three give the same request text.
  for (const std::string& body : {document("UTF-8"), document("us-ascii"), utf16le(document("UTF-16"))}) {
    Parsed p = Parse(body);
    ASSERT_TRUE(p.ok) << p.fault.m_message << " " << p.fault.m_errorText;
    EXPECT_EQ(p.text, text);
  }
  // An ASCII declaration, then the rest in EBCDIC: refused by name, not
  // read with the look's byte-wide rules.
  std::string ebcdic = document("IBM037");
  // Only bytes after the declaration's "?>" are changed, so the declaration still reads as ASCII
  // and names IBM037.
  const size_t declarationEnd = ebcdic.find("?>") + 2;
  for (size_t i = declarationEnd; i < ebcdic.size(); ++i) {
    const char c = ebcdic[i];
    // A few letters are enough to see that the body no longer reads as
    // ASCII (the parse never comes so far).
    if (c >= 'a' && c <= 'i') ebcdic[i] = static_cast<char>(0x81 + (c - 'a'));
  }
  // Refused: IBM037, ISO-8859-1 even though its bytes are ASCII, and UTF-16 declared but written
  // in single bytes. The error text is the declared name exactly as written.
  for (const auto& [body, name] : std::vector<std::pair<std::string, std::string>>{
           {ebcdic, "IBM037"}, {document("ISO-8859-1"), "ISO-8859-1"}, {document("UTF-16"), "UTF-16"}}) {
    Parsed p = Parse(body);
    ASSERT_FALSE(p.ok) << name;
    EXPECT_EQ(p.fault.m_kind, 0) << name;
    EXPECT_EQ(p.fault.m_message, "SOAP GW: Request encoding not supported") << name;
    EXPECT_EQ(p.fault.m_errorText, name);
  }
}

TEST(ParseSoapRequest, ParserReportsBecomeParseFaults) {
  struct Case {
    const char* what;
    std::string body;
    std::string text;
  };
  const std::string doctype = "<?xml version='1.0'?>\n<!DOCTYPE e:Envelope [\n<!ENTITY a 'aaaaaaaaaa'>\n]>\n";
  std::vector<Case> cases = {
      {"empty body", "", "Fatal Error at file \"SoapMessage\", line 1, column 1\n   Message: invalid document structure\n"},
      {"not closed", "<a>",
       "Fatal Error at file \"SoapMessage\", line 1, column 4\n   Message: input ended before all started tags were "
       "ended; last tag started is 'a'\n"},
      {"document type declaration", doctype + Envelope(""),
       "Fatal Error at file \"SoapMessage\", line 2, column 10\n   Message: a document type declaration (<!DOCTYPE "
       "...>) is not accepted (invalid document structure)\n"},
      {"external entity",
       "<!DOCTYPE r [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><r>&x;</r>",
       "Fatal Error at file \"SoapMessage\", line 1, column 10\n   Message: a document type declaration (<!DOCTYPE "
       "...>) is not accepted (invalid document structure)\n"},
      {"undeclared entity", Request("params_x", "<a>&x;</a>"),
       "Fatal Error at file \"SoapMessage\", line 1, column 201\n   Message: entity 'x' not found\n"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.body);
    ASSERT_FALSE(p.ok) << c.what;
    EXPECT_EQ(p.fault.m_kind, 0) << c.what;
    EXPECT_EQ(p.fault.m_message, "SOAP GW:An error occurred during parsing") << c.what;
    EXPECT_EQ(p.fault.m_errorText, c.text) << c.what;
  }
}

TEST(ParseSoapRequest, NestingIsBoundedAndDeepDocumentsAreRefusedQuickly) {
  // nested(n) puts n nested <a> elements around "v"; e.g. nested(2) is "<a><a>v</a></a>".
  auto nested = [](int levels) {
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
      open += "<a>";
      close += "</a>";
    }
    return open + "v" + close;
  };
  // Exactly kMaxRequestNesting levels below the request element parse. The text starts "a=a%"
  // because each level's value is the coded pair list of the level below it.
  Parsed deepest = Parse(Request("params_x", nested(kMaxRequestNesting)));
  ASSERT_TRUE(deepest.ok) << deepest.fault.m_message;
  EXPECT_EQ(deepest.text.substr(0, 30), "RequestType=x&doclang=xml&a=a%");

  // Also outside the body, and however many empty elements came first.
  std::string empties;
  for (int i = 0; i < 200; ++i) empties += "<e/>";
  // Nesting inside Header, where no request text is read, is still refused. The 200 closed empty
  // elements before it must not add to the depth count.
  Parsed header = Parse("<s:Envelope xmlns:s='http://schemas.xmlsoap.org/soap/envelope/'><s:Header>" + empties +
                        nested(kMaxRequestNesting + 16) + "</s:Header><s:Body><q:params_x xmlns:q='" + kNs +
                        "'/></s:Body></s:Envelope>");
  ASSERT_FALSE(header.ok);
  EXPECT_EQ(header.fault.m_message, "SOAP GW: Request nested too deeply");

  // One level past the bound and 10000 levels both end in the same nesting fault.
  for (int levels : {kMaxRequestNesting + 1, 10000}) {
    Parsed p = Parse(Request("params_x", nested(levels)));
    ASSERT_FALSE(p.ok) << levels;
    EXPECT_EQ(p.fault.m_kind, 0);
    EXPECT_EQ(p.fault.m_message, "SOAP GW: Request nested too deeply") << levels;
  }
}

TEST(ParseSoapRequest, RequestTextIsBounded) {
  // Each level codes the "%" of the level below again, so the text grows
  // with depth and value size together.
  std::string value(1000, '=');
  // Three o levels above a leaf of 1000 "=": the leaf codes each as "%3D", and each o level codes
  // the "%" again, so every "=" ends as "%2525253D", nine characters.
  std::string body = "<o><o><o><a>" + value + "</a></o></o></o>";
  Parsed fits = Parse(Request("params_x", body));
  ASSERT_TRUE(fits.ok);
  Parsed refused = Parse(Request("params_x", body), fits.text.size() - 1);
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.fault.m_kind, 0);
  EXPECT_EQ(refused.fault.m_message, "SOAP GW: Request text too long");
  EXPECT_TRUE(Parse(Request("params_x", body), fits.text.size()).ok);
}

TEST(ParameterList, EncodesEveryByteByItsClass) {
  const std::string special = "!#$%&'()*+./:<=?\\^{|}~\"";
  // Space becomes "+". Control bytes below 0x20, bytes from 0x80 up and the special set become "%"
  // and two upper-case hex digits. Everything else, 0x7F included, stays itself.
  for (int b = 0; b < 256; ++b) {
    unsigned char c = static_cast<unsigned char>(b);
    std::string got = CParameterList::EncodeChar(c);
    char hex[4];
    // "%%%02X" prints a literal "%" and two hex digits, e.g. 46 gives "%2E"; four bytes hold these
    // and the terminator.
    std::snprintf(hex, sizeof hex, "%%%02X", b);
    if (c == ' ') {
      EXPECT_EQ(got, "+");
    } else if (c < 0x20 || c >= 0x80 || special.find(static_cast<char>(c)) != std::string::npos) {
      EXPECT_EQ(got, hex) << b;
    } else {
      EXPECT_EQ(got, std::string(1, static_cast<char>(c))) << b;
    }
  }
  EXPECT_EQ(CParameterList::EncodeValue("\xE4\x7F.-,;>@[]_`"), "%E4\x7F%2E-,;>@[]_`");
  // Add appends name=coded value& in call order, an empty value still gives "b=&", and Clear
  // leaves an empty text.
  CParameterList list;
  list.Add("a", "x y");
  list.Add("b", "");
  EXPECT_EQ(list.GetText(), "a=x+y&b=&");
  list.Clear();
  EXPECT_EQ(list.GetText(), "");
}

TEST(DomHelpers, PathLookupsTextsNumbersAndHexBytes) {
  // Starts the library so that the DOM document below can be built even when this test runs alone.
  xercesc::XMLPlatformUtils::Initialize();
  std::string tag, text;
  // Parse once through the gateway to be sure the library is ready, then
  // build a small document by hand.
  ParseSoapRequest(Request("params_x", ""), tag, text);
  xercesc::DOMImplementation* impl = xercesc::DOMImplementationRegistry::getDOMImplementation(u"Core");
  ASSERT_NE(impl, nullptr);
  xercesc::DOMDocument* doc = impl->createDocument(nullptr, u"root", nullptr);
  xercesc::DOMElement* root = doc->getDocumentElement();
  auto add = [&](xercesc::DOMElement* parent, const char16_t* name, const char16_t* value) {
    xercesc::DOMElement* e = doc->createElementNS(nullptr, name);
    if (value) e->appendChild(doc->createTextNode(value));
    parent->appendChild(e);
    return e;
  };
  xercesc::DOMElement* outer = add(root, u"outer", nullptr);
  add(outer, u"num", u"42x");
  add(outer, u"hex", u"41424");
  add(outer, u"empty", nullptr);
  // The path is slash-separated from root. A missing element, or one with no child, gives the
  // default "d".
  EXPECT_EQ(GetElementText(root, "outer/num", "d"), "42x");
  EXPECT_EQ(GetElementText(root, "outer/missing", "d"), "d");
  EXPECT_EQ(GetElementText(root, "outer/empty", "d"), "d");
  // "num" is found without "outer/" in front, so the lookup reaches below direct children. The
  // leading digits of "42x" give 42, and an element with no text gives the default 7.
  EXPECT_EQ(GetElementLong(root, "num", 7), 42);
  EXPECT_EQ(GetElementLong(root, "empty", 7), 7);
  // Five hex digits: the pairs 41 and 42 give "AB", and the odd last digit is dropped.
  EXPECT_EQ(GetElementHexBytes(root, "hex"), "AB");
  // outer has element children and num only text. A missing path gives false rather than a
  // failure.
  EXPECT_TRUE(HasElementChildren(root, "outer"));
  EXPECT_FALSE(HasElementChildren(root, "num"));
  EXPECT_FALSE(HasElementChildren(root, "missing"));
  // An empty path finds no element.
  EXPECT_EQ(FindElementsByPath(root, ""), nullptr);
  EXPECT_EQ(FindElement(root, "outer/nothing"), nullptr);
  // The document came from createDocument, so release frees it together with every node built into
  // it.
  doc->release();
}

TEST(ParseSoapRequest, AttributeAndElementBoundsEndTheParse) {
  // Repeats a printf form with indices 0 to n-1; e.g. attributes(2, " a%zu=''") gives " a0=''
  // a1=''".
  auto attributes = [](size_t n, const char* form) {
    std::string out;
    char piece[32];
    for (size_t i = 0; i < n; ++i) {
      std::snprintf(piece, sizeof piece, form, i);
      out += piece;
    }
    return out;
  };
  auto elements = [](size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += "<e" + std::to_string(i) + "/>";
    return out;
  };
  // n elements of 200 attributes each, attribute k of element e from piece(e, k).
  auto elements_with = [](size_t n, std::string (*piece)(size_t, size_t)) {
    std::string out;
    for (size_t e = 0; e < n; ++e) {
      out += "<e";
      for (size_t k = 0; k < 200; ++k) out += piece(e, k);
      out += "/>";
    }
    return out;
  };
  const std::string tooMany = "SOAP GW: Element has too many attributes";
  // The request element carries xmlns:q besides its own attributes.
  const size_t bound = kMaxAttributesPerElement;
  struct Case {
    const char* what;
    std::string body;
    size_t maxElements;
    std::string fault;  // empty: parsed
  };
  // Every attribute counts toward the bound, namespace declarations included, so the request
  // element with bound attributes plus its xmlns:q is one over. "=" in values and text is not
  // counted. With maxElements 100, Envelope, Body and the request element take three, so 97
  // children reach exactly 100 and 98 go over.
  std::vector<Case> cases = {
      {"attributes at the bound", Request("params_x", "<a" + attributes(bound, " a%zu=''") + "/>"), 100, ""},
      {"one attribute more", Request("params_x", "<a" + attributes(bound + 1, " a%zu=''") + "/>"), 100, tooMany},
      {"namespace declarations count",
       Request("params_x", "<a" + attributes(bound + 1, " xmlns:p%zu='urn:x'") + "/>"), 100, tooMany},
      {"the request element's own declaration counts",
       Envelope("<q:params_x xmlns:q='" + kNs + "'" + attributes(bound, " a%zu=''") + "/>"), 100, tooMany},
      {"'=' in values and text is no attribute",
       Request("params_x", "<a v='" + std::string(1000, '=') + "'>" + std::string(1000, '=') + "</a>"), 100, ""},
      // Distinct namespace prefixes and names stay with the parser to the
      // end of the document, however they are spread over its elements.
      {"distinct prefixes past the bound",
       Request("params_x", elements_with(kMaxNamespaceNames / 200 + 1, [](size_t e, size_t k) {
                 // Each declaration gets a prefix never used before; e*200+k runs through every
                 // number below the element count times 200.
                 return " xmlns:p" + std::to_string(e * 200 + k) + "='urn:x'";
               })),
       100, "SOAP GW: Request declares too many namespaces"},
      {"distinct names past the bound",
       Request("params_x", elements_with(kMaxNamespaceNames / 200 + 1, [](size_t e, size_t k) {
                 // Only 200 prefixes, reused in each element, but each bound to a new URI, so the
                 // distinct names still pass the bound.
                 return " xmlns:p" + std::to_string(k) + "='urn:" + std::to_string(e * 200 + k) + "'";
               })),
       100, "SOAP GW: Request declares too many namespaces"},
      {"the same declarations in every element",
       Request("params_x", elements_with(90, [](size_t, size_t k) {
                 // 90 elements repeat one set of 200 prefix-URI pairs. Nothing new appears after
                 // the first element, so this parses.
                 return " xmlns:p" + std::to_string(k) + "='urn:" + std::to_string(k) + "'";
               })),
       100, ""},
      // Envelope, Body and request element, then the children.
      {"elements at the bound", Request("params_x", elements(97)), 100, ""},
      {"one element more", Request("params_x", elements(98)), 100, "SOAP GW: Request has too many elements"},
  };
  // Calls ParseSoapRequest directly because Parse cannot pass maxElements.
  for (const Case& c : cases) {
    Parsed p;
    try {
      ParseSoapRequest(c.body, p.tag, p.text, kDefaultMaxRequestTextBytes, c.maxElements);
      p.ok = true;
    } catch (const CQxSoapFault& f) {
      p.fault = f;
    }
    if (c.fault.empty()) {
      EXPECT_TRUE(p.ok) << c.what << ": " << p.fault.m_message;
    } else {
      ASSERT_FALSE(p.ok) << c.what;
      EXPECT_EQ(p.fault.m_kind, 0) << c.what;
      EXPECT_EQ(p.fault.m_message, c.fault) << c.what;
      EXPECT_EQ(p.fault.m_errorText, "") << c.what;
    }
  }
  // The bound also holds in a body the quick look cannot read: there the
  // parser's own report of the element is checked.
  std::string utf16 = "\xFE\xFF";
  // The declaration is changed to name UTF-16, and each byte is written after a zero byte behind
  // the mark FE FF: big-endian UTF-16 that passes the encoding check, so the count rests on the
  // parser's own report of the element.
  std::string text = Request("params_x", "<a" + attributes(bound + 1, " a%zu=''") + "/>");
  text.replace(text.find("UTF-8"), 5, "UTF-16");
  for (char ch : text) {
    utf16 += '\0';
    utf16 += ch;
  }
  Parsed wide = Parse(utf16);
  ASSERT_FALSE(wide.ok);
  EXPECT_EQ(wide.fault.m_message, tooMany);
}

TEST(ParseSoapRequest, NestedValuesComeOutCodedOncePerLevel) {
  // What coding each level's list again as its parent's value gives,
  // spelled out with the one-level coder.
  const std::string value = "a b%+=&.-\xC3\xA4~";
  auto param = [](const std::string& name, const std::string& v) {
    return name + "=" + CParameterList::EncodeValue(v) + "&";
  };
  // Built inside out: level3 is the leaf pair, level2 the pairs under "n.m" plus the empty "e",
  // and level1 the request's children, each list coded as its parent's value by param.
  std::string level3 = param("a", value);
  std::string level2 = param("n.m", level3) + param("e", "");
  std::string level1 = param("o", level2) + param("b", " ");
  Parsed p = Parse(Request("params_x", "<o><n.m><a>a b%+=&amp;.-\xC3\xA4~</a></n.m><e/></o><b> </b>"));
  ASSERT_TRUE(p.ok) << p.fault.m_message;
  EXPECT_EQ(p.text, "RequestType=x&doclang=xml&" + level1 + "&elemtemplate=empty.txt&doclang=xml&");
}

// The request text is written while the body is read; it has to be the
// text the document tree gives, whatever stands around and between the
// values (the scanner hands over long runs of text in pieces of 64 Ki
// code units, so the long cases cross many piece boundaries).
TEST(ParseSoapRequest, TextWrittenWhileReadingIsTheTextOfTheDocumentTree) {
  std::string pairs;  // U+1F600 600,000 times: the first piece ends inside a pair after "v"
  for (int i = 0; i < 600000; ++i) pairs += "\xF0\x9F\x98\x80";
  // Many times longer than a 64 Ki piece; it is used as text, inside a comment and inside CDATA.
  const std::string run(1500000, 'v');
  // The rows mix text beside elements, comments, CDATA, processing instructions, entities and
  // character references, whitespace, a non-ASCII element name and long runs. Each must give
  // exactly the text TreeRequestText gives.
  const std::vector<std::string> contents = {
      "<a>x<b>1</b>y</a><c>2</c>",
      "<a><!--c-->t<b/></a>",
      "<a><![CDATA[c]]>text<b>2</b></a>",
      "<a>1<!--c-->2</a><b><?pi data?>x</b><c><?pi?></c>",
      "<a><![CDATA[]]>x</a><b><![CDATA[x]]>y</b>",
      "<a>&amp;&lt;x&#x1F600;y&#65;</a>",
      "<a> <b/> </a><c>\n  <d>1</d>\n</c>",
      "<a/><b></b><c> </c>",
      "lead<a>1</a><!--x-->mid<?p d?><b>2</b>tail",
      "<o><n><a>a b%</a><e/></n>t<m>&#xE4;</m></o><z:q xmlns:z='urn:z' k='v'>1</z:q>",
      "<\xC3\xA4>\xC3\xA4</\xC3\xA4>",
      "<a>v" + pairs + "</a><b>vv" + pairs + "</b>",
      "<a>" + run + "<b>short</b>" + run + "</a><c>" + run + "</c>",
      "<a><!--" + run + "--></a><b><![CDATA[" + run + "]]></b>",
  };
  for (const std::string& content : contents) {
    const std::string body = Request("params_x", content);
    Parsed p = Parse(body);
    ASSERT_TRUE(p.ok) << content.substr(0, 80) << ": " << p.fault.m_message << " " << p.fault.m_errorText;
    std::string tree = TreeRequestText(body);
    // A plain comparison rather than EXPECT_EQ, so a failure prints only the first 300 characters
    // of each text instead of megabytes.
    EXPECT_TRUE(p.text == tree) << content.substr(0, 80) << "\n" << p.text.substr(0, 300) << "\n" << tree.substr(0, 300);
  }
  // A request element with nothing inside, in the empty-element form.
  const std::string empty = Envelope("<q:params_x xmlns:q='" + kNs + "'/>");
  Parsed p = Parse(empty);
  ASSERT_TRUE(p.ok) << p.fault.m_message;
  // The empty-element form must give the same text as the tree: only the fixed header and the
  // tail.
  EXPECT_EQ(p.text, TreeRequestText(empty));
}
