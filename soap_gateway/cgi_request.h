// Request intake: only a POST with a content type and a sound content
// length gets its body read.
#pragma once

#include <cstdint>
#include <string>

#include "soap_gateway/cgi_io.h"

// Default of ZTL_VRN_QX_MAX_REQUEST_BYTES: 16 MiB.
constexpr int64_t kDefaultMaxRequestBytes = 16 * 1024 * 1024;

// The largest request body the gateway accepts: ZTL_VRN_QX_MAX_REQUEST_BYTES
// (instance form first), else the default. A value that is not a number
// from 1 to 2147483647 is a server fault.
int64_t GetMaxRequestBytes(const std::string& instance);

// Default of ZTL_VRN_QX_MAX_ELEMENTS.
constexpr int64_t kDefaultMaxRequestElements = 10000;

// The most elements one request document may hold: ZTL_VRN_QX_MAX_ELEMENTS
// (instance form first), else the default; an invalid value is a server
// fault, as for the request size.
int64_t GetMaxElements(const std::string& instance);

// Checks the request method and the content headers and reads the body
// from in; throws CQxSoapFault. The content length is checked against the
// limit before any memory is reserved or any byte is read, and a body that
// ends before its announced length is refused.
void ReadCgiRequest(std::string& body, CCgiInput& in);

// Reads exactly length bytes into body; throws CQxSoapFault when memory is
// short or the input ends first.
void ReadRequestBody(int32_t length, std::string& body, CCgiInput& in);
