// SOAP 1.1 envelope checks and the Quillex request text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "soap_gateway/cgi_request.h"
#include "soap_gateway/request_text.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>

// The envelope namespace of SOAP 1.1 and its encoding namespace.
extern const char* const kSoapEnvelopeNamespace;
extern const char* const kSoapEncodingNamespace;

// The namespace every request element's namespace must begin with; set by
// the build (VRN_SOAP_REQUEST_NAMESPACE_PREFIX).
const std::string& RequestNamespacePrefix();
// The response and fault-detail namespace: the prefix and "3.5.00".
const std::string& ResponseNamespace();

// Default bound of the request text (nested values are encoded again at
// every level, so the text can grow well beyond the body).
constexpr size_t kDefaultMaxRequestTextBytes = 64 * 1024 * 1024;
// An element with more attributes than this (namespace declarations
// included) is refused as soon as the parser reports it. No attribute ever
// reaches the request text; the bound keeps the parser's per-attribute
// work, which grows with the square of their number, small.
constexpr size_t kMaxAttributesPerElement = 256;
// A document that declares more distinct namespace prefixes, or more
// distinct namespace names, than this is refused ("SOAP GW: Request
// declares too many namespaces"); a request declares a few.
constexpr size_t kMaxNamespaceNames = 1024;
// Default bound of the number of elements in one document
// (ZTL_VRN_QX_MAX_ELEMENTS); a request holds a few dozen.
constexpr size_t kDefaultMaxElements = static_cast<size_t>(kDefaultMaxRequestElements);

// Parses body as a SOAP 1.1 envelope whose body holds one request element
// in the request namespace named "params_<tag>", and gives the tag and the
// request text. Throws CQxSoapFault (client faults). A document type
// declaration is refused; nothing outside the body is ever loaded; so is
// an XML declaration naming an encoding other than UTF-8, US-ASCII or
// UTF-16 ("SOAP GW: Request encoding not supported", the name as the
// error text). The parse stops at the first element past maxElements, at
// the first element with more than kMaxAttributesPerElement attributes
// and past kMaxNamespaceNames; attributes never reach the document tree.
// A child of the request element named as a parameter the gateway sets
// itself (RequestType, doclang, elemtemplate, in any letter case) is
// refused with "SOAP GW: Request parameter name is reserved" and the name
// as the error text, after the envelope checks. The request
// text is written as the body is read (CRequestTextBuilder), so a value
// is held once, in its coded form.
void ParseSoapRequest(const std::string& body, std::string& tag, std::string& requestText,
                      size_t maxRequestTextBytes = kDefaultMaxRequestTextBytes,
                      size_t maxElements = kDefaultMaxElements);
// The same for a body the caller gives up: it is freed as soon as the
// document is built, so that it and the request text never take memory
// together. body is empty afterwards.
void ParseSoapRequest(std::string&& body, std::string& tag, std::string& requestText,
                      size_t maxRequestTextBytes = kDefaultMaxRequestTextBytes,
                      size_t maxElements = kDefaultMaxElements);

// Collects "name=value&" pairs with URL-coded values.
class CParameterList {
 public:
  explicit CParameterList(size_t maxBytes = SIZE_MAX) : m_maxBytes(maxBytes) {}
  ~CParameterList() = default;

  // Appends name, "=", the coded value and "&"; a text that would grow past
  // the bound is a client fault.
  void Add(const std::string& name, const std::string& value);
  // Appends the parameter of one element (AddElementParameter); a
  // parameter past the bound, or nested too deeply, is a client fault and
  // leaves the text as it was.
  void AddElement(const xercesc::DOMNode* node, int depth);
  std::string GetText() const { return m_text; }
  // The collected text, moved out; the list is empty afterwards.
  std::string TakeText() { return std::move(m_text); }
  void Clear() { m_text.clear(); }
  void Reserve(size_t bytes) { m_text.reserve(bytes); }
  size_t Size() const { return m_text.size(); }
  size_t MaxBytes() const { return m_maxBytes; }

  static std::string EncodeValue(const std::string& text);
  static std::string EncodeChar(unsigned char byte);

 private:
  void CheckRoom(size_t grow) const;
  std::string m_text;
  size_t m_maxBytes;
};

// Collects the parser's report; every report ends the parse.
class DOMTreeErrorReporter : public xercesc::ErrorHandler {
 public:
  DOMTreeErrorReporter() = default;
  ~DOMTreeErrorReporter() override = default;

  void warning(const xercesc::SAXParseException& e) override;
  void error(const xercesc::SAXParseException& e) override;
  void fatalError(const xercesc::SAXParseException& e) override;
  void resetErrors() override {}

  const std::string& GetErrorText() const { return m_errorText; }
  // The document holds a DOCTYPE, which the parser refuses: the first
  // report says that this is why.
  void SetDoctypeRefused() { m_doctypeRefused = true; }

 private:
  void Report(const char* prefix, const xercesc::SAXParseException& e);
  std::string m_errorText;
  bool m_doctypeRefused = false;
};

// Parser text (UTF-16) as UTF-8; "" for null.
std::string TranscodeToString(const XMLCh* text);

// DOM lookups by "/"-separated local names, any namespace, any depth.
xercesc::DOMNodeList* FindElementsByPath(xercesc::DOMElement* element, const std::string& path);
xercesc::DOMElement* FindElement(xercesc::DOMElement* element, const std::string& path);
bool HasElementChildren(xercesc::DOMNode* node, const std::string& path);
std::string GetElementText(xercesc::DOMNode* node, const std::string& path, const std::string& defaultText);
long GetElementLong(xercesc::DOMNode* node, const std::string& path, long defaultValue);
// Pairs of hexadecimal digits as bytes; a last lone digit is dropped.
std::string GetElementHexBytes(xercesc::DOMNode* node, const std::string& path);

// Adds at most one parameter for node to list: a leaf element with its
// first child's value, an element with element children with the coded
// list of its children. depth is the node's level below the request element.
void AddElementParameter(xercesc::DOMNode* node, CParameterList& list, int depth = 1);
