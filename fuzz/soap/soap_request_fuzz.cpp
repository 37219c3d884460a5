// Feeds arbitrary bytes to the envelope checks as a request body, and the
// same bytes to the answer writers as a server reply. Every outcome must
// be a result or a CQxSoapFault; nothing else may escape or crash. A body
// that passes must give the request text that its document tree gives
// (the gateway writes the text while it reads the body, without the tree).
#include <cstddef>
#include <cstdint>
#include <string>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include "soap_gateway/cgi_io.h"
#include "soap_gateway/soap_fault.h"
#include "soap_gateway/soap_request.h"
#include "soap_gateway/soap_writer.h"

namespace {

// The request text of input from a plain parse's document tree, through
// AddElementParameter for each child of the request element.
std::string TreeRequestText(const std::string& input, const std::string& tag) {
  xercesc::XercesDOMParser parser;
  xercesc::HandlerBase handler;
  parser.setErrorHandler(&handler);
  parser.setDoNamespaces(true);
  parser.setCreateEntityReferenceNodes(true);
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(input.data()), input.size(), "tree", false);
  parser.parse(source);
  xercesc::DOMElement* request = FindElement(FindElement(parser.getDocument()->getDocumentElement(), "Body"), "*");
  CParameterList list;
  list.Add("RequestType", tag);
  list.Add("doclang", "xml");
  for (xercesc::DOMNode* child = request->getFirstChild(); child != nullptr; child = child->getNextSibling())
    AddElementParameter(child, list);
  return list.GetText() + "&elemtemplate=empty.txt&doclang=xml&";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string tag = "x";
  std::string text;
  try {
    ParseSoapRequest(input, tag, text, 1024 * 1024);
    if (TreeRequestText(input, tag) != text) __builtin_trap();
  } catch (const CQxSoapFault& fault) {
    CStringOutput out;
    WriteSoapFault(fault, out);
  }
  CStringOutput out;
  try {
    WriteSoapResponse(tag, input, out);
  } catch (const CQxSoapFault& fault) {
    WriteSoapFault(fault, out);
  }
  return 0;
}
