// The parsed command line of a program.
//
// Every argument is one entry of (name, value), kept in order:
//   "-name=value"  name "-name", value "value" (split at the first "=", so
//                  the value may hold further "=" and may be empty)
//   "-name"        name "-name", empty value (a flag)
//   anything else  a free argument: empty name, the whole argument as value
//                  ("SchemaType=Quillex" and a lone "-" are free arguments)
// Names compare exactly, letter case included. When a name occurs more than
// once, the lookups answer with its first occurrence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class VRNCommandLine {
 public:
  VRNCommandLine() = default;
  // argv[0] is the program name; the arguments follow it.
  VRNCommandLine(int argc, const char* const* argv);
  VRNCommandLine(int argc, char** argv)
      : VRNCommandLine(argc, const_cast<const char* const*>(argv)) {}
  // Only arguments, no program name.
  explicit VRNCommandLine(const std::vector<std::string>& arguments);

  // Present as an option (a free argument never matches, nor does "").
  bool HasOption(std::string_view name) const;
  // The option's value; empty when absent or given without a value.
  std::string GetOptionValue(std::string_view name) const;
  // True when present; value receives its value (cleared when absent).
  bool FindAndReadOption(std::string_view name, std::string& value) const;

  // Reading in order: IsMore tells whether an argument is left, ReadOption
  // hands out the next one (an empty name for a free argument) and returns
  // false, clearing both outs, when none is left.
  bool IsMore() const { return cursor_ < options_.size(); }
  bool ReadOption(std::string& name, std::string& value);
  void Rewind() { cursor_ = 0; }

  // Appends an option at the end.
  void PushOption(const std::string& name, const std::string& value);
  // Removes every occurrence of the option when `all` is true, else the
  // first one. Returns true when something was removed.
  bool RemoveOption(std::string_view name, bool all = true);

  const std::string& ProgramName() const { return program_; }
  size_t Count() const { return options_.size(); }
  const std::vector<std::pair<std::string, std::string>>& Options() const { return options_; }

 private:
  void Add(std::string_view argument);
  const std::pair<std::string, std::string>* Find(std::string_view name) const;

  std::string program_;
  std::vector<std::pair<std::string, std::string>> options_;
  size_t cursor_ = 0;
};
