/*
 * Passes the process arguments to the report command and returns its exit code.
 */
#include "statistics/statistics_report_command.h"

int main(int argc, char* argv[]) {
  return CStatisticsReportCommand::Instance().Run(argc, argv);
}
