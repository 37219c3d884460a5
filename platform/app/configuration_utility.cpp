/*
 * Implements the frame that utility command classes derive from. RunUtility reads the command line
 * through the base Init, adds the usage lines, and answers a help argument with the usage. It then
 * checks the arguments against the usage lines and the second option list before calling the
 * derived Run. Output and errors go through the out_ and err_ pointers, which SetStreams can
 * redirect. ReportError writes one console line and one log-file record. A local guard calls
 * Disconnect on every return and after every caught exception.
 */
#include "platform/app/configuration_utility.h"

#include <algorithm>
#include <exception>
#include <iostream>

#include "platform/osl/log.h"
#include "platform/osl/standard_output.h"
#include "platform/osl/vrn_error.h"
#include "platform/toolkit/tokenizer.h"

// The streams are held by pointer and not owned. Streams given to SetStreams must outlive the run.
VRNConfigurationUtility::VRNConfigurationUtility() : out_(&std::cout), err_(&std::cerr) {}

VRNConfigurationUtility::~VRNConfigurationUtility() = default;

void VRNConfigurationUtility::SetStreams(std::ostream& out, std::ostream& err) {
  out_ = &out;
  err_ = &err;
}

void VRNConfigurationUtility::DisplayUsage() { WriteUsage(*err_); }

OptionCheckResult VRNConfigurationUtility::CheckOptions() { return {}; }

void VRNConfigurationUtility::AddUsageLines() {}

bool VRNConfigurationUtility::Init(int argc, char** argv, const std::string& program_name) {
  return VRNSimpleApplication::Init(argc, argv, program_name);
}

// A whole-argument match only: "-help=x" or "-H" is not a help argument.
bool VRNConfigurationUtility::IsHelpArgument(const std::string& argument) {
  return argument == "-?" || argument == "-h" || argument == "-help" || argument == "--help" ||
         argument == "/?";
}

int VRNConfigurationUtility::RunUtility(int argc, const char* const* argv,
                                        const std::string& program_name) {
  // Casts away constness so that both overloads share one body.
  return RunUtility(argc, const_cast<char**>(argv), program_name);
}

namespace {

// The option a usage line names ("" for a line that names none, such as
// "<variable>=<value> ..."), whether it takes a value, and the value's form.
struct UsageOption {
  std::string name;
  bool takes_value = false;
  std::string form;
};

UsageOption ParseUsageLine(const std::string& line) {
  UsageOption option;
  if (line.size() < 2 || line[0] != '-') return option;
  const size_t end = line.find_first_of("= ");
  option.name = line.substr(0, end);
  if (end != std::string::npos && line[end] == '=') {
    option.takes_value = true;
    // The form runs up to the description (" - ..." or " -- ...").
    const size_t description = line.find(" -", end);
    option.form = line.substr(end + 1, description == std::string::npos
                                           ? std::string::npos
                                           : description - end - 1);
  }
  return option;
}

}  // namespace

OptionCheckResult VRNConfigurationUtility::CheckArguments(
    const std::vector<std::string>& arguments) const {
  std::vector<UsageOption> options;
  for (const std::string& line : GetUsageLines()) {
    UsageOption option = ParseUsageLine(line);
    // Lines that name no option are not kept, so they match nothing.
    if (!option.name.empty()) options.push_back(std::move(option));
  }
  for (const std::string& argument : arguments) {
    const size_t eq = argument.find('=');
    // "-" alone counts as a free argument, and having no '=' it is reported as unknown.
    if (argument.size() < 2 || argument[0] != '-') {
      // A free argument: "name=value" sets a variable, anything else is a
      // typing error that would otherwise pass unnoticed.
      if (eq == std::string::npos) return {1, "unknown argument " + argument};
      continue;
    }
    // For "-config=a.ini" the name is "-config" with a value. "-config=" also counts as given with
    // a value, an empty one.
    const std::string name = argument.substr(0, eq);
    const bool with_value = eq != std::string::npos;
    const UsageOption* known = nullptr;
    for (const UsageOption& option : options) {
      // There is no break, so when two usage lines name the same option the last one decides.
      if (option.name == name) known = &option;
    }
    if (!known) {
      bool second = false;
      // Options of the second list pass with or without a value, unchecked.
      for (const std::string& other : second_options_) second = second || other == name;
      if (second) continue;
      return {1, "unknown option " + name};
    }
    if (known->takes_value && !with_value) return {1, name + " needs =" + known->form};
    if (!known->takes_value && with_value) return {1, name + " takes no value"};
  }
  return {};
}

void VRNConfigurationUtility::Disconnect() { connection_.Close(); }

int VRNConfigurationUtility::RunUtility(int argc, char** argv, const std::string& program_name) {
  program_name_ = program_name.empty() ? std::string("ztl-vrn") : program_name;
  // What the run committed reaches the store file on every way out.
  struct Release {
    VRNConfigurationUtility& utility;
    ~Release() { utility.Disconnect(); }
  } release{*this};
  try {
    if (!Init(argc, argv, program_name_)) {
      ReportError("the command line cannot be read");
      return kExitError;
    }
    AddUsageLines();
    // The help scan comes before CheckArguments, so help is shown even when other arguments are
    // unknown. It starts at 1 to skip the program name.
    for (int i = 1; i < argc; ++i) {
      if (IsHelpArgument(argv[i])) {
        WriteUsage(*out_);
        return OutputWritten() ? SUCCEED : kExitError;
      }
    }
    OptionCheckResult check =
        CheckArguments(std::vector<std::string>(argv + 1, argv + std::max(argc, 1)));
    // CheckOptions runs only when the frame's own check passed.
    if (check.code == 0) check = CheckOptions();
    if (check.code != 0) {
      if (!check.message.empty()) *err_ << check.message << '\n';
      DisplayUsage();
      err_->flush();
      return kExitUsage;
    }
    int result = Run();
    // Output that did not arrive turns even a SUCCEED from Run into kExitError.
    if (!OutputWritten()) return kExitError;
    return result;
  } catch (const VRNError& e) {  // store errors (VRNRBexception) included
    ReportError(e.What());
  } catch (const std::exception& e) {
    ReportError(e.what());
  } catch (...) {
    ReportError("unexpected error");
  }
  return kExitError;
}

bool VRNConfigurationUtility::OutputWritten() {
  // Output that did not reach standard output (a full file system, a
  // device that takes nothing) is a failed run, as in the other programs.
  out_->flush();
  if (*out_) return true;
  // Clearing the error state lets later writes to out_, including ReportError's flush, be
  // attempted again.
  out_->clear();
  ReportError(std::string(kCannotWriteStandardOutput));
  return false;
}

void VRNConfigurationUtility::ReportError(const std::string& text) {
  // Standard output is flushed first, so text already written there comes before the error line
  // when both streams share a terminal.
  out_->flush();
  *err_ << program_name_ << ": " << text << '\n';
  err_->flush();
  // The same text as a record for the log file; without one the line above
  // is all the console shows.
  LogRecord record;
  record.severity = 3;
  record.source = program_name_;
  record.text = text;
  // Written to the file only, so the console shows the error once.
  CLog::Instance().WriteToFileOnly(record);
}

bool VRNConfigurationUtility::Connect(bool reconnect) {
  if (connection_.IsConnected() && !reconnect) return true;
  VRNConnection opened = connection_file_.empty()
                             ? VRNConnection::OpenEntry(kConfigServerEntry)
                             : VRNConnection::OpenEntry(kConfigServerEntry, connection_file_);
  // connection_ is replaced only after OpenEntry returns. A throwing open leaves the previous
  // connection in place.
  connection_ = opened;
  return connection_.IsConnected();
}

std::string VRNConfigurationUtility::GetOptionValue(const std::string& name) const {
  return GetCommandLine().GetOptionValue(name);
}

bool VRNConfigurationUtility::HasOption(const std::string& name) const {
  return GetCommandLine().HasOption(name);
}

void VRNConfigurationUtility::TokenizeOptionValue(const std::string& name,
                                                  std::vector<std::string>& list,
                                                  const std::string& separators) const {
  os_tokenizer tokenizer(separators);
  // Example: "a,,b" split at "," gives {"a", "b"}.
  tokenizer.allow_empty_tokens(false);
  list.clear();
  tokenizer.tokenize(GetOptionValue(name), list);
}
