// The error guard of the XML document wrapper: every exception out of a
// guarded operation leaves it as CXmlDocException, whose message names the
// operation.
#pragma once

#include <string>

#include "xml_doc/xml_doc_exception.h"

namespace vrn_xml {

// Inside a catch block: throws the exception being handled as
// CXmlDocException naming the operation (context): a CXmlDocException as
// it is, the XML library's XMLException and DOMException, the toolkit's
// file error and any other standard exception with their messages,
// anything else as "Unexpected exception during <context>".
[[noreturn]] void RethrowAsXmlDocException(const char* context);

// Runs body under the guard. The message texts are built only when
// something is thrown.
template <typename Body>
auto Guarded(const char* context, Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    RethrowAsXmlDocException(context);
  }
}

// Throws CXmlDocException "Error during <context>: <what>".
[[noreturn]] void Fail(const char* context, const std::string& what);

}  // namespace vrn_xml
