// The statistics report command: runs the statistics engine on one report
// definition file and prints every step the engine reports.
#pragma once

#include <iosfwd>

#include "platform/stats_engine/statistics_generator.h"

// Prints each generator step as one line on standard output.
class CStepListener : public CQVStatisticsGeneratorStepListener {
 public:
  void OnStep(const CQVStatisticsGeneratorStepInfo& step) override;
};

class CStatisticsReportCommand {
 public:
  // The process's single instance, created on first use, never destroyed.
  static CStatisticsReportCommand& Instance();

  // Runs the command. Returns the exit code: 0 after a report, the usage
  // text or help; 1 when the generation failed.
  int Run(int argc, char* argv[]);

  static void WriteUsage(std::ostream& out);

 private:
  CStatisticsReportCommand() = default;
  static void StartToolkits();
};
