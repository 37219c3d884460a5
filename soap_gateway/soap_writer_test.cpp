/*
 * Checks the gateway's answer writers and XML helpers against exact expected text. Answer and
 * FaultBody rebuild the header block and the fault envelope byte for byte, and WriteFault runs
 * WriteSoapFault into a CStringOutput and returns what it collected. The response tests check the
 * envelope around the qx_root content. The fault tests check that malformed or error replies throw
 * before anything is written. The last tests pin down extraction, escaping and decoding edge
 * cases.
 */
#include "soap_gateway/soap_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "soap_gateway/xml_text.h"

namespace {

// The namespace that both the response and the fault are expected to carry.
const std::string kNs = std::string(VRN_SOAP_REQUEST_NAMESPACE_PREFIX) + "3.5.00";

std::string Answer(const std::string& body) {
  // Mirrors WriteAnswer: Content-Length is computed from the body bytes, so any body difference
  // also shows in the header.
  return "Content-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         body;
}

std::string FaultBody(const std::string& code, const std::string& faultstring, int number, const std::string& text) {
  return "<?xml version='1.0' encoding='UTF-8'?>\r\n"
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n"
         " <SOAP-ENV:Body>\r\n"
         "  <SOAP-ENV:Fault>\r\n"
         "   <faultcode>" + code + "</faultcode>\r\n"
         "   <faultstring>" + faultstring + "</faultstring>\r\n"
         "   <detail>\r\n"
         "    <vrn:fault xmlns:vrn=\"" + kNs + "\">\r\n"
         "     <errorno>" + std::to_string(number) + "</errorno>\r\n"
         "     <errorstring>" + text + "</errorstring>\r\n"
         "    </vrn:fault>\r\n"
         "   </detail>\r\n"
         "  </SOAP-ENV:Fault>\r\n"
         " </SOAP-ENV:Body>\r\n"
         "</SOAP-ENV:Envelope>\r\n";
}

std::string WriteFault(const CQxSoapFault& fault) {
  CStringOutput out;
  WriteSoapFault(fault, out);
  return out.Text();
}

}  // namespace

TEST(SoapWriter, ResponseCarriesTheTagAndTheReplyContent) {
  // Text outside qx_root is dropped. The type "Error" differs from "error" in case, so this is a
  // normal response, and the content's "&amp;" is copied without being decoded.
  std::string reply = "junk<qx_root><params>p</params><requesttype>Error</requesttype><x a=\"1\">&amp;</x></qx_root>tail";
  CStringOutput out;
  WriteSoapResponse("login", reply, out);
  std::string body =
      "<?xml version='1.0' encoding='UTF-8'?>\r\n"
      "<SOAP-ENV:Envelope\r\n"
      "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"\r\n"
      "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n"
      "<SOAP-ENV:Body>\r\n"
      "\t<login xmlns=\"" + kNs + "\">\r\n"
      "<params>p</params><requesttype>Error</requesttype><x a=\"1\">&amp;</x>\r\n"
      "\t</login>\r\n"
      "</SOAP-ENV:Body>\r\n"
      "</SOAP-ENV:Envelope>\r\n";
  EXPECT_EQ(out.Text(), Answer(body));

  CStringOutput open;
  // The requesttype search starts after the first bare "<params>", skipping "<params/>". With no
  // "</qx_root>" the content is empty, so only the appended CRLF separates the two tag lines.
  WriteSoapResponse("x", "<qx_root><params/><params><requesttype>t</requesttype>", open);
  EXPECT_NE(open.Text().find("\">\r\n\r\n\t</x>"), std::string::npos);  // no </qx_root>: empty content
}

TEST(SoapWriter, RepliesWithoutTheirElementsOrWithAnErrorAreServerFaults) {
  struct Case {
    const char* what;
    std::string reply;
    int32_t number;
    std::string text;
  };
  // Every case must throw. The last case shows a non-numeric errorno read as 0 and a missing
  // errorstring read as empty text.
  std::vector<Case> cases = {
      {"empty reply", "", -1, "Veron Quillex not available"},
      {"no params", "<qx_root><requesttype>x</requesttype></qx_root>", -1, "Veron Quillex not available"},
      {"requesttype before params", "<qx_root><requesttype>x</requesttype><params/><params></qx_root>", -1,
       "Veron Quillex not available"},
      {"error reply",
       "<qx_root><params></params><requesttype>error</requesttype><errorno>17</errorno>"
       "<errorstring>Bad &lt;sid&gt; &amp; more</errorstring></qx_root>",
       17, "Bad <sid> & more"},
      {"error number not a number",
       "<qx_root><params></params><requesttype>error</requesttype><errorno>abc</errorno></qx_root>", 0, ""},
  };
  for (const Case& c : cases) {
    CStringOutput out;
    try {
      WriteSoapResponse("x", c.reply, out);
      ADD_FAILURE() << c.what;
    } catch (const CQxSoapFault& f) {
      // Kind 1 is the server kind here, matching the SOAP-ENV:Server code that CQxSoapFault(1,
      // ...) gives below.
      EXPECT_EQ(f.m_kind, 1) << c.what;
      EXPECT_EQ(f.m_message, "Request Error") << c.what;
      EXPECT_EQ(f.m_errorNumber, c.number) << c.what;
      EXPECT_EQ(f.m_errorText, c.text) << c.what;
    }
    // Nothing may reach the output when the fault is thrown, so the caller can still write the
    // fault answer.
    EXPECT_EQ(out.Text(), "") << c.what;
  }
}

TEST(SoapWriter, FaultTextsCodesAndEscaping) {
  EXPECT_EQ(WriteFault(CQxSoapFault(1, "Request Error", -1, "Veron Quillex not available")),
            Answer(FaultBody("SOAP-ENV:Server", "Request Error: Veron Quillex not available", -1,
                             "Veron Quillex not available")));
  EXPECT_EQ(WriteFault(CQxSoapFault(0, "Veron SOAP GW:RequestMethod is not POST", 0, "")),
            Answer(FaultBody("SOAP-ENV:Client", "Veron SOAP GW:RequestMethod is not POST: ", 0, "")));
  // Kind 2 is neither named kind and still gives the client fault code.
  EXPECT_NE(WriteFault(CQxSoapFault(2, "m", 0, "")).find("<faultcode>SOAP-ENV:Client</faultcode>"), std::string::npos);
  // Markup characters become references, the control byte 0x01 becomes "?", and the lone byte
  // 0xFF, which is not valid UTF-8, becomes the three-byte replacement character. The same escaped
  // text goes into both faultstring and errorstring.
  EXPECT_EQ(WriteFault(CQxSoapFault(1, "a<b", 3, "x & \"y\" </errorstring>\x01\xff")),
            Answer(FaultBody("SOAP-ENV:Server", "a&lt;b: x &amp; &quot;y&quot; &lt;/errorstring&gt;?\xEF\xBF\xBD", 3,
                             "x &amp; &quot;y&quot; &lt;/errorstring&gt;?\xEF\xBF\xBD")));
}

TEST(SoapWriter, ExtractReplyElement) {
  EXPECT_EQ(ExtractReplyElement("<a>1</a><a>2</a>", "a"), "1");
  EXPECT_EQ(ExtractReplyElement("<a>1", "a"), "");
  // The closing tag comes first, so the text after the opening tag is returned up to the end.
  EXPECT_EQ(ExtractReplyElement("</a><a>rest", "a"), "rest");
  EXPECT_EQ(ExtractReplyElement("<ab>1</ab>", "a"), "");
}

TEST(XmlText, EscapeKeepsValidUtf8AndDecodeUndoesReferences) {
  EXPECT_EQ(XmlEscape("\xC3\xA4\xF0\x9F\x98\x80\t\n\r'"), "\xC3\xA4\xF0\x9F\x98\x80\t\n\r&apos;");
  // Every byte of a rejected sequence is replaced on its own, so these nine input bytes give nine
  // replacement characters.
  EXPECT_EQ(XmlEscape("\xC0\xAF\xED\xA0\x80\xEF\xBF\xBE\xC3"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // Unknown names and a reference with non-hex digits stay as written; a final "&" with no ";" is
  // copied as is.
  EXPECT_EQ(XmlDecodeText("&lt;&gt;&amp;&quot;&apos;&#65;&#xe4;&unknown;&#xZZ; &"), "<>&\"'A\xC3\xA4&unknown;&#xZZ; &");
}
