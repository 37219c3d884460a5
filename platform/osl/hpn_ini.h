// Writer of an application's edition ini.
//
// The file is "<application>.ini" ("vrn_hpn.ini" for an empty application
// name) in the folder named by the environment variable VRN_HPN_INI_DIR,
// or in the working directory when that variable is unset or empty.
// SetProperty collects values; Flush reads the file as it is on disk (when
// there is one), sets the collected values over it, so that keys nobody set
// stay, and writes it back in one piece. An application name that holds a
// path separator or is "." or ".." is refused with VRNError, as is a file
// that cannot be read or written.
#pragma once

#include <string>

#include "platform/osl/ini.h"

class VrnHPNIni {
 public:
  // The flag is accepted for callers and unused.
  explicit VrnHPNIni(const std::string& application, bool flag = false);

  void SetProperty(const std::string& group, const std::string& key,
                   const std::string& value);
  void Flush();

  // Where Flush writes.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  Ini pending_;
};
