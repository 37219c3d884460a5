// The one exception that leaves the XML document wrapper; its message
// names the operation that failed.
#pragma once

#include <string>
#include <utility>

class CXmlDocException {
 public:
  explicit CXmlDocException(std::string message) : message_(std::move(message)) {}
  // What failed, in which operation.
  const std::string& GetMessage() const { return message_; }

 private:
  std::string message_;
};
