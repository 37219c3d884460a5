// A report definition and a data file from outside bytes: the definition is
// read or refused with CQVException, and the same bytes read as a data file
// either aggregate or are refused with a reason naming the line.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/stats_engine/report_model.h"
#include "platform/stats_engine/statistics_generator.h"

using namespace vrn_stats;

namespace {
std::string ScratchDir() {
  char dir[] = "/tmp/vrn-report-fuzz-XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  return dir;
}

void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n <= 0) std::abort();
    data += n;
    size -= static_cast<size_t>(n);
  }
  close(fd);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = ScratchDir();
  const std::string path = dir + "/report.ini";
  WriteAll(path, data, size);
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
