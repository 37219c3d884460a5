// The trace records of a build, an automatic update and an extraction:
// one or more per object they touch, so written without a record object
// or a joined text (CLog::WritePieces).
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/osl/log.h"

namespace build_log {

// A record of the text (severity 1 unless said).
inline void Log(std::string_view text, int severity = 1) {
  CLog::Instance().WritePieces(severity, "", {text});
}

// A record of the pieces one after another.
inline void Log(std::initializer_list<std::string_view> pieces, int severity = 1) {
  CLog::Instance().WritePieces(severity, "", pieces);
}

}  // namespace build_log
