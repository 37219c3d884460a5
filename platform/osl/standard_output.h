// What a program says when its standard output cannot be written (a full
// disk, /dev/full, a closed pipe): one line on standard error, and the
// failure's exit code, also where the output was the last thing left to
// do.
#pragma once

#include <string_view>

inline constexpr std::string_view kCannotWriteStandardOutput = "Cannot write to standard output";

// Flushes std::cout; true when everything written to it reached it.
bool StandardOutputWritten();

// "<program>: Cannot write to standard output" on standard error, with
// "; <done>" when the work was done before the output failed (so that the
// user knows it need not, or must not, be run again).
void SayStandardOutputFailed(std::string_view done = {});
