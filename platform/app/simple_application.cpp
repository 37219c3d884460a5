/*
 * Implements VRNSimpleApplication's initialisation and usage printing.
 */
#include "platform/app/simple_application.h"

#include <iostream>

void VRNSimpleApplication::WriteUsage(std::ostream& out) const {
  // Falls back to the application name when argv[0] was empty.
  out << "Usage: " << (GetProgramName().empty() ? application_name_ : GetProgramName()) << '\n';
  for (const std::string& line : usage_lines_) out << '\t' << line << '\n';
  out.flush();
}

void VRNSimpleApplication::DisplayUsage() { WriteUsage(std::cerr); }

bool VRNSimpleApplication::Init(int argc, char** argv, const std::string& application_name) {
  return Init(argc, const_cast<const char* const*>(argv), application_name);
}

bool VRNSimpleApplication::Init(int argc, const char* const* argv, const std::string& application_name) {
  // All checks precede any store, so a refused call leaves the object uninitialised with an empty
  // command line.
  if (argc < 1 || argv == nullptr || application_name.empty()) return false;
  for (int i = 0; i < argc; ++i) {
    if (argv[i] == nullptr) return false;
  }
  command_line_ = VRNCommandLine(argc, argv);
  application_name_ = application_name;
  initialized_ = true;
  return true;
}
