// The error record of a failed store or platform call, shared by the
// loaders, the savers and the configuration context: the source at
// severity 1, raised to `severity`, the catalog text of `id`, then the
// error's text, code, severity and place, in that order.
#pragma once

#include <ostream>
#include <string_view>

#include "platform/osl/log.h"
#include "platform/osl/message.h"
#include "platform/osl/vrn_error.h"

inline void LogStoreErrorRecord(const char* source, int severity, std::string_view id, const VRNError& error) {
  CLogMsg log(source, "", LogSeverity(1));
  log << LogSeverity(severity) << Message("")[id].Text() << error.What() << error.Code() << error.Severity()
      << error.Where() << std::flush;
}
