// Request-record lines and report writers on arbitrary input: a parse either
// succeeds with a valid record or gives a reason; aggregation and both
// writers accept every parsed record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/stats_engine/report_model.h"

using namespace vrn_stats;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  Aggregator by_type(Period::Hour, Grouping::RequestType);
  Aggregator by_user(Period::Month, Grouping::User);
  RequestRecord record;
  std::string reason;
  size_t pos = 0;
  while (pos <= input.size()) {
    size_t nl = input.find('\n', pos);
    std::string_view line = input.substr(pos, nl == std::string_view::npos ? input.npos : nl - pos);
    pos = nl == std::string_view::npos ? input.size() + 1 : nl + 1;
    reason.clear();
    if (ParseRecord(line, record, reason)) {
      if (record.duration_ms > kMaxDurationMs || record.type.empty() || record.user.empty())
        std::abort();
      by_type.Add(record);
      by_user.Add(record);
    } else if (reason.empty()) {
      std::abort();
    }
  }
  ReportDefinition d;
  d.title = std::string(input.substr(0, 40));
  for (const auto& row : by_type.Rows()) {
    if (row.stats.errors > row.stats.count) std::abort();
  }
  RenderCsv(d, by_type.Rows());
  d.grouping = Grouping::User;
  std::string html = RenderHtml(d, by_user.Rows());
  (void)html;
  return 0;
}
