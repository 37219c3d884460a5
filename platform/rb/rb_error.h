// The error the configuration-store client throws. It is a VRNError and is
// read with the same accessors; callers that must tell the two apart catch
// VRNRBexception first.
#pragma once

#include <string>

#include "platform/osl/vrn_error.h"

class VRNRBexception : public VRNError {
 public:
  // Severity 12 marks an error that ends the operation.
  VRNRBexception(std::string message, int64_t code = 0, int64_t severity = 12,
                 std::string file = "", int64_t line = 0, std::string operation = "")
      : VRNError(std::move(message), code, severity, std::move(file), line, std::move(operation)) {}
};

#define VRNRB_THROW(message) throw VRNRBexception((message), 0, 12, __FILE__, __LINE__)
