#include "soap_gateway/soap_request.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLException.hpp>

#include "platform/toolkit/tokenizer.h"
#include "soap_gateway/soap_fault.h"
#include "soap_gateway/xml_text.h"

#ifndef VRN_SOAP_REQUEST_NAMESPACE_PREFIX
#define VRN_SOAP_REQUEST_NAMESPACE_PREFIX "http://quillex.veron.example/soap/"
#endif

using namespace xercesc;

const char* const kSoapEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
const char* const kSoapEncodingNamespace = "http://schemas.xmlsoap.org/soap/encoding/";

const std::string& RequestNamespacePrefix() {
  static const std::string prefix = VRN_SOAP_REQUEST_NAMESPACE_PREFIX;
  return prefix;
}

const std::string& ResponseNamespace() {
  static const std::string ns = RequestNamespacePrefix() + "3.5.00";
  return ns;
}

namespace {

const char* const kBufferId = "SoapMessage";
const char* const kRequestPrefix = "params_";
const char* const kTail = "&elemtemplate=empty.txt&doclang=xml&";

using XString = std::basic_string<XMLCh>;

// ASCII text (the gateway's own names) as parser text.
XString Widen(const std::string& text) {
  XString out;
  out.reserve(text.size());
  for (char c : text) out += static_cast<XMLCh>(static_cast<unsigned char>(c));
  return out;
}

CQxSoapFault ClientFault(const char* message, std::string text = "") {
  return CQxSoapFault(CQxSoapFault::kClient, message, 0, std::move(text));
}

void InitializeXml() {
  // The library stays initialised until the process ends.
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] {
    try {
      XMLPlatformUtils::Initialize();
    } catch (const XMLException& e) {
      failure = TranscodeToString(e.getMessage());
      if (failure.empty()) failure = "XMLPlatformUtils::Initialize failed";
    }
  });
  if (!failure.empty()) throw ClientFault("SOAP GW:Xerces-c Initialization", failure);
}

// Elements deeper than this in the whole document end the parse: the
// envelope and body levels above the request element's own bound.
constexpr int kMaxDocumentNesting = kMaxRequestNesting + 8;

// A DOM parser that refuses any document type declaration (SOAP forbids
// one, and without it no entity can be declared, expanded or fetched) and
// stops at the first element nested too deeply, before the parser's own
// per-element work on a deep stack adds up.
class CSoapDomParser : public XercesDOMParser {
 public:
  CSoapDomParser() { getScanner()->setDisallowDTD(true); }

  void startElement(const XMLElementDecl& elemDecl, const unsigned int urlId, const XMLCh* const elemPrefix,
                    const RefVectorOf<XMLAttr>& attrList, const XMLSize_t attrCount, const bool isEmpty,
                    const bool isRoot) override {
    int depth = 1;
    for (DOMNode* n = getCurrentNode(); n != nullptr && n->getNodeType() != DOMNode::DOCUMENT_NODE;
         n = n->getParentNode()) {
      if (++depth > kMaxDocumentNesting)
        throw CQxSoapFault(CQxSoapFault::kClient, "SOAP GW: Request nested too deeply", 0, "");
    }
    XercesDOMParser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
  }
};

size_t EncodedLength(const std::string& value) {
  size_t n = 0;
  for (unsigned char c : value) n += CParameterList::EncodeChar(c).size();
  return n;
}

}  // namespace

std::string TranscodeToString(const XMLCh* text) {
  std::string out;
  if (text == nullptr) return out;
  for (size_t i = 0; text[i] != 0; ++i) {
    char32_t c = static_cast<uint16_t>(text[i]);
    if (c >= 0xD800 && c <= 0xDBFF) {
      char32_t low = static_cast<uint16_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Parameter list

std::string CParameterList::EncodeChar(unsigned char c) {
  static const char* const kSpecial = "!#$%&'()*+./:<=?\\^{|}~\"";
  if (c == ' ') return "+";
  bool escape = c < 0x20 || c >= 0x80;
  if (!escape)
    for (const char* p = kSpecial; *p; ++p)
      if (static_cast<unsigned char>(*p) == c) escape = true;
  if (!escape) return std::string(1, static_cast<char>(c));
  char buffer[4];
  std::snprintf(buffer, sizeof buffer, "%%%02X", c);
  return buffer;
}

std::string CParameterList::EncodeValue(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) out += EncodeChar(c);
  return out;
}

void CParameterList::Add(const std::string& name, const std::string& value) {
  size_t grow = name.size() + 2 + EncodedLength(value);
  if (grow > m_maxBytes || m_text.size() > m_maxBytes - grow)
    throw ClientFault("SOAP GW: Request text too long");
  m_text += name;
  m_text += '=';
  m_text += EncodeValue(value);
  m_text += '&';
}

// ---------------------------------------------------------------------------
// Error reporter

void DOMTreeErrorReporter::Report(const char* prefix, const SAXParseException& e) {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, ", line %ld, column %ld", static_cast<long>(e.getLineNumber()),
                static_cast<long>(e.getColumnNumber()));
  m_errorText += prefix;
  m_errorText += '"';
  m_errorText += TranscodeToString(e.getSystemId());
  m_errorText += '"';
  m_errorText += numbers;
  m_errorText += "\n   Message: ";
  m_errorText += TranscodeToString(e.getMessage());
  m_errorText += '\n';
}

void DOMTreeErrorReporter::warning(const SAXParseException& e) {
  Report("Warning at file ", e);
  throw SAXParseException(e);
}

void DOMTreeErrorReporter::error(const SAXParseException& e) {
  Report("Error at file ", e);
  throw SAXParseException(e);
}

void DOMTreeErrorReporter::fatalError(const SAXParseException& e) {
  Report("Fatal Error at file ", e);
  throw SAXParseException(e);
}

// ---------------------------------------------------------------------------
// DOM lookups

DOMNodeList* FindElementsByPath(DOMElement* element, const std::string& path) {
  static const XString kAny = Widen("*");
  std::vector<std::string> parts = os_tokenizer("/").tokenize(path);
  DOMNodeList* list = nullptr;
  DOMElement* current = element;
  for (const std::string& part : parts) {
    if (current == nullptr) break;
    try {
      list = current->getElementsByTagNameNS(kAny.c_str(), Widen(part).c_str());
    } catch (...) {
      // The previous part's list stands.
    }
    if (list == nullptr || list->getLength() == 0) break;
    DOMNode* first = list->item(0);
    current = first != nullptr && first->getNodeType() == DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(first)
                                                                                : nullptr;
  }
  return list;
}

DOMElement* FindElement(DOMElement* element, const std::string& path) {
  DOMNodeList* list = FindElementsByPath(element, path);
  if (list == nullptr || list->getLength() == 0) return nullptr;
  DOMNode* first = list->item(0);
  return first != nullptr && first->getNodeType() == DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(first)
                                                                            : nullptr;
}

namespace {
DOMNode* NodeAt(DOMNode* node, const std::string& path) {
  if (node == nullptr || path.empty()) return node;
  if (node->getNodeType() != DOMNode::ELEMENT_NODE) return nullptr;
  return FindElement(static_cast<DOMElement*>(node), path);
}
}  // namespace

bool HasElementChildren(DOMNode* node, const std::string& path) {
  node = NodeAt(node, path);
  if (node == nullptr) return false;
  for (DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling())
    if (child->getNodeType() == DOMNode::ELEMENT_NODE) return true;
  return false;
}

std::string GetElementText(DOMNode* node, const std::string& path, const std::string& defaultText) {
  node = NodeAt(node, path);
  if (node == nullptr) return defaultText;
  DOMNode* first = node->getFirstChild();
  if (first == nullptr || first->getNodeValue() == nullptr) return defaultText;
  return TranscodeToString(first->getNodeValue());
}

long GetElementLong(DOMNode* node, const std::string& path, long defaultValue) {
  std::string text = GetElementText(node, path, "");
  if (text.empty()) return defaultValue;
  return std::strtol(text.c_str(), nullptr, 10);
}

std::string GetElementHexBytes(DOMNode* node, const std::string& path) {
  std::string text = GetElementText(node, path, "");
  std::string out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    char pair[3] = {text[i], text[i + 1], '\0'};
    unsigned int value = 0;
    if (std::sscanf(pair, "%x", &value) != 1) break;
    out += static_cast<char>(value);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Request text

void AddElementParameter(DOMNode* node, CParameterList& list, int depth) {
  if (node == nullptr || node->getNodeType() != DOMNode::ELEMENT_NODE) return;
  if (depth > kMaxRequestNesting) throw ClientFault("SOAP GW: Request nested too deeply");
  const XMLCh* local = node->getLocalName();
  std::string name = TranscodeToString(local != nullptr ? local : node->getNodeName());
  if (HasElementChildren(node, "")) {
    CParameterList nested(list.MaxBytes());
    for (DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling())
      AddElementParameter(child, nested, depth + 1);
    list.Add(name, nested.GetText());
  } else {
    list.Add(name, GetElementText(node, "", ""));
  }
}

void ParseSoapRequest(const std::string& body, std::string& tag, std::string& requestText,
                      size_t maxRequestTextBytes) {
  InitializeXml();

  // Declared before the parser, which refers to them until it is gone.
  std::unique_ptr<DOMTreeErrorReporter> reporter(new DOMTreeErrorReporter);
  SecurityManager security;
  security.setEntityExpansionLimit(64);
  CSoapDomParser parser;
  parser.setValidationScheme(XercesDOMParser::Val_Never);
  parser.setDoNamespaces(true);
  parser.setCreateEntityReferenceNodes(true);
  parser.setLoadExternalDTD(false);
  parser.setDisableDefaultEntityResolution(true);
  parser.setSecurityManager(&security);
  parser.setErrorHandler(reporter.get());

  try {
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(body.data()), body.size(), kBufferId, false);
    parser.parse(source);
    if (!reporter->GetErrorText().empty()) throw ClientFault("SOAP GW:An error occurred during parsing", reporter->GetErrorText());
    DOMDocument* document = parser.getDocument();
    if (!reporter->GetErrorText().empty()) throw ClientFault("SOAP GW:An error occurred during parsing", reporter->GetErrorText());
    DOMElement* root = document != nullptr ? document->getDocumentElement() : nullptr;
    if (root == nullptr) throw ClientFault("SOAP GW:An error occurred during parsing", reporter->GetErrorText());

    if (TranscodeToString(root->getNamespaceURI()) != kSoapEnvelopeNamespace)
      throw ClientFault("SOAP GW: Envelop namespace invalid");
    if (TranscodeToString(root->getLocalName()) != "Envelope") throw ClientFault("SOAP GW: Envelop tag not found");

    DOMElement* soapBody = FindElement(root, "Body");
    if (soapBody == nullptr) throw ClientFault("SOAP GW: Body tag not found");
    if (TranscodeToString(soapBody->getNamespaceURI()) != kSoapEnvelopeNamespace)
      throw ClientFault("SOAP GW: Body namespace invalid");

    DOMElement* request = FindElement(soapBody, "*");
    if (request == nullptr) throw ClientFault("SOAP GW: Request Tag not found");
    if (TranscodeToString(request->getNamespaceURI()).rfind(RequestNamespacePrefix(), 0) != 0)
      throw ClientFault("SOAP GW: Request namespace invalid");

    const XMLCh* local = request->getLocalName();
    std::string localName = TranscodeToString(local);
    if (localName.rfind(kRequestPrefix, 0) != 0) throw ClientFault("SOAP GW: Request TAG should start with params_");
    // The tag names the response element: it has to be an element name.
    const XMLCh* tagStart = local + 7;
    if (!XMLChar1_0::isValidNCName(tagStart, XMLString::stringLen(tagStart)))
      throw ClientFault("SOAP GW: Request TAG is not a valid element name");
    std::string requestTag = localName.substr(7);

    CParameterList list(maxRequestTextBytes);
    list.Add("RequestType", requestTag);
    list.Add("doclang", "xml");
    for (DOMNode* child = request->getFirstChild(); child != nullptr; child = child->getNextSibling())
      AddElementParameter(child, list, 1);
    std::string text = list.GetText();
    if (text.size() + std::char_traits<char>::length(kTail) > maxRequestTextBytes)
      throw ClientFault("SOAP GW: Request text too long");
    text += kTail;

    tag = std::move(requestTag);
    requestText = std::move(text);
  } catch (const CQxSoapFault&) {
    throw;
  } catch (const XMLException& e) {
    throw ClientFault("SOAP GW:An error occurred during parsing", TranscodeToString(e.getMessage()));
  } catch (const DOMException& e) {
    throw ClientFault("SOAP GW:An error occurred during parsing", TranscodeToString(e.getMessage()));
  } catch (...) {
    throw ClientFault("SOAP GW:An error occurred during parsing", reporter->GetErrorText());
  }
}
