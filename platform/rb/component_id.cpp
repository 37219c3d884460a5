#include "platform/rb/component_id.h"

#include "platform/rb/key_path.h"

std::string VRNRB_ComponentID::GetName() const {
  if (!name_.empty()) return name_;
  size_t slash = text_.rfind('/');
  std::string last = slash == std::string::npos ? text_ : text_.substr(slash + 1);
  try {
    return VRNRBDecodeName(last);
  } catch (...) {
    return last;  // not a key path: the text as it is
  }
}
