// A report definition and a data file from outside bytes: the definition is
// read or refused with CQVException, and the same bytes read as a data file
// either aggregate or are refused with a reason naming the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/scratch_file.h"
#include "platform/stats_engine/report_model.h"
#include "platform/stats_engine/statistics_generator.h"

using namespace vrn_stats;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = vrn_fuzz::ScratchDir();
  const std::string path = dir + "/report.ini";
  vrn_fuzz::WriteScratchFile(path, data, size);
  try {
    ReportDefinition d = ReadReportDefinition(path);
    if (d.output_path == d.data_path) __builtin_trap();
  } catch (const CQVException& e) {
    if (e.what().empty()) __builtin_trap();
  }
  Aggregator aggregator(Period::Day, Grouping::User);
  try {
    ReadStatisticsData(path, aggregator);
    for (const auto& row : aggregator.Rows())
      if (row.stats.errors > row.stats.count) __builtin_trap();
  } catch (const CQVException& e) {
    if (e.what().empty()) __builtin_trap();
  }
  return 0;
}
