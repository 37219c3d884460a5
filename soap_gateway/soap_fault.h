// The gateway's one error record. Every step of a request throws it by
// value; the request road catches it by reference and answers the client
// with a SOAP fault built from its fields.
#pragma once

#include <cstdint>
#include <string>

class CQxSoapFault {
 public:
  // kind 1 is a server fault; every other kind is a client fault (the
  // gateway throws 0 for those).
  static constexpr int32_t kClient = 0;
  static constexpr int32_t kServer = 1;

  CQxSoapFault(int32_t kind, std::string message, int32_t errorNumber, std::string errorText)
      : m_kind(kind), m_message(std::move(message)), m_errorNumber(errorNumber), m_errorText(std::move(errorText)) {}
  CQxSoapFault(const CQxSoapFault&) = default;
  ~CQxSoapFault() = default;

  int32_t m_kind;
  // Short text naming the failure: the first half of the faultstring.
  std::string m_message;
  // Number for the fault detail.
  int32_t m_errorNumber;
  // Detail text: a parser report, the server's error string, or empty.
  std::string m_errorText;
};
