/*
 * Holds one process-wide boolean in a function-local static that the three functions read, set and
 * clear.
 */
#include "config_sync/strict_mode.h"

namespace {
bool& StrictFlag() {
  static bool strict = false;
  return strict;
}
}  // namespace

bool StrictMode() { return StrictFlag(); }
void EnableStrictMode() { StrictFlag() = true; }
void ResetStrictModeForTesting() { StrictFlag() = false; }
