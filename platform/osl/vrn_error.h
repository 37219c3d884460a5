// The error every layer of the tool set throws: a message, a code, a
// severity and the place it was raised. Thrown by value, caught by reference.
// Deliberately not derived from std::exception: callers tell it apart from
// standard exceptions by catch order.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

class VRNError {
 public:
  // `operation` names what failed ("VRNRBStore::BeginTransaction") where
  // the source line alone would not tell (a helper that throws for many
  // callers).
  VRNError(std::string message, int64_t code, int64_t severity,
           std::string file = "", int64_t line = 0, std::string operation = "");
  virtual ~VRNError() = default;

  const std::string& What() const { return message_; }
  int64_t Code() const { return code_; }
  int64_t Severity() const { return severity_; }
  // "file:line", "operation (file:line)" when the error names its
  // operation, or "" when it carries no place. The build names sources
  // relative to the source tree (-ffile-prefix-map), so no place shows the
  // build machine's folders.
  std::string Where() const;
  const std::string& Operation() const { return operation_; }
  const std::string& File() const { return file_; }
  int64_t Line() const { return line_; }

 private:
  std::string message_;
  int64_t code_;
  int64_t severity_;
  std::string file_;
  int64_t line_;
  std::string operation_;
};

// The error as a user reads it: its message. The code, severity and
// place are for log records that ask for them (What, Code, Severity,
// Where), never for the console.
std::ostream& operator<<(std::ostream& out, const VRNError& error);

#define VRN_THROW(message, code, severity) \
  throw VRNError((message), (code), (severity), __FILE__, __LINE__)
