// The engine's internals: the report definition, request records, their
// aggregation per period and group, and the report writers. Everything here
// throws CQVException with a text meant for the user.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vrn_stats {

enum class Period { Hour, Day, Month };
enum class Grouping { RequestType, User };
enum class Format { Csv, Html };

const char* PeriodName(Period period);      // "hour", "day", "month"
const char* GroupingName(Grouping grouping);  // "request type", "user"
const char* FormatName(Format format);      // "csv", "html"

struct ReportDefinition {
  std::string data_name;    // as written in the definition
  std::string data_path;    // resolved against the definition's folder
  std::string output_name;
  std::string output_path;
  Period period = Period::Day;
  Grouping grouping = Grouping::RequestType;
  Format format = Format::Csv;
  std::string title;
};

// Reads and checks the definition file (section "[report]").
ReportDefinition ReadReportDefinition(const std::string& path);

// One request record's fields, valid until the next parse into it.
struct RequestRecord {
  std::string time;
  std::string type;
  std::string user;
  std::string duration_text;
  std::string result_text;
  uint64_t duration_ms = 0;
  bool error = false;
  // The time's parts after a successful parse.
  int year = 0, month = 0, day = 0, hour = 0;
};

// Largest duration accepted, so that sums cannot overflow in practice.
constexpr uint64_t kMaxDurationMs = 999'999'999;

// Parses one data line "time,type,user,duration_ms,result". Returns false
// and a reason when the line is not a valid record.
bool ParseRecord(std::string_view line, RequestRecord& record,
                 std::string& reason);

struct GroupStats {
  uint64_t count = 0;
  uint64_t errors = 0;
  uint64_t total_ms = 0;
  uint64_t max_ms = 0;
};

struct ReportRow {
  std::string period;  // "2026-12-01 10:00", "2026-12-01" or "2026-12"
  std::string group;
  GroupStats stats;
};

// Counts records per (period, group). Memory grows with the number of
// groups only; records are not kept.
class Aggregator {
 public:
  Aggregator(Period period, Grouping grouping)
      : period_(period), grouping_(grouping) {}
  void Add(const RequestRecord& record);
  // Rows ordered by period, then by group (byte order).
  std::vector<ReportRow> Rows() const;
  uint64_t RecordCount() const { return records_; }
  size_t GroupCount() const { return groups_.size(); }

 private:
  Period period_;
  Grouping grouping_;
  uint64_t records_ = 0;
  std::string key_;  // reused per record: period label, '\n', group
  std::unordered_map<std::string, GroupStats> groups_;
};

// Streams the data file into the aggregator. A bad record throws with the
// file's name and the line number.
void ReadStatisticsData(const std::string& path, Aggregator& aggregator);

std::string RenderCsv(const ReportDefinition& definition,
                      const std::vector<ReportRow>& rows);
std::string RenderHtml(const ReportDefinition& definition,
                       const std::vector<ReportRow>& rows);
std::string HtmlEscape(std::string_view text);
// The mean duration with one decimal, halves rounded up: "1426.3".
std::string FormatMean(const GroupStats& stats);

// Writes the file through a temporary file in the same folder renamed into
// place, so a failure leaves neither a partial file nor a damaged old one.
void WriteFileAtomically(const std::string& path, std::string_view content);

}  // namespace vrn_stats
