/*
 * Reads connection entries from an ini file whose path comes from VRN_CONNECTION_FILE or a fixed
 * default. The file is loaded lazily on the first lookup and kept in the mutable Ini member; after
 * a successful load, later lookups reuse it and do not see later edits to the file. GetProperty
 * adds two rules to the plain ini lookup: a missing connection-type reads as "0", and relative
 * store and application-root paths are resolved against the file's folder. GetConnectionType and
 * GetApplicationRoot are built on GetProperty.
 */
#include "platform/conn_file/connection_file.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdlib>
#include <iostream>

#include "platform/osl/strings.h"
#include "platform/osl/vrn_error.h"

const std::string& VRNConnFileProperties::GetAPPLICATION_ROOT() {
  static const std::string name = "application-root";
  return name;
}
const std::string& VRNConnFileProperties::GetSTORE() {
  static const std::string name = "store";
  return name;
}
const std::string& VRNConnFileProperties::GetCOMPONENT_ID() {
  static const std::string name = "component-id";
  return name;
}
const std::string& VRNConnFileProperties::GetCONNECTION_TYPE() {
  static const std::string name = "connection-type";
  return name;
}

std::string VRNRBConnectionFile::DefaultPath() {
  const char* named = std::getenv("VRN_CONNECTION_FILE");
  // An empty variable counts as unset.
  if (named && *named) return named;
  return "/etc/ztl-vrn/connections.ini";
}

VRNRBConnectionFile::VRNRBConnectionFile() : path_(DefaultPath()) {}
VRNRBConnectionFile::VRNRBConnectionFile(const std::string& path) : path_(path) {}

const Ini& VRNRBConnectionFile::Document() const {
  if (!loaded_) {
    struct stat info;
    // Checked before Load, so a missing path or a path that is not a regular file throws a
    // VRNError naming the path. loaded_ stays false in that case, so a later call tries again.
    if (stat(path_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      VRN_THROW("connection file " + path_ + " does not exist (set VRN_CONNECTION_FILE)", 0, 12);
    }
    ini_.Load(path_);
    loaded_ = true;
  }
  return ini_;
}

std::string VRNRBConnectionFile::GetProperty(const std::string& entry,
                                             const std::string& property) const {
  const Ini& ini = Document();
  if (!ini.isGroupExist(entry)) {
    VRN_THROW("connection file " + path_ + " has no entry [" + entry + "]", 0, 12);
  }
  if (!ini.isKeyExist(entry, property)) {
    // Only connection-type has a default; every other missing key throws.
    if (StrCmpI(property, VRNConnFileProperties::GetCONNECTION_TYPE())) return "0";
    VRN_THROW("connection file " + path_ + ": entry [" + entry + "] has no key " + property, 0, 12);
  }
  std::string value = ini.GetKeyValue(entry, property);
  bool is_path = StrCmpI(property, VRNConnFileProperties::GetSTORE()) ||
                 StrCmpI(property, VRNConnFileProperties::GetAPPLICATION_ROOT());
  // With path_ /x/connections.ini and "store = data/store.db", the result is /x/data/store.db. A
  // path_ without a slash resolves against ".", and an empty value or one starting with '/' is
  // returned unchanged.
  if (is_path && !value.empty() && value[0] != '/') {
    size_t slash = path_.rfind('/');
    std::string resolved = slash == std::string::npos ? std::string(".") : path_.substr(0, slash);
    resolved.append(1, '/');
    resolved.append(value);
    value = std::move(resolved);
  }
  return value;
}

int32_t VRNRBConnectionFile::GetConnectionType(const std::string& entry) const {
  std::string text = GetProperty(entry, VRNConnFileProperties::GetCONNECTION_TYPE());
  int32_t type = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), type);
  // The whole text must be an integer, with an optional leading minus. "2" gives 2, while "two",
  // "2x" or an empty value throw. A number outside int32_t fails through result.ec.
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    VRN_THROW("connection file " + path_ + ": entry [" + entry + "] has connection-type \"" +
                  text + "\", which is not an integer",
              0, 12);
  }
  return type;
}

// Every error is reduced to one line on stderr and "" is returned, so callers must treat "" as
// failure.
std::string GetApplicationRoot(const std::string& entry) {
  try {
    VRNRBConnectionFile file;
    return file.GetProperty(entry, VRNConnFileProperties::GetAPPLICATION_ROOT());
  } catch (const VRNError& error) {
    std::cerr << "cannot get application root" << ": " << error << std::endl;
  } catch (...) {
    std::cerr << "cannot get application root" << "." << std::endl;
  }
  return "";
}
