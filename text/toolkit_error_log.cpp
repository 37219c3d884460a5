/*
 * Writes one log record for a toolkit error or any other exception. Every route ends in
 * LogToolkitError, which fills catalog message ZTLQXS0004E with the toolkit name, code,
 * description, symbol, native code, text and error number, then writes it under the given source
 * and severity. The typed network, thread and file variants go through the LogAs template, which
 * reads those fields from the error itself. The variants without "As" only supply a fixed toolkit
 * name.
 */
#include "text/toolkit_error_log.h"

#include <ostream>

#include "platform/osl/log.h"
#include "platform/osl/message.h"

void LogToolkitError(int severity, const std::string& source, const std::string& toolkit,
                     long code, const std::string& description, long native,
                     const std::string& symbol, const std::string& text, int error_number) {
  // The seven values are streamed into the entry in this order, which decides which value fills
  // which place in the message.
  Message entry = Message("")["ZTLQXS0004E"];
  entry << toolkit << code << description << symbol << native << text << error_number;
  // The logger is built with severity 1 and the call's real severity is streamed just before the
  // text.
  CLogMsg log(source, "", LogSeverity(1));
  log << LogSeverity(severity) << entry.Text() << std::flush;
}

void LogGeneralException(const std::exception& error, int severity, const std::string& source) {
  // errno is read first, before the cast or logging can change it.
  int number = errno;
  // A toolkit error seen as a plain std::exception still reports the number it captured.
  if (const auto* toolkit = dynamic_cast<const os_toolkit_error*>(&error)) {
    number = toolkit->error_number();
  }
  LogToolkitError(severity, source, "General Exception", 0, "", 0, "", error.what(), number);
}

void LogUnknownToolkitError(const os_toolkit_error& error, int severity,
                            const std::string& source) {
  LogToolkitError(severity, source, "Unknown Toolkit", 0, "", 0, "", error.what(),
                  error.error_number());
}

namespace {
// Error must offer code(), native(), what() and error_number() plus static description() and
// symbol() that map a code to text; code and native are widened to long for the message.
template <typename Error>
void LogAs(const Error& error, const std::string& toolkit, int severity,
           const std::string& source) {
  LogToolkitError(severity, source, toolkit, static_cast<long>(error.code()),
                  Error::description(error.code()), static_cast<long>(error.native()),
                  Error::symbol(error.code()), error.what(), error.error_number());
}
}  // namespace

void LogNetworkToolkitErrorAs(const os_network_toolkit_error& error, const std::string& toolkit,
                              int severity, const std::string& source) {
  LogAs(error, toolkit, severity, source);
}
void LogThreadToolkitErrorAs(const os_thread_toolkit_error& error, const std::string& toolkit,
                             int severity, const std::string& source) {
  LogAs(error, toolkit, severity, source);
}
void LogFileToolkitErrorAs(const os_file_toolkit_error& error, const std::string& toolkit,
                           int severity, const std::string& source) {
  LogAs(error, toolkit, severity, source);
}

void LogNetworkToolkitError(const os_network_toolkit_error& error, int severity,
                            const std::string& source) {
  LogNetworkToolkitErrorAs(error, "Network Toolkit", severity, source);
}
void LogThreadToolkitError(const os_thread_toolkit_error& error, int severity,
                           const std::string& source) {
  LogThreadToolkitErrorAs(error, "Thread Toolkit", severity, source);
}
void LogFileToolkitError(const os_file_toolkit_error& error, int severity,
                         const std::string& source) {
  LogFileToolkitErrorAs(error, "File Toolkit", severity, source);
}
