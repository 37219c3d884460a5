// Replacing a file's contents safely: the text goes to a temporary file
// beside the target (created with mode 0600, so it is private from its
// first byte) and is renamed over the target only when it is complete. A
// failed write leaves the old file as it was and no temporary file behind.
#pragma once

#include <string>
#include <string_view>

enum class SafeFileMode {
  // The target's current permissions, or 0666 less the umask for a new file.
  kKeepOrDefault,
  // Owner read and write only (0600), whatever the target had before.
  kOwnerOnly,
};

// True when the file now holds exactly `text`. On failure returns false and,
// when `error` is given, sets it to the reason (strerror text).
bool SaveFileSafely(const std::string& path, std::string_view text, SafeFileMode mode,
                    std::string* error = nullptr);
