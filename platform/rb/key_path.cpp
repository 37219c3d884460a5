/*
 * Converts between lists of key names and key path text. Each name is escaped with VRNRBEncodeName
 * and the names are joined either under the fixed prefix (full form) or on their own (relative
 * form). VRNRBSplitKeyPath reverses either form, decoding each name with VRNRBDecodeName. Encoding
 * and decoding are inverses, so a name holding "/" or "%" survives a round trip.
 */
#include "platform/rb/key_path.h"

#include "platform/rb/rb_error.h"

const std::string& VRNRBKeyPathPrefix() {
  static const std::string prefix = "/ZTL_Software/vrnkel/Config";
  return prefix;
}

std::string VRNRBEncodeName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    // '%' must be escaped too, or a name such as "a%2Fb" would come back as "a/b".
    if (c == '/') out += "%2F";
    else if (c == '%') out += "%25";
    else out += c;
  }
  return out;
}

std::string VRNRBDecodeName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // substr clips at the end, so a trailing "%" or "%2" gives a code shorter than two characters,
    // which matches neither escape and throws.
    std::string_view code = text.substr(i + 1, 2);
    if (code == "2F" || code == "2f") out += '/';
    else if (code == "25") out += '%';
    else VRNRB_THROW("bad escape in key name \"" + std::string(text) + "\" (use %2F or %25)");
    i += 2;
  }
  return out;
}

std::string VRNRBJoinRelativePath(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += '/';
    out += VRNRBEncodeName(names[i]);
  }
  return out;
}

std::string VRNRBJoinKeyPath(const std::vector<std::string>& names) {
  std::string out = VRNRBKeyPathPrefix();
  for (const std::string& name : names) {
    out += '/';
    out += VRNRBEncodeName(name);
  }
  return out;
}

std::vector<std::string> VRNRBSplitKeyPath(std::string_view path, bool* absolute) {
  const std::string& prefix = VRNRBKeyPathPrefix();
  bool is_absolute = false;
  // The prefix counts only when "/" or the end of the text follows it, so a longer first segment
  // that merely starts with it stays relative.
  if (path.size() >= prefix.size() && path.substr(0, prefix.size()) == prefix &&
      (path.size() == prefix.size() || path[prefix.size()] == '/')) {
    is_absolute = true;
    path.remove_prefix(prefix.size());
  }
  if (absolute) *absolute = is_absolute;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::vector<std::string> names;
  if (path.empty()) return names;
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (part.empty()) VRNRB_THROW("key path \"" + std::string(path) + "\" has an empty name");
    names.push_back(VRNRBDecodeName(part));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return names;
}
