// Error records of the settings library: a CLogMsg built with the source and
// severity 1, then LogSeverity 3, then the catalog text and the details.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "platform/osl/log.h"
#include "platform/osl/message.h"

namespace vrn_settings {

// Source, severity 3, the message text with its arguments (one blank each).
template <typename... Args>
void LogErrorWithArgs(const std::string& source, std::string_view id, const Args&... args) {
  Message m = Message("")[id];
  ((m << args), ...);
  CLogMsg log(source, "", LogSeverity(1));
  log << LogSeverity(3) << m.Text() << std::flush;
}

// Source, severity 3, the message text, then the extra texts as further
// parts of the record. The record names its source once: the log line
// already shows it.
template <typename... Extras>
void LogErrorWithExtras(const std::string& source, std::string_view id, const Extras&... extras) {
  CLogMsg log(source, "", LogSeverity(1));
  log << LogSeverity(3) << Message("")[id].Text();
  ((log << extras), ...);
  log << std::flush;
}

}  // namespace vrn_settings
