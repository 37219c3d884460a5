// The connection file: an ini file named by VRN_CONNECTION_FILE (default
// /etc/ztl-vrn/connections.ini) with one group per connection entry ("qx",
// "configserver", ...). Keys of an entry:
//   application-root  the installation's application root
//   store             the configuration store file
//   component-id      the component id the process connector reports
//   connection-type   an integer, default 0
// A relative store or application-root path is taken from the connection
// file's folder. A missing file, entry or key throws VRNError.
#pragma once

#include <string>

#include "platform/osl/ini.h"

// Property names of a connection entry.
class VRNConnFileProperties {
 public:
  static const std::string& GetAPPLICATION_ROOT();  // "application-root"
  static const std::string& GetSTORE();             // "store"
  static const std::string& GetCOMPONENT_ID();      // "component-id"
  static const std::string& GetCONNECTION_TYPE();   // "connection-type"
};

class VRNRBConnectionFile {
 public:
  // The file named by VRN_CONNECTION_FILE, else the default path.
  VRNRBConnectionFile();
  explicit VRNRBConnectionFile(const std::string& path);

  // The property of the entry; paths (application-root, store) come back
  // resolved against the file's folder; connection-type defaults to "0".
  // Throws VRNError when the file, the entry or the key is missing.
  std::string GetProperty(const std::string& entry, const std::string& property) const;
  // connection-type as a number; throws VRNError when it is not an integer.
  int32_t GetConnectionType(const std::string& entry) const;

  const std::string& Path() const { return path_; }
  static std::string DefaultPath();

 private:
  const Ini& Document() const;
  std::string path_;
  mutable bool loaded_ = false;
  mutable Ini ini_;
};

// The application root of the entry, or "" when it cannot be read (with one
// line on the error stream saying why). The programs' way to find their
// installation.
std::string GetApplicationRoot(const std::string& entry);
