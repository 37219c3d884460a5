// One log line for failures of the operating-system toolkit: the catalog
// entry ZTLQXS0004E with the toolkit's name, the code, its description and
// symbol, the native code, the error's text and an error number, written as
// one record with the given source and severity.
//
// The error number is the errno captured when a toolkit error was built
// (os_toolkit_error::error_number), so that the line shows the failure's
// own number; for other exceptions it is errno at the time of the call.
#pragma once

#include <cerrno>
#include <exception>
#include <string>

#include "platform/toolkit/toolkit_error.h"

// `error_number` defaults to errno at the call.
void LogToolkitError(int severity, const std::string& source, const std::string& toolkit,
                     long code, const std::string& description, long native,
                     const std::string& symbol, const std::string& text,
                     int error_number = errno);

// "General Exception": code 0, no description, native 0, no symbol, what().
// A toolkit error passed here still reports the errno it captured.
void LogGeneralException(const std::exception& error, int severity, const std::string& source);
// "Unknown Toolkit": a toolkit error of no known kind, logged like a
// general exception.
void LogUnknownToolkitError(const os_toolkit_error& error, int severity,
                            const std::string& source);

void LogNetworkToolkitError(const os_network_toolkit_error& error, int severity,
                            const std::string& source);
void LogThreadToolkitError(const os_thread_toolkit_error& error, int severity,
                           const std::string& source);
void LogFileToolkitError(const os_file_toolkit_error& error, int severity,
                         const std::string& source);

// The same under another toolkit name.
void LogNetworkToolkitErrorAs(const os_network_toolkit_error& error, const std::string& toolkit,
                              int severity, const std::string& source);
void LogThreadToolkitErrorAs(const os_thread_toolkit_error& error, const std::string& toolkit,
                             int severity, const std::string& source);
void LogFileToolkitErrorAs(const os_file_toolkit_error& error, const std::string& toolkit,
                           int severity, const std::string& source);
