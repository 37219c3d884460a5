/*
 * Maps each switch to its variable through one shared check, run anew at every call, that the
 * value equals "1" exactly.
 */
#include "text/error_switches.h"

#include <cstdlib>
#include <cstring>

namespace {
bool SwitchOn(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::strcmp(value, "1") == 0;
}
}  // namespace

bool IgnoreFatalErrors() { return SwitchOn("QX_IGN_FATAL"); }
bool IgnoreOsErrors() { return SwitchOn("QX_IGN_OS"); }
bool InfoErrorsEnabled() { return SwitchOn("QX_INF_ERR"); }
