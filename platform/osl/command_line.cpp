/*
 * Splits each argument into a (name, value) pair as it is added and keeps the pairs in order in
 * options_. Lookups scan from the front, so the first occurrence of a name answers. ReadOption
 * walks the same list through cursor_, and RemoveOption adjusts cursor_ so that it keeps pointing
 * at the same argument.
 */
#include "platform/osl/command_line.h"

VRNCommandLine::VRNCommandLine(int argc, const char* const* argv) {
  // A null argv or a null argv[0] leaves the program name empty instead of failing; null entries
  // among the arguments are skipped.
  if (argc > 0 && argv && argv[0]) program_ = argv[0];
  for (int i = 1; i < argc && argv; ++i) {
    if (argv[i]) Add(argv[i]);
  }
}

VRNCommandLine::VRNCommandLine(const std::vector<std::string>& arguments) {
  for (const auto& a : arguments) Add(a);
}

void VRNCommandLine::Add(std::string_view argument) {
  // An argument shorter than two bytes or not led by '-' is free: a lone "-" and "x=y" both get an
  // empty name.
  if (argument.size() < 2 || argument[0] != '-') {
    options_.emplace_back(std::string(), std::string(argument));
    return;
  }
  size_t eq = argument.find('=');
  if (eq == std::string_view::npos) {
    options_.emplace_back(std::string(argument), std::string());
  } else {
    // The split is at the first '=' only: "-d=A=B,C" gives name "-d" and value "A=B,C".
    options_.emplace_back(std::string(argument.substr(0, eq)),
                          std::string(argument.substr(eq + 1)));
  }
}

const std::pair<std::string, std::string>* VRNCommandLine::Find(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (const auto& o : options_) {
    if (o.first == name) return &o;
  }
  return nullptr;
}

bool VRNCommandLine::HasOption(std::string_view name) const { return Find(name) != nullptr; }

std::string VRNCommandLine::GetOptionValue(std::string_view name) const {
  const auto* o = Find(name);
  return o ? o->second : std::string();
}

bool VRNCommandLine::FindAndReadOption(std::string_view name, std::string& value) const {
  const auto* o = Find(name);
  value = o ? o->second : std::string();
  return o != nullptr;
}

bool VRNCommandLine::ReadOption(std::string& name, std::string& value) {
  if (!IsMore()) {
    name.clear();
    value.clear();
    return false;
  }
  name = options_[cursor_].first;
  value = options_[cursor_].second;
  ++cursor_;
  return true;
}

void VRNCommandLine::PushOption(const std::string& name, const std::string& value) {
  options_.emplace_back(name, value);
}

bool VRNCommandLine::RemoveOption(std::string_view name, bool all) {
  bool removed = false;
  for (size_t i = 0; i < options_.size();) {
    // An empty name never matches, so free arguments, whose names are empty, cannot be removed
    // this way.
    if (!name.empty() && options_[i].first == name) {
      // With the cursor at 2 over "-a","-b","-c", erasing "-a" at index 0 moves "-c" to index 1,
      // and the cursor moves down with it.
      options_.erase(options_.begin() + static_cast<std::ptrdiff_t>(i));
      if (i < cursor_) --cursor_;  // keep the reading position on its argument
      removed = true;
      if (!all) break;
    } else {
      ++i;
    }
  }
  return removed;
}
