/*
 * Turns whatever exception is being handled into CXmlDocException, with a message that names the
 * operation and, where it can, the original message. Guarded calls RethrowAsXmlDocException from
 * its catch-all, and Fail throws a plain one directly, so callers of the XML document wrapper see
 * one exception type.
 */
#include "xml_doc/error_guard.h"

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/XMLException.hpp>

#include <exception>

#include "platform/toolkit/toolkit_error.h"
#include "xml_doc/utf8_text.h"

using namespace xercesc;

namespace vrn_xml {

void RethrowAsXmlDocException(const char* context) {
  try {
    // The bare throw rethrows the exception in flight, so this function works only while a handler
    // is active; with none active, std::terminate is called.
    throw;
  } catch (const CXmlDocException&) {
    // A CXmlDocException is caught first so it leaves unchanged instead of being wrapped again.
    throw;
  } catch (const XMLException& e) {
    // The XML library's message is UTF-16 and is converted to UTF-8 before being joined in.
    throw CXmlDocException(std::string("XMLException during ") + context +
                           "  Exception message: " + ToUtf8(e.getMessage()));
  } catch (const DOMException& e) {
    // A DOMException contributes only its numeric code.
    throw CXmlDocException(std::string("DOMException during ") + context +
                           "  Exception message: DOMExceptionCode " +
                           std::to_string(static_cast<int>(e.code)));
  } catch (const os_file_toolkit_error& e) {
    // This handler sits ahead of the std::exception one, so when the toolkit error is also a
    // std::exception it still gets its own prefix.
    throw CXmlDocException(std::string("os_file_toolkit_error during ") + context +
                           "  Exception message: " + e.what());
  } catch (const std::exception& e) {
    throw CXmlDocException(std::string("os_exception during ") + context +
                           "  Exception message: " + e.what());
  } catch (...) {
    throw CXmlDocException(std::string("Unexpected exception during ") + context);
  }
}

void Fail(const char* context, const std::string& what) {
  throw CXmlDocException(std::string("Error during ") + context + ": " + what);
}

}  // namespace vrn_xml
