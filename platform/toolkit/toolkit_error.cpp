/*
 * Maps toolkit codes to their symbol and description through one table indexed by the code, and
 * maps errno values onto toolkit codes.
 */
#include "platform/toolkit/toolkit_error.h"

#include <cerrno>

namespace {
struct CodeText {
  const char* symbol;
  const char* description;
};
// Row i describes code i, so the rows follow the order of os_toolkit_code; a new code needs its
// row at the matching index.
constexpr CodeText kCodes[] = {
    {"OS_OK", "no error"},
    {"OS_NOT_FOUND", "the object was not found"},
    {"OS_ACCESS_DENIED", "access was denied"},
    {"OS_INVALID_ARGUMENT", "an argument was not valid"},
    {"OS_IO_ERROR", "an input or output operation failed"},
    {"OS_TIMEOUT", "the operation timed out"},
    {"OS_CONNECTION_REFUSED", "the connection was refused"},
    {"OS_CONNECTION_CLOSED", "the connection was closed by the peer"},
    {"OS_HOST_NOT_FOUND", "the host name could not be resolved"},
    {"OS_RESOURCE_EXHAUSTED", "a resource is exhausted"},
    {"OS_NOT_INITIALIZED", "the toolkit is not initialised"},
    {"OS_UNKNOWN_ERROR", "an unknown error occurred"},
};
// The row count bounds both lookups, so a code of 12 or -1 gets the unknown-error text instead of
// reading outside the table.
constexpr int64_t kCodeCount = sizeof kCodes / sizeof kCodes[0];
}  // namespace

const char* os_toolkit_symbol(int64_t code) {
  return (code >= 0 && code < kCodeCount) ? kCodes[code].symbol : "OS_UNKNOWN_ERROR";
}

const char* os_toolkit_description(int64_t code) {
  return (code >= 0 && code < kCodeCount) ? kCodes[code].description
                                          : "an unknown error occurred";
}

// Several errno values share one code: EACCES and EPERM are both access denied, ECONNRESET and
// EPIPE a closed connection, and ENOMEM, EMFILE, ENFILE and ENOSPC all resource exhausted; any
// other value becomes os_unknown_error.
int64_t os_toolkit_code_from_errno(int err) {
  switch (err) {
    case 0: return os_ok;
    case ENOENT: return os_not_found;
    case EACCES: case EPERM: return os_access_denied;
    case EINVAL: return os_invalid_argument;
    case EIO: return os_io_error;
    case ETIMEDOUT: return os_timeout;
    case ECONNREFUSED: return os_connection_refused;
    case ECONNRESET: case EPIPE: return os_connection_closed;
    case ENOMEM: case EMFILE: case ENFILE: case ENOSPC: return os_resource_exhausted;
    default: return os_unknown_error;
  }
}
