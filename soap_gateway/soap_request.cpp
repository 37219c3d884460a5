#include "soap_gateway/soap_request.h"

#include <algorithm>
#include <array>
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

#include "platform/toolkit/tokenizer.h"
#include "soap_gateway/markup_limits.h"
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
// one, and without it no entity can be declared, expanded or fetched), and
// that checks every element as the scanner reports it: too deep, too many
// attributes, or one element too many ends the parse there, before the
// DOM's per-attribute and per-name work (which grows with the square of
// their number) adds up.
class CSoapDomParser : public XercesDOMParser {
 public:
  // inputBytes bounds the length of any run of text, so the text buffer
  // can be reserved at once: untouched room costs no memory.
  CSoapDomParser(size_t maxElements, size_t inputBytes) : m_maxElements(maxElements), m_inputBytes(inputBytes) {
    getScanner()->setDisallowDTD(true);
  }

  void startElement(const XMLElementDecl& elemDecl, const unsigned int urlId, const XMLCh* const elemPrefix,
                    const RefVectorOf<XMLAttr>& attrList, const XMLSize_t attrCount, const bool isEmpty,
                    const bool isRoot) override {
    if (++m_elements > m_maxElements) throw ClientFault("SOAP GW: Request has too many elements");
    if (attrCount > kMaxAttributesPerElement) throw ClientFault("SOAP GW: Element has too many attributes");
    if (m_depth + 1 > kMaxDocumentNesting) throw ClientFault("SOAP GW: Request nested too deeply");
    FlushText();
    XercesDOMParser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
    if (!isEmpty) ++m_depth;
  }

  void endElement(const XMLElementDecl& elemDecl, const unsigned int urlId, const bool isRoot,
                  const XMLCh* const elemPrefix) override {
    FlushText();
    XercesDOMParser::endElement(elemDecl, urlId, isRoot, elemPrefix);
    --m_depth;
  }

  // The scanner hands over long character data in pieces, and the DOM
  // grows its text node by a quarter for each piece, copying it every
  // time. Pieces of one run of text are gathered here and handed over
  // once, which gives the same text node. CDATA sections pass unchanged:
  // each is a node of its own.
  void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override {
    if (cdataSection) {
      FlushText();
      XercesDOMParser::docCharacters(chars, length, true);
    } else {
      // A run that grows long gets room for the longest it can be at once,
      // instead of being copied on every doubling; short runs grow as usual.
      const size_t need = m_text.size() + length;
      if (need > kShortText && need > m_text.capacity()) m_text.reserve(std::max(m_inputBytes, need));
      m_text.append(chars, length);
    }
  }

  void docComment(const XMLCh* const comment) override {
    FlushText();
    XercesDOMParser::docComment(comment);
  }
  void docPI(const XMLCh* const target, const XMLCh* const data) override {
    FlushText();
    XercesDOMParser::docPI(target, data);
  }
  void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override {
    FlushText();
    XercesDOMParser::ignorableWhitespace(chars, length, cdataSection);
  }
  void startEntityReference(const XMLEntityDecl& entity) override {
    FlushText();
    XercesDOMParser::startEntityReference(entity);
  }
  void endEntityReference(const XMLEntityDecl& entity) override {
    FlushText();
    XercesDOMParser::endEntityReference(entity);
  }
  void endDocument() override {
    FlushText();
    XercesDOMParser::endDocument();
  }
  void resetDocument() override {
    m_text.clear();
    XercesDOMParser::resetDocument();
  }

 private:
  static constexpr size_t kShortText = 64 * 1024;

  void FlushText() {
    if (m_text.empty()) return;
    XercesDOMParser::docCharacters(m_text.data(), m_text.size(), false);
    m_text.clear();
    // A long run's buffer goes at once rather than living on beside the DOM.
    if (m_text.capacity() > kShortText) XString().swap(m_text);
  }

  size_t m_maxElements;
  size_t m_inputBytes;
  size_t m_elements = 0;
  int m_depth = 0;
  XString m_text;
};

// ---------------------------------------------------------------------------
// Request text coding
//
// A value is coded once where it is added; a nested list's text is the
// value of its parent and is coded again there, at every level up to the
// request element. Coding a byte n times has a closed form, so the whole
// request text is measured first and then written once, each byte straight
// into its final form:
//   plain byte       itself
//   escaped byte b   "%", "25" n-1 times, the two hex digits of b
//   blank            "+" once; coded n > 1 times, the "+" coded n-1 times

enum : unsigned char { kPlain = 0, kBlank = 1, kEscaped = 2 };

constexpr std::array<unsigned char, 256> MakeByteClasses() {
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = (b < 0x20 || b >= 0x80) ? kEscaped : kPlain;
  for (const char* p = "!#$%&'()*+./:<=?\\^{|}~\""; *p; ++p) table[static_cast<unsigned char>(*p)] = kEscaped;
  table[' '] = kBlank;
  return table;
}
constexpr std::array<unsigned char, 256> kByteClass = MakeByteClasses();
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Size of byte b coded times times.
inline size_t CodedSize(unsigned char b, int times) {
  if (times == 0) return 1;
  switch (kByteClass[b]) {
    case kPlain: return 1;
    case kBlank: return times == 1 ? 1 : static_cast<size_t>(2 * times - 1);
    default: return static_cast<size_t>(2 * times + 1);
  }
}

inline void WriteEscaped(char*& out, unsigned char b, int times) {
  *out++ = '%';
  for (int i = 1; i < times; ++i) {
    *out++ = '2';
    *out++ = '5';
  }
  *out++ = kHexDigits[b >> 4];
  *out++ = kHexDigits[b & 0x0F];
}

// Writes byte b coded times times at out, which has room for it.
inline void WriteCoded(char*& out, unsigned char b, int times) {
  if (times == 0 || kByteClass[b] == kPlain) {
    *out++ = static_cast<char>(b);
  } else if (kByteClass[b] == kBlank) {
    if (times == 1) *out++ = '+';
    else WriteEscaped(out, '+', times - 1);
  } else {
    WriteEscaped(out, b, times);
  }
}

// Calls f with every UTF-8 byte of a parser text, the way TranscodeToString
// converts it.
template <class F>
void ForEachUtf8Byte(const XMLCh* text, F&& f) {
  if (text == nullptr) return;
  for (size_t i = 0; text[i] != 0; ++i) {
    char32_t c = static_cast<uint16_t>(text[i]);
    if (c < 0x80) {
      f(static_cast<unsigned char>(c));
      continue;
    }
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
    char bytes[4];
    size_t n = EncodeUtf8(c, bytes);
    for (size_t k = 0; k < n; ++k) f(static_cast<unsigned char>(bytes[k]));
  }
}

size_t CodedSize(std::string_view text, int times) {
  size_t n = 0;
  for (unsigned char c : text) n += CodedSize(c, times);
  return n;
}

size_t CodedSize(const XMLCh* text, int times) {
  size_t n = 0;
  ForEachUtf8Byte(text, [&](unsigned char c) { n += CodedSize(c, times); });
  return n;
}

// Appends coded bytes to a string whose room is reserved, through a small
// staging buffer: the string's memory is written once, not zero-filled by
// a resize first and then overwritten.
class CCodedWriter {
 public:
  explicit CCodedWriter(std::string& out) : m_out(out) {}
  CCodedWriter(const CCodedWriter&) = delete;
  CCodedWriter& operator=(const CCodedWriter&) = delete;

  void Put(unsigned char b, int times) {
    // One byte coded times times takes at most 2 * times + 1 bytes.
    if (static_cast<size_t>(m_end - m_next) < static_cast<size_t>(2 * times + 1)) Flush();
    WriteCoded(m_next, b, times);
  }
  void Put(std::string_view text, int times) {
    for (unsigned char c : text) Put(c, times);
  }
  void Put(const XMLCh* text, int times) {
    ForEachUtf8Byte(text, [&](unsigned char c) { Put(c, times); });
  }
  // Must be called at the end; what is staged is not in the string before.
  void Flush() {
    m_out.append(m_buffer, static_cast<size_t>(m_next - m_buffer));
    m_next = m_buffer;
  }

 private:
  static_assert(2 * (kMaxDocumentNesting + 1) + 1 < 16384, "one coded byte fits the staging buffer");
  std::string& m_out;
  char m_buffer[16384];
  char* m_next = m_buffer;
  char* const m_end = m_buffer + sizeof m_buffer;
};

// Appends text coded times times to out, grown once to its new size.
void AppendCoded(std::string& out, std::string_view text, int times) {
  out.reserve(out.size() + CodedSize(text, times));
  CCodedWriter writer(out);
  writer.Put(text, times);
  writer.Flush();
}

const XMLCh* ParameterName(const DOMNode* node) {
  const XMLCh* local = node->getLocalName();
  return local != nullptr ? local : node->getNodeName();
}

bool HasElementChild(const DOMNode* node) {
  for (const DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling())
    if (child->getNodeType() == DOMNode::ELEMENT_NODE) return true;
  return false;
}

// The leaf's value: its first child's node value, null for none.
const XMLCh* LeafValue(const DOMNode* node) {
  const DOMNode* first = node->getFirstChild();
  return first != nullptr ? first->getNodeValue() : nullptr;
}

// Size of the parameter of node (nothing for a node that is not an
// element) in a list whose text is coded times more times above it; depth
// is the node's level below the request element.
size_t MeasureParameter(const DOMNode* node, int times, int depth) {
  if (node == nullptr || node->getNodeType() != DOMNode::ELEMENT_NODE) return 0;
  if (depth > kMaxRequestNesting) throw ClientFault("SOAP GW: Request nested too deeply");
  size_t size = CodedSize(ParameterName(node), times) + CodedSize('=', times) + CodedSize('&', times);
  if (HasElementChild(node)) {
    for (const DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling())
      size += MeasureParameter(child, times + 1, depth + 1);
  } else {
    size += CodedSize(LeafValue(node), times + 1);
  }
  return size;
}

// Writes what MeasureParameter measured.
void WriteParameter(CCodedWriter& out, const DOMNode* node, int times) {
  if (node == nullptr || node->getNodeType() != DOMNode::ELEMENT_NODE) return;
  out.Put(ParameterName(node), times);
  out.Put('=', times);
  if (HasElementChild(node)) {
    for (const DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling())
      WriteParameter(out, child, times + 1);
  } else {
    out.Put(LeafValue(node), times + 1);
  }
  out.Put('&', times);
}

}  // namespace

std::string TranscodeToString(const XMLCh* text) {
  std::string out;
  ForEachUtf8Byte(text, [&](unsigned char c) { out += static_cast<char>(c); });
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
  size_t grow = MeasureParameter(node, 0, depth);
  CheckRoom(grow);
  m_text.reserve(m_text.size() + grow);
  CCodedWriter writer(m_text);
  WriteParameter(writer, node, 0);
  writer.Flush();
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

// The request text of the request element: measured first, then written
// once into its final size; a text past maxBytes is a client fault.
std::string BuildRequestText(const DOMElement* request, const std::string& tag, size_t maxBytes) {
  const size_t tailSize = std::char_traits<char>::length(kTail);
  size_t size = std::char_traits<char>::length("RequestType=&doclang=xml&") + CodedSize(tag, 1) + tailSize;
  for (const DOMNode* child = request->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
    size += MeasureParameter(child, 0, 1);
    if (size > maxBytes) throw ClientFault("SOAP GW: Request text too long");
  }
  if (size > maxBytes) throw ClientFault("SOAP GW: Request text too long");
  CParameterList list(maxBytes);
  list.Reserve(size);
  list.Add("RequestType", tag);
  list.Add("doclang", "xml");
  std::string text = list.TakeText();
  CCodedWriter writer(text);
  for (const DOMNode* child = request->getFirstChild(); child != nullptr; child = child->getNextSibling())
    WriteParameter(writer, child, 0);
  writer.Flush();
  text.append(kTail, tailSize);
  return text;
}

// releaseBody, when given, is the body's owner: the body is freed once the
// document is built, before the request text is.
void ParseSoapRequestImpl(std::string_view body, std::string* releaseBody, std::string& tag,
                          std::string& requestText, size_t maxRequestTextBytes, size_t maxElements) {
  // Before the XML library starts: its scanner would build every
  // attribute of a start tag before reporting any.
  if (!StartTagAttributesWithin(body, kMaxAttributesPerElement))
    throw ClientFault("SOAP GW: Element has too many attributes");
  InitializeXml();

  // Declared before the parser, which refers to them until it is gone.
  std::unique_ptr<DOMTreeErrorReporter> reporter(new DOMTreeErrorReporter);
  SecurityManager security;
  CSoapDomParser parser(maxElements, body.size());
  ConfigureParser(parser, security, *reporter);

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
    requestText = BuildRequestText(request, requestTag, maxRequestTextBytes);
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
