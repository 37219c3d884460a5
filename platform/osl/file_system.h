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
// killed write never leaves a half-written file in place of the old one.
// An existing file keeps its owner, group and permissions; a new one gets
// 0666 less the umask. False when anything fails (the temporary file is
// then removed), with the reason in *error when error is given.
bool SaveFileReplacing(const std::string& path, std::string_view data,
                       std::string* error = nullptr);

// As SaveFileReplacing, for files that hold secrets: owner-only from its
// first byte to the end. A new file gets 0600; an existing one keeps its
// owner and group and loses what its permissions gave others than its
// owner.
bool SavePrivateFileReplacing(const std::string& path, std::string_view data,
                              std::string* error = nullptr);
