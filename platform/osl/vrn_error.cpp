/*
 * Builds the error by moving its strings into place, formats its place for log records, and
 * streams only the message.
 */
#include "platform/osl/vrn_error.h"

#include <utility>

VRNError::VRNError(std::string message, int64_t code, int64_t severity,
                   std::string file, int64_t line, std::string operation)
    : message_(std::move(message)),
      code_(code),
      severity_(severity),
      file_(std::move(file)),
      line_(line),
      operation_(std::move(operation)) {}

std::string VRNError::Where() const {
  if (file_.empty()) return operation_;
  std::string place = file_ + ":" + std::to_string(line_);
  return operation_.empty() ? place : operation_ + " (" + place + ")";
}

std::ostream& operator<<(std::ostream& out, const VRNError& error) { return out << error.What(); }
