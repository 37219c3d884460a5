// Small file-system queries and changes of the portability layer. None of
// them throws.
#pragma once

#include <string>
#include <string_view>

// True when the path names an existing directory (links followed).
bool IsDir(const std::string& path);

class Osl_File_System {
 public:
  // Removes a file (or an empty directory). True when it was removed.
  static bool remove(const std::string& path);
  static bool exists(const std::string& path);
};

// Writes data through SaveFileSafely (safe_save.h), so that a failed or
// killed write never leaves a half-written file in place of the old one. An existing file keeps its permissions; a new one gets 0666 less the
// umask. False when anything fails (the temporary file is then removed),
// with the reason in *error when error is given.
bool SaveFileReplacing(const std::string& path, std::string_view data,
                       std::string* error = nullptr);

// As SaveFileReplacing, but the file is owner-only (0600) from its first
// byte to the end, whatever the old file's permissions: for files that hold
// secrets.
bool SavePrivateFileReplacing(const std::string& path, std::string_view data,
                              std::string* error = nullptr);
