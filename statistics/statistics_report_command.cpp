/*
 * Runs the statistics generator on the one report definition file named on the command line and
 * prints each step it reports. Run starts the toolkits first. It answers a wrong argument count or
 * a help option with the usage text. Otherwise it connects a CStepListener to a
 * CQVStatisticsGenerator and then calls initialize and generate. A CQVException, including the one
 * the listener throws when standard output fails, becomes kFailureText plus its message on
 * standard error and exit code 1.
 */
#include "statistics/statistics_report_command.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/osl/standard_output.h"
#include "platform/toolkit/toolkit_init.h"

namespace {

constexpr const char* kReleaseNumber = "7.1.0";
// These are matched exactly with strcmp, so "/HELP" or "--help" is taken as a definition file
// name.
constexpr const char* kHelpOptions[] = {"/?", "-?", "/help", "-help"};
constexpr const char* kFailureText = "Failed to generate the Statistics report. ";

}  // namespace

void CStepListener::OnStep(const CQVStatisticsGeneratorStepInfo& step) {
  std::cout << step.getDescription() << std::endl;
  // A step line that cannot be written stops the run before the next
  // step: the report is written after the last line.
  if (!std::cout) throw CQVException(std::string(kCannotWriteStandardOutput));
}

CStatisticsReportCommand& CStatisticsReportCommand::Instance() {
  // The instance is allocated with new and never deleted, so it outlives every static destructor.
  static CStatisticsReportCommand* instance = new CStatisticsReportCommand();
  return *instance;
}

void CStatisticsReportCommand::WriteUsage(std::ostream& out) {
  out << "VERON Quillex Server " << kReleaseNumber
      << " ztl-vrn-qx-statistics-reporting-cli.exe utility,\n"
         "\n"
         "Generates Quillex Server statistics reports\n"
         "\n"
         "Usage: ztl-vrn-qx-statistics-reporting-cli.exe <report definition file>\n"
         "\n"
      << std::flush;
}

// Each toolkit starts once per process; its end runs at process exit, so
// the ends run in reverse order: thread, file, time.
void CStatisticsReportCommand::StartToolkits() {
  // Each flag is set before its init call, so a second StartToolkits call never repeats an init or
  // registers a second atexit end.
  static bool time_started = false;
  static bool file_started = false;
  static bool thread_started = false;
  if (!time_started) {
    time_started = true;
    os_init_time_toolkit();
    std::atexit(os_exit_time_toolkit);
  }
  if (!file_started) {
    file_started = true;
    os_init_file_toolkit();
    std::atexit(os_exit_file_toolkit);
  }
  if (!thread_started) {
    thread_started = true;
    os_init_thread_toolkit();
    std::atexit(os_exit_thread_toolkit);
  }
}

int CStatisticsReportCommand::Run(int argc, char* argv[]) {
  StartToolkits();
  auto usage = [] {
    WriteUsage(std::cout);
    // The usage text, help or a wrong count exits with 0 only when the text reached standard
    // output; otherwise the failure is reported and the exit code is 1.
    if (StandardOutputWritten()) return 0;
    SayStandardOutputFailed();
    return 1;
  };
  // With no argument argc is 1, and with two arguments it is 3; both cases get the usage text
  // instead of a run.
  if (argc != 2) return usage();
  const char* argument = argv[1];
  for (const char* option : kHelpOptions) {
    if (std::strcmp(argument, option) == 0) return usage();
  }
  try {
    CStepListener listener;
    CQVStatisticsGenerator generator;
    // The listener is declared before the generator, so it outlives the generator and the pointer
    // the generator holds.
    generator.setStepListener(&listener);
    generator.initialize(argument);
    generator.generate();
  } catch (const CQVException& error) {
    std::cerr << kFailureText << error.what() << std::endl;
    return 1;
  } catch (...) {
    // Any other exception has no message known here, so only the fixed text is written.
    std::cerr << kFailureText << std::flush;
    return 1;
  }
  return 0;
}
