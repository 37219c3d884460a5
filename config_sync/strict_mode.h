// The process-wide stop-on-first-error flag. False at start; the
// initialization command's strict switch sets it (through the configuration
// context) and nothing in the programs clears it.
//
// While it is set, a configuration-server error on an optional process
// configuration item makes the loader stop with false after its log
// record, and a failed write of an item makes the saver stop with false,
// instead of going on with the default or the next item.
#pragma once

bool StrictMode();
void EnableStrictMode();

// Clears the flag (tests only).
void ResetStrictModeForTesting();
