/*
 * Places the edition ini and writes property changes into it. The constructor picks the path,
 * SetProperty only collects values in pending_, and Flush merges them onto the file's current
 * content and writes it.
 */
#include "platform/osl/hpn_ini.h"

#include <cstdlib>

#include "platform/osl/vrn_error.h"
#include "platform/toolkit/path.h"

VrnHPNIni::VrnHPNIni(const std::string& application, bool) {
  // Only a single file name is accepted, so the ini cannot land outside its folder.
  if (application == "." || application == ".." ||
      application.find_first_of("/\\") != std::string::npos ||
      application.find('\0') != std::string::npos) {
    VRN_THROW("Invalid application name for the edition ini: " + application, 0, 12);
  }
  // An empty name gives "vrn_hpn.ini".
  std::string file = (application.empty() ? std::string("vrn_hpn") : application) + ".ini";
  const char* dir = std::getenv("VRN_HPN_INI_DIR");
  if (dir && *dir) {
    os_path p{std::string(dir)};
    p.cd(file);
    path_ = p.str();
  } else {
    // Without VRN_HPN_INI_DIR, or with it empty, the path is relative to the working directory.
    path_ = file;
  }
}

void VrnHPNIni::SetProperty(const std::string& group, const std::string& key,
                            const std::string& value) {
  pending_.SetKeyValue(group, key, value);
}

void VrnHPNIni::Flush() {
  Ini document;
  // Keys already in the file and not set here are kept.
  if (os_file_system::exists(path_)) document.Load(path_);
  for (const auto& group : pending_) {
    document.InsertNewGroup(group.name);  // an empty group is written too
    for (const auto& [key, value] : group.keys) document.SetKeyValue(group.name, key, value);
  }
  document.FlushIniDataToFile(path_);
}
