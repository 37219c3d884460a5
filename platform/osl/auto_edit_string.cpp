/*
 * Expands "$(name)" references with one left-to-right scan per text, copying literal runs to the
 * output and re-entering ResolveText on each inserted value while the depth budget lasts.
 */
#include "platform/osl/auto_edit_string.h"

void VRNAutoEditString::AddVariable(const std::string& name, const std::string& value) {
  variables_[name] = value;
}

std::string VRNAutoEditString::Resolve(bool recursive) const {
  return ResolveText(pattern_, recursive ? kMaxDepth : 0);
}

std::string VRNAutoEditString::ResolveText(std::string_view text, int depth) const {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = text.find("$(", pos);
    if (start == std::string_view::npos) break;
    size_t close = text.find(')', start + 2);
    if (close == std::string_view::npos) break;
    out.append(text, pos, start - pos);
    std::string_view name = text.substr(start + 2, close - start - 2);
    // An empty name is never looked up, so "$()" stays as written.
    auto it = name.empty() ? variables_.end() : variables_.find(std::string(name));
    if (it == variables_.end()) {
      // Left as written; the scan goes on right after "$(", so that a
      // reference nested in the unknown name's text can still resolve.
      out.append(text, start, 2);
      pos = start + 2;
      continue;
    }
    // At depth 0 the value goes in raw, so a self-referring value stops after 16 re-entries with
    // its reference intact.
    out += depth > 0 ? ResolveText(it->second, depth - 1) : it->second;
    pos = close + 1;
  }
  out.append(text, pos, std::string_view::npos);
  return out;
}
