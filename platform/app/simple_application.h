// The base of a console program: it keeps the program's parsed command line
// and its application name, and prints the usage lines a program registers.
// A program derives from it, calls Init first and reads its options from
// GetCommandLine afterwards.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/osl/command_line.h"

class VRNSimpleApplication {
 public:
  VRNSimpleApplication() = default;
  virtual ~VRNSimpleApplication() = default;
  VRNSimpleApplication(const VRNSimpleApplication&) = delete;
  VRNSimpleApplication& operator=(const VRNSimpleApplication&) = delete;

  // Writes "Usage: <program>" and then every registered usage line, one a
  // line and indented by a tab, to standard error.
  virtual void DisplayUsage();

  // Parses the arguments (argv[0] is the program) and records the
  // application name. False, with nothing recorded, when there is no
  // argument vector, an argument is missing (a null pointer), or the
  // application name is empty.
  virtual bool Init(int argc, char** argv, const std::string& application_name);
  bool Init(int argc, const char* const* argv, const std::string& application_name);

  bool IsInitialized() const { return initialized_; }
  const std::string& GetApplicationName() const { return application_name_; }
  // The program as named on the command line (argv[0]).
  const std::string& GetProgramName() const { return command_line_.ProgramName(); }
  const VRNCommandLine& GetCommandLine() const { return command_line_; }
  VRNCommandLine& GetCommandLine() { return command_line_; }

  void AddUsageLine(const std::string& line) { usage_lines_.push_back(line); }
  const std::vector<std::string>& GetUsageLines() const { return usage_lines_; }
  // The usage text DisplayUsage writes.
  void WriteUsage(std::ostream& out) const;

 private:
  bool initialized_ = false;
  std::string application_name_;
  VRNCommandLine command_line_;
  std::vector<std::string> usage_lines_;
};
