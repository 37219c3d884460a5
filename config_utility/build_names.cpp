#include "config_utility/build_names.h"

#include "config_utility/ini_define_filter.h"
#include "platform/osl/vrn_error.h"

void CheckBuildName(const std::string& name, const std::string& what, const std::string& where) {
  if (name.find('/') != std::string::npos) {
    VRN_THROW("The " + what + " name \"" + name + "\" in " + where +
                  " holds \"/\"; such a name cannot be stored",
              99, 12);
  }
  if (name == "." || name == "..") {
    VRN_THROW("The " + what + " name \"" + name + "\" in " + where +
                  " is a path step (\".\" or \"..\"); such a name cannot be stored",
              99, 12);
  }
}
