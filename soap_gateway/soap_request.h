// SOAP 1.1 envelope checks and the Quillex request text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Request elements deeper than this below the request element are refused.
constexpr int kMaxRequestNesting = 64;
// Default bound of the request text (nested values are encoded again at
// every level, so the text can grow well beyond the body).
constexpr size_t kDefaultMaxRequestTextBytes = 64 * 1024 * 1024;

// Parses body as a SOAP 1.1 envelope whose body holds one request element
// in the request namespace named "params_<tag>", and gives the tag and the
// request text. Throws CQxSoapFault (client faults). A document type
// declaration is refused; nothing outside the body is ever loaded.
void ParseSoapRequest(const std::string& body, std::string& tag, std::string& requestText,
                      size_t maxRequestTextBytes = kDefaultMaxRequestTextBytes);

// Collects "name=value&" pairs with URL-coded values.
class CParameterList {
 public:
  explicit CParameterList(size_t maxBytes = SIZE_MAX) : m_maxBytes(maxBytes) {}
  ~CParameterList() = default;

  // Appends name, "=", the coded value and "&"; a text that would grow past
  // the bound is a client fault.
  void Add(const std::string& name, const std::string& value);
  std::string GetText() const { return m_text; }
  void Clear() { m_text.clear(); }
  size_t MaxBytes() const { return m_maxBytes; }

  static std::string EncodeValue(const std::string& text);
  static std::string EncodeChar(unsigned char byte);

 private:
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

 private:
  void Report(const char* prefix, const xercesc::SAXParseException& e);
  std::string m_errorText;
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
