// The error guard of the XML document wrapper: every exception out of a
// guarded operation leaves it as CXmlDocException, whose message names the
// operation.
#pragma once

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/XMLException.hpp>

#include <exception>
#include <string>

#include "platform/toolkit/toolkit_error.h"
#include "xml_doc/utf8_text.h"
#include "xml_doc/xml_doc_exception.h"

namespace vrn_xml {

// Runs body and turns every exception of it into CXmlDocException, naming
// the operation (context) in its message. The message texts are built only
// when something is thrown.
template <typename Body>
auto Guarded(const char* context, Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const CXmlDocException&) {
    throw;
  } catch (const xercesc::XMLException& e) {
    throw CXmlDocException(std::string("XMLException during ") + context +
                           "  Exception message: " + ToUtf8(e.getMessage()));
  } catch (const xercesc::DOMException& e) {
    throw CXmlDocException(std::string("DOMException during ") + context +
                           "  Exception message: DOMExceptionCode " +
                           std::to_string(static_cast<int>(e.code)));
  } catch (const os_file_toolkit_error& e) {
    throw CXmlDocException(std::string("os_file_toolkit_error during ") + context +
                           "  Exception message: " + e.what());
  } catch (const std::exception& e) {
    throw CXmlDocException(std::string("os_exception during ") + context +
                           "  Exception message: " + e.what());
  } catch (...) {
    throw CXmlDocException(std::string("Unexpected exception during ") + context);
  }
}

// Throws CXmlDocException "Error during <context>: <what>".
[[noreturn]] void Fail(const char* context, const std::string& what);

}  // namespace vrn_xml
