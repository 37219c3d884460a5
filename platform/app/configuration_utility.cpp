#include "platform/app/configuration_utility.h"

#include <exception>
#include <iostream>

#include "platform/osl/log.h"
#include "platform/osl/vrn_error.h"
#include "platform/toolkit/tokenizer.h"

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

bool VRNConfigurationUtility::IsHelpArgument(const std::string& argument) {
  return argument == "-?" || argument == "-h" || argument == "-help" || argument == "--help" ||
         argument == "/?";
}

int VRNConfigurationUtility::RunUtility(int argc, const char* const* argv,
                                        const std::string& program_name) {
  return RunUtility(argc, const_cast<char**>(argv), program_name);
}

int VRNConfigurationUtility::RunUtility(int argc, char** argv, const std::string& program_name) {
  program_name_ = program_name.empty() ? std::string("ztl-vrn") : program_name;
  try {
    if (!Init(argc, argv, program_name_)) {
      ReportError("the command line cannot be read");
      return kExitError;
    }
    AddUsageLines();
    for (int i = 1; i < argc; ++i) {
      if (IsHelpArgument(argv[i])) {
        WriteUsage(*out_);
        return SUCCEED;
      }
    }
    OptionCheckResult check = CheckOptions();
    if (check.code != 0) {
      if (!check.message.empty()) *err_ << check.message << '\n';
      DisplayUsage();
      err_->flush();
      return kExitUsage;
    }
    int result = Run();
    out_->flush();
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

void VRNConfigurationUtility::ReportError(const std::string& text) {
  out_->flush();
  *err_ << program_name_ << ": " << text << '\n';
  err_->flush();
  // The same text as a record for the log file; without one the line above
  // is all the console shows.
  LogRecord record;
  record.severity = 3;
  record.source = program_name_;
  record.text = text;
  CLog::Instance().WriteToFileOnly(record);
}

bool VRNConfigurationUtility::Connect(bool reconnect) {
  if (connection_.IsConnected() && !reconnect) return true;
  VRNConnection opened = connection_file_.empty()
                             ? VRNConnection::OpenEntry(kConfigServerEntry)
                             : VRNConnection::OpenEntry(kConfigServerEntry, connection_file_);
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
  tokenizer.allow_empty_tokens(false);
  list.clear();
  tokenizer.tokenize(GetOptionValue(name), list);
}
