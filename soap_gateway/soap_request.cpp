#include "soap_gateway/soap_request.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "platform/toolkit/large_buffer.h"
#include "platform/toolkit/tokenizer.h"
#include "soap_gateway/markup_limits.h"
#include "soap_gateway/request_text.h"
#include "soap_gateway/soap_fault.h"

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

// True for the names of the parameters the gateway gives the server
// itself ("RequestType", "doclang", "elemtemplate"), in any letter case: a
// request parameter of the same name would stand beside the gateway's
// own, and what the server reads would depend on which it takes.
bool IsGatewayParameterName(const XMLCh* name) {
  static const XString kNames[] = {Widen("RequestType"), Widen("doclang"), Widen("elemtemplate")};
  for (const XString& own : kNames) {
    size_t i = 0;
    for (; own[i] != 0; ++i) {
      XMLCh c = name[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<XMLCh>(c - 'A' + 'a');
      XMLCh o = own[i];
      if (o >= 'A' && o <= 'Z') o = static_cast<XMLCh>(o - 'A' + 'a');
      if (c != o) break;
    }
    if (own[i] == 0 && name[i] == 0) return true;
  }
  return false;
}

// Elements deeper than this in the whole document end the parse: the
// envelope and body levels above the request element's own bound.
constexpr int kMaxDocumentNesting = kMaxRequestNesting + 8;

// Room for "RequestType=", "&doclang=xml&" and the tail.
constexpr size_t kRequestTextFrame = 64;
// Request texts that may grow this long get all their room at once.
constexpr size_t kLargeRequestText = 1 << 20;
// The most characters the scanner gathers before handing them over.
constexpr size_t kCharacterPiece = 64 * 1024;

// A DOM parser that refuses any document type declaration (SOAP forbids
// one, and without it no entity can be declared, expanded or fetched), and
// that checks every element as the scanner reports it: too deep, too many
// attributes, or one element too many ends the parse there, before the
// DOM's per-attribute and per-name work (which grows with the square of
// their number) adds up.
//
// The DOM it builds holds the elements only. The request text is written
// while the document is read, straight from the scanner's text into its
// final coded form: the request element is found in the stream the way
// FindRequestElement finds it in the tree (the first "Body" below the
// root, then the first element inside it), and its content goes to a
// CRequestTextBuilder. No text, comment or processing instruction is kept
// in the tree, so a long value is never copied into it.
class CSoapDomParser : public XercesDOMParser {
 public:
  // bodyBytes bounds how much request text the body can give, so the
  // room of a long text is reserved at once: untouched room costs no
  // memory.
  CSoapDomParser(size_t maxElements, size_t maxRequestTextBytes, size_t bodyBytes)
      : m_maxElements(maxElements), m_maxRequestTextBytes(maxRequestTextBytes), m_bodyBytes(bodyBytes) {
    getScanner()->setDisallowDTD(true);
    // Character data reaches the stream in pieces of at most this many
    // characters: without a bound the scanner gathers a long value whole
    // (two bytes a character) before handing it over.
    getScanner()->setInputBufferSize(kCharacterPiece);
  }

  void startElement(const XMLElementDecl& elemDecl, const unsigned int urlId, const XMLCh* const elemPrefix,
                    const RefVectorOf<XMLAttr>& attrList, const XMLSize_t attrCount, const bool isEmpty,
                    const bool isRoot) override {
    if (++m_elements > m_maxElements) throw ClientFault("SOAP GW: Request has too many elements");
    if (attrCount > kMaxAttributesPerElement) throw ClientFault("SOAP GW: Element has too many attributes");
    if (m_depth + 1 > kMaxDocumentNesting) throw ClientFault("SOAP GW: Request nested too deeply");
    if (attrCount > 0) CheckNamespaceNames(attrList, attrCount);
    // The tree gets the element without its attributes: no attribute ever
    // reaches the request text, and the tree's pool of names, which is
    // searched for every new name and never grows its table, would make
    // a document of many distinct attribute names cost time with the
    // square of their number (and a tree node per attribute its memory).
    // An empty element ends here, after the stream has seen its start (the
    // base would end it inside its own start).
    XercesDOMParser::startElement(elemDecl, urlId, elemPrefix, attrList, 0, false, isRoot);
    ++m_depth;
    StreamStart(elemDecl.getBaseName());
    if (isEmpty) endElement(elemDecl, urlId, isRoot, elemPrefix);
  }

  void endElement(const XMLElementDecl& elemDecl, const unsigned int urlId, const bool isRoot,
                  const XMLCh* const elemPrefix) override {
    XercesDOMParser::endElement(elemDecl, urlId, isRoot, elemPrefix);
    EndOf();
  }

  void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override {
    if (m_stream != CStream::kInRequest) return;
    // A CDATA section is a node of its own; the scanner hands over other
    // character data in pieces of one run.
    if (cdataSection) m_builder->ValueNode(chars, length);
    else m_builder->Characters(chars, length);
  }

  void docComment(const XMLCh* const comment) override {
    if (m_stream == CStream::kInRequest) m_builder->ValueNode(comment, XMLString::stringLen(comment));
  }

  void docPI(const XMLCh* const, const XMLCh* const data) override {
    if (m_stream == CStream::kInRequest) m_builder->ValueNode(data, XMLString::stringLen(data));
  }

  // The request text of request, the element the tree gives: the text the
  // stream wrote for that element, with the tail. Throws the builder's
  // faults.
  std::string TakeRequestText(const DOMElement* request) {
    if (m_builder == nullptr || request != m_requestNode)
      throw ClientFault("SOAP GW:An error occurred during parsing", "request element not found in the stream");
    if (!m_reservedName.empty()) throw ClientFault("SOAP GW: Request parameter name is reserved", m_reservedName);
    m_builder->Finish();
    m_text.append(kTail);
    return std::move(m_text);
  }

 private:
  // Where the stream stands: looking for the root, for the first "Body"
  // below it, for the first element inside that, inside that element, or
  // past it.
  enum class CStream { kRoot, kBody, kRequest, kInRequest, kDone };

  void StreamStart(const XMLCh* localName) {
    static const XString kBody = Widen("Body");
    switch (m_stream) {
      case CStream::kRoot:
        m_stream = CStream::kBody;
        break;
      case CStream::kBody:
        if (kBody == localName) {
          m_bodyDepth = m_depth;
          m_stream = CStream::kRequest;
        }
        break;
      case CStream::kRequest:
        m_requestNode = getCurrentNode();
        m_requestDepth = m_depth;
        m_stream = CStream::kInRequest;
        BeginRequestText(localName);
        break;
      case CStream::kInRequest:
        if (m_depth == m_requestDepth + 1 && m_reservedName.empty() && IsGatewayParameterName(localName))
          m_reservedName = TranscodeToString(localName);
        m_builder->StartElement(localName);
        break;
      case CStream::kDone:
        break;
    }
  }

  // Every namespace prefix and name that a document declares stays in
  // the scanner's pools until the parse ends, at some hundred bytes each:
  // past the bound on distinct ones the parse ends. A prefix's id in its
  // pool is one more than the prefixes before it, so the highest id met
  // counts them; the names' pool counts itself.
  void CheckNamespaceNames(const RefVectorOf<XMLAttr>& attrList, XMLSize_t attrCount) {
    static const XString kXmlns = Widen("xmlns");
    const XMLScanner* scanner = getScanner();
    const unsigned int xmlnsId = scanner->getXMLNSNamespaceId();
    bool declares = false;
    for (XMLSize_t i = 0; i < attrCount; ++i) {
      const XMLAttr* attr = attrList.elementAt(i);
      if (attr->getURIId() != xmlnsId) continue;
      declares = true;
      // "xmlns:p" declares the prefix p, "xmlns" the empty prefix.
      const bool prefixed = kXmlns == attr->getPrefix();
      const unsigned int id = scanner->getPrefixId(prefixed ? attr->getName() : XMLUni::fgZeroLenString);
      m_prefixes = std::max<size_t>(m_prefixes, id);
    }
    if (declares && (m_prefixes > kMaxNamespaceNames ||
                     scanner->getURIStringPool()->getStringCount() > kMaxNamespaceNames))
      throw ClientFault("SOAP GW: Request declares too many namespaces");
  }

  void EndOf() {
    if (m_stream == CStream::kRequest && m_depth == m_bodyDepth) {
      m_stream = CStream::kDone;  // a body without a request element
    } else if (m_stream == CStream::kInRequest) {
      if (m_depth == m_requestDepth) m_stream = CStream::kDone;
      else m_builder->EndElement();
    }
    --m_depth;
  }

  // "RequestType=<tag>&doclang=xml&", the start of every request text. An
  // element whose name does not begin with "params_" gets no text: the
  // checks after the parse refuse it.
  void BeginRequestText(const XMLCh* localName) {
    std::string name = TranscodeToString(localName);
    if (name.rfind(kRequestPrefix, 0) != 0) {
      m_stream = CStream::kDone;
      return;
    }
    CParameterList list;
    list.Add("RequestType", name.substr(std::char_traits<char>::length(kRequestPrefix)));
    list.Add("doclang", "xml");
    m_text = list.TakeText();
    // Room for the most text the body can give, so that a long text is
    // never copied to grow; a small body gets room for a text coded once.
    const size_t most = std::min(m_maxRequestTextBytes, kMaxTextBytesPerBodyByte * m_bodyBytes + kRequestTextFrame);
    if (most >= kLargeRequestText) os_reserve_large(m_text, most);
    else m_text.reserve(std::min(most, 3 * m_bodyBytes + kRequestTextFrame));
    m_builder = std::make_unique<CRequestTextBuilder>(m_text, m_maxRequestTextBytes,
                                                      std::char_traits<char>::length(kTail));
  }

  size_t m_maxElements;
  size_t m_prefixes = 0;
  // The first child of the request element named as a parameter the
  // gateway sets itself.
  std::string m_reservedName;
  size_t m_maxRequestTextBytes;
  size_t m_bodyBytes;
  size_t m_elements = 0;
  int m_depth = 0;
  CStream m_stream = CStream::kRoot;
  int m_bodyDepth = 0;
  int m_requestDepth = 0;
  const DOMNode* m_requestNode = nullptr;
  std::string m_text;
  std::unique_ptr<CRequestTextBuilder> m_builder;
};

const XMLCh* ParameterName(const DOMNode* node) {
  const XMLCh* local = node->getLocalName();
  return local != nullptr ? local : node->getNodeName();
}

// Gives builder the events of node and what is below it, as the parser
// would have given them.
void ReplayNode(CRequestTextBuilder& builder, const DOMNode* node) {
  if (node->getNodeType() != DOMNode::ELEMENT_NODE) {
    const XMLCh* value = node->getNodeValue();
    builder.ValueNode(value, value != nullptr ? XMLString::stringLen(value) : 0);
    return;
  }
  builder.StartElement(ParameterName(node));
  for (const DOMNode* child = node->getFirstChild(); child != nullptr && !builder.Failed();
       child = child->getNextSibling())
    ReplayNode(builder, child);
  builder.EndElement();
}

}  // namespace

std::string TranscodeToString(const XMLCh* text) {
  std::string out;
  if (text == nullptr) return out;
  CUtf8Bytes utf8;
  auto append = [&](unsigned char c) { out += static_cast<char>(c); };
  utf8.Put(text, XMLString::stringLen(text), append);
  utf8.End(append);
  return out;
}

// ---------------------------------------------------------------------------
// Parameter list

std::string CParameterList::EncodeChar(unsigned char c) {
  std::string out;
  AppendCoded(out, std::string_view(reinterpret_cast<const char*>(&c), 1), 1);
  return out;
}

std::string CParameterList::EncodeValue(const std::string& text) {
  std::string out;
  AppendCoded(out, text, 1);
  return out;
}

void CParameterList::CheckRoom(size_t grow) const {
  if (grow > m_maxBytes || m_text.size() > m_maxBytes - grow) throw ClientFault("SOAP GW: Request text too long");
}

void CParameterList::Add(const std::string& name, const std::string& value) {
  CheckRoom(name.size() + 2 + CodedSize(value, 1));
  m_text += name;
  m_text += '=';
  AppendCoded(m_text, value, 1);
  m_text += '&';
}

void CParameterList::AddElement(const DOMNode* node, int depth) {
  if (node == nullptr || node->getNodeType() != DOMNode::ELEMENT_NODE) return;
  CRequestTextBuilder builder(m_text, m_maxBytes, 0, depth);
  ReplayNode(builder, node);
  builder.Finish();
}

// ---------------------------------------------------------------------------
// Error reporter

void DOMTreeErrorReporter::Report(const char* prefix, const SAXParseException& e) {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, ", line %ld, column %ld", static_cast<long>(e.getLineNumber()),
                static_cast<long>(e.getColumnNumber()));
  const bool first = m_errorText.empty();
  m_errorText += prefix;
  m_errorText += '"';
  m_errorText += TranscodeToString(e.getSystemId());
  m_errorText += '"';
  m_errorText += numbers;
  m_errorText += "\n   Message: ";
  if (m_doctypeRefused && first) {
    m_errorText += "a document type declaration (<!DOCTYPE ...>) is not accepted (";
    m_errorText += TranscodeToString(e.getMessage());
    m_errorText += ')';
  } else {
    m_errorText += TranscodeToString(e.getMessage());
  }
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
    // item(0) stops at the first match; the list's length would walk the
    // whole subtree.
    DOMNode* first = list != nullptr ? list->item(0) : nullptr;
    if (first == nullptr) break;
    current = first != nullptr && first->getNodeType() == DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(first)
                                                                                : nullptr;
  }
  return list;
}

DOMElement* FindElement(DOMElement* element, const std::string& path) {
  DOMNodeList* list = FindElementsByPath(element, path);
  DOMNode* first = list != nullptr ? list->item(0) : nullptr;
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

void AddElementParameter(DOMNode* node, CParameterList& list, int depth) { list.AddElement(node, depth); }

namespace {

// Turns the parser's settings to the gateway's: no validation, namespaces,
// entity-reference nodes, nothing loaded from outside, entity expansion
// bounded, every report to reporter.
void ConfigureParser(XercesDOMParser& parser, SecurityManager& security, DOMTreeErrorReporter& reporter) {
  security.setEntityExpansionLimit(64);
  parser.setValidationScheme(XercesDOMParser::Val_Never);
  parser.setDoNamespaces(true);
  parser.setCreateEntityReferenceNodes(true);
  parser.setLoadExternalDTD(false);
  parser.setDisableDefaultEntityResolution(true);
  parser.setSecurityManager(&security);
  parser.setErrorHandler(&reporter);
}

// The request element of a parsed document, after the envelope, body and
// request-namespace checks; their client faults are thrown in that order.
DOMElement* FindRequestElement(DOMDocument* document, const DOMTreeErrorReporter& reporter) {
  DOMElement* root = document != nullptr ? document->getDocumentElement() : nullptr;
  if (root == nullptr) throw ClientFault("SOAP GW:An error occurred during parsing", reporter.GetErrorText());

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
  return request;
}

// The request element's local name without "params_"; it names the
// response element, so it has to be an element name.
std::string RequestTag(const DOMElement* request) {
  const XMLCh* local = request->getLocalName();
  std::string localName = TranscodeToString(local);
  if (localName.rfind(kRequestPrefix, 0) != 0) throw ClientFault("SOAP GW: Request TAG should start with params_");
  const XMLCh* tagStart = local + 7;
  if (!XMLChar1_0::isValidNCName(tagStart, XMLString::stringLen(tagStart)))
    throw ClientFault("SOAP GW: Request TAG is not a valid element name");
  return localName.substr(7);
}

// releaseBody, when given, is the body's owner: the body is freed once the
// document is built, before the request text is.
void ParseSoapRequestImpl(std::string_view body, std::string* releaseBody, std::string& tag,
                          std::string& requestText, size_t maxRequestTextBytes, size_t maxElements) {
  // Before the XML library starts: its scanner would build every
  // attribute of a start tag before reporting any. The look reads the
  // bytes as their first bytes tell, so a declaration that switches the
  // library to another encoding is refused first.
  std::string declared;
  if (!DeclaredEncodingReadable(body, declared)) throw ClientFault("SOAP GW: Request encoding not supported", declared);
  if (!StartTagAttributesWithin(body, kMaxAttributesPerElement))
    throw ClientFault("SOAP GW: Element has too many attributes");
  InitializeXml();

  // Declared before the parser, which refers to them until it is gone.
  std::unique_ptr<DOMTreeErrorReporter> reporter(new DOMTreeErrorReporter);
  SecurityManager security;
  CSoapDomParser parser(maxElements, maxRequestTextBytes, body.size());
  ConfigureParser(parser, security, *reporter);
  if (PrologHoldsDoctype(body)) reporter->SetDoctypeRefused();

  try {
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(body.data()), body.size(), kBufferId, false);
    // The scanner reads the body where it is instead of from a copy.
    source.setCopyBufToStream(false);
    parser.parse(source);
    if (releaseBody != nullptr) std::string().swap(*releaseBody);
    if (!reporter->GetErrorText().empty()) throw ClientFault("SOAP GW:An error occurred during parsing", reporter->GetErrorText());
    DOMDocument* document = parser.getDocument();
    if (!reporter->GetErrorText().empty()) throw ClientFault("SOAP GW:An error occurred during parsing", reporter->GetErrorText());

    DOMElement* request = FindRequestElement(document, *reporter);
    std::string requestTag = RequestTag(request);
    requestText = parser.TakeRequestText(request);
    tag = std::move(requestTag);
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

}  // namespace

void ParseSoapRequest(const std::string& body, std::string& tag, std::string& requestText,
                      size_t maxRequestTextBytes, size_t maxElements) {
  ParseSoapRequestImpl(body, nullptr, tag, requestText, maxRequestTextBytes, maxElements);
}

void ParseSoapRequest(std::string&& body, std::string& tag, std::string& requestText, size_t maxRequestTextBytes,
                      size_t maxElements) {
  ParseSoapRequestImpl(body, &body, tag, requestText, maxRequestTextBytes, maxElements);
}
