// Errors thrown by the operating-system toolkit. Each carries the toolkit's
// own code, the native error number captured when it was raised, and a
// text; `symbol` and `description` name a code. It also keeps the value of
// errno at the moment it was built (or the one its thrower passes), so that
// a later report shows the error number of the failure and not whatever
// errno holds by then.
#pragma once

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>

class os_toolkit_error : public std::runtime_error {
 public:
  os_toolkit_error(int64_t code, int64_t native, const std::string& text)
      : std::runtime_error(text), code_(code), native_(native), errno_(errno) {}
  os_toolkit_error(int64_t code, int64_t native, const std::string& text,
                   int error_number)
      : std::runtime_error(text), code_(code), native_(native), errno_(error_number) {}
  int64_t code() const { return code_; }
  int64_t native() const { return native_; }
  // errno as captured when the error was built.
  int error_number() const { return errno_; }

 private:
  int64_t code_;
  int64_t native_;
  int errno_;
};

// Toolkit codes shared by the three kinds.
enum os_toolkit_code : int64_t {
  os_ok = 0,
  os_not_found = 1,
  os_access_denied = 2,
  os_invalid_argument = 3,
  os_io_error = 4,
  os_timeout = 5,
  os_connection_refused = 6,
  os_connection_closed = 7,
  os_host_not_found = 8,
  os_resource_exhausted = 9,
  os_not_initialized = 10,
  os_unknown_error = 11,
};

const char* os_toolkit_symbol(int64_t code);
const char* os_toolkit_description(int64_t code);

#define VRN_DECLARE_TOOLKIT_ERROR(name)                                   \
  class name : public os_toolkit_error {                                  \
   public:                                                                \
    using os_toolkit_error::os_toolkit_error;                             \
    static std::string symbol(int64_t c) { return os_toolkit_symbol(c); } \
    static std::string description(int64_t c) {                          \
      return os_toolkit_description(c);                                   \
    }                                                                     \
  };

VRN_DECLARE_TOOLKIT_ERROR(os_network_toolkit_error)
VRN_DECLARE_TOOLKIT_ERROR(os_thread_toolkit_error)
VRN_DECLARE_TOOLKIT_ERROR(os_file_toolkit_error)
// Dates and times given values they cannot hold.
VRN_DECLARE_TOOLKIT_ERROR(os_time_toolkit_error)

#undef VRN_DECLARE_TOOLKIT_ERROR

// Maps an errno value onto a toolkit code.
int64_t os_toolkit_code_from_errno(int err);
