// The frame of the configuration utility programs: the build
// tool, the schema builder and the repository-info builder. A program
// derives one command class from VRNConfigurationUtility, keeps exactly one
// instance of it (VRNConfigurationUtility::GetInstanceOf<T>, the GetInstance
// pattern) and hands the process arguments to RunUtility from main:
//
//   int main(int argc, char** argv) {
//     return VRNBuild::GetInstance()->RunUtility(argc, argv, "ztl-vrn-build");
//   }
//
// RunUtility's contract (README, "Configuration utility frame"):
//   1. parses the command line (VRNCommandLine: "-name=value", "-name",
//      free arguments), Init, AddUsageLines once;
//   2. "-?", "-h", "-help", "--help" or "/?" anywhere: "Usage: <program>"
//      and the usage lines, one a line, on standard output; exit 0;
//   3. CheckArguments code 1 (an option on neither the usage lines nor the
//      second option list, an option that takes a value given without "=",
//      a flag given with one, a free argument without "="), then
//      CheckOptions code 1: the message (when not empty) and the usage on
//      standard error; exit 2;
//   4. otherwise Run; its result is the exit code (SUCCEED is 0). A
//      VRNError, a store error or any other exception that leaves Run (or
//      another virtual operation) prints one line "<program>: <error text>"
//      on standard error, is logged as one record of severity 3 when there
//      is a log file (so the console shows it once), and the exit code is 1;
//   5. on every way out the connection is released (Disconnect), so that
//      what the run committed is in the store file itself.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/simple_application.h"
#include "platform/rb/connection.h"
#include "platform/toolkit/locks.h"

// The result record of CheckOptions: code 0 when the command line is
// complete, 1 when it is not; the message goes with code 1 and may be empty.
struct OptionCheckResult {
  int code = 0;
  std::string message;
};

class VRNConfigurationUtility : public VRNSimpleApplication {
 public:
  static constexpr int SUCCEED = 0;
  // Exit codes of RunUtility besides Run's own result.
  static constexpr int kExitError = 1;
  static constexpr int kExitUsage = 2;
  // The connection-file entry Connect opens.
  static constexpr const char* kConfigServerEntry = "configserver";

  VRNConfigurationUtility();
  ~VRNConfigurationUtility() override;

  // The virtual operations a command class implements or inherits.
  // The base's: "Usage: <program>" and the usage lines on standard error.
  void DisplayUsage() override;
  // The program's work; returns SUCCEED when it completes, fails by throwing.
  virtual int Run() = 0;
  // Whether the command line is complete. Default: code 0, empty message.
  virtual OptionCheckResult CheckOptions();
  // Appends the program's usage lines (AddUsageLine). Default: none.
  virtual void AddUsageLines();
  bool Init(int argc, char** argv, const std::string& program_name) override;
  using VRNSimpleApplication::Init;

  // Drives the program (contract above). argv holds UTF-8 texts, passed on
  // as they are.
  int RunUtility(int argc, char** argv, const std::string& program_name);
  int RunUtility(int argc, const char* const* argv, const std::string& program_name);

  // Opens the store of the connection-file entry "configserver" (the file
  // named by VRN_CONNECTION_FILE, or the one SetConnectionFile gave).
  // With reconnect false an open connection is kept; with true it is opened
  // anew. Returns true when connected; a missing file, entry or store throws
  // VRNError (VRNRBexception); nothing is created or changed.
  bool Connect(bool reconnect = false);
  // Releases the connection. When no other copy holds its session, the
  // session closes: an open transaction rolls back and the store's write-
  // ahead log is checkpointed into the store file, so that a copy of that
  // file alone holds everything committed. Connect opens it again.
  void Disconnect();
  bool IsConnected() const { return connection_.IsConnected(); }
  VRNConnection& GetConnection() { return connection_; }
  const VRNConnection& GetConnection() const { return connection_; }
  // A connection file other than VRN_CONNECTION_FILE's (tests); "" resets.
  void SetConnectionFile(const std::string& path) { connection_file_ = path; }

  // The option's value text; "" when the option is absent or has no value.
  std::string GetOptionValue(const std::string& name) const;
  bool HasOption(const std::string& name) const;
  // Splits the option's value at any of the separator characters, without
  // empty tokens; the list is replaced (empty when the option is absent).
  void TokenizeOptionValue(const std::string& name, std::vector<std::string>& list,
                           const std::string& separators) const;

  // The second option list (option names; only the repository-info builder
  // fills it, with "-profile").
  std::vector<std::string>& GetSecondOptionList() { return second_options_; }
  const std::vector<std::string>& GetSecondOptionList() const { return second_options_; }

  // Streams RunUtility writes to (standard output and error by default);
  // for tests that run the frame in process.
  void SetStreams(std::ostream& out, std::ostream& err);

  // True for the help options "-?", "-h", "-help", "--help", "/?".
  static bool IsHelpArgument(const std::string& argument);

  // The frame's check of the arguments (without the program name) against
  // the usage lines and the second option list, after AddUsageLines. A
  // usage line "-name=<form> - text" names an option that takes a value,
  // "-name text" a flag; options of the second list take either form.
  // Code 1 with "unknown option -confg" for an option on neither list,
  // "-config needs =<form>" for a value option without "=", "-noauto
  // takes no value" for a flag with one, and "unknown argument foo" for a
  // free argument without "=" (free "name=value" arguments pass).
  OptionCheckResult CheckArguments(const std::vector<std::string>& arguments) const;

  // The one-instance pattern for a command class T (default
  // constructible): the first call creates the one instance under a
  // function-local os_mutex; later calls return it without a lock. The
  // instance is never destroyed. A command class writes
  //   static VRNBuild* GetInstance() { return GetInstanceOf<VRNBuild>(); }
  template <typename T>
  static T* GetInstanceOf();

 private:
  void ReportError(const std::string& text);
  // Flushes standard output; false, with the error reported, when what was
  // written there did not arrive.
  bool OutputWritten();

  std::string program_name_;

  VRNConnection connection_;
  std::string connection_file_;
  std::vector<std::string> second_options_;
  std::ostream* out_;
  std::ostream* err_;
};

template <typename T>
T* VRNConfigurationUtility::GetInstanceOf() {
  static T* instance = nullptr;  // class-wide instance pointer
  static os_mutex* lock = nullptr;
  static bool lock_constructed = false;
  if (instance) return instance;
  if (!lock_constructed) {
    static os_mutex the_lock(false);
    lock = &the_lock;
    lock_constructed = true;
  }
  std::lock_guard<os_mutex> guard(*lock);
  if (!instance) instance = new T();
  return instance;
}
