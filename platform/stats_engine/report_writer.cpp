/*
 * Renders the sorted report rows as CSV or HTML text and hands the finished text to the safe-save
 * routine. Both renderers share FormatMean. The HTML renderer escapes every text that comes from
 * the definition or the data.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/osl/safe_save.h"
#include "platform/stats_engine/report_model.h"
#include "platform/stats_engine/statistics_generator.h"

namespace vrn_stats {
namespace {

// RFC 4180: quote a field holding a comma, a quote or a line break.
void AppendCsvField(std::string& out, std::string_view field) {
  // A field without a comma, quote or line break goes out bare. Otherwise it is wrapped in quotes
  // with each quote doubled, so a,"b" becomes "a,""b""".
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

const char* GroupHeaderCsv(Grouping g) { return g == Grouping::RequestType ? "request_type" : "user"; }
const char* GroupHeaderHtml(Grouping g) { return g == Grouping::RequestType ? "Request type" : "User"; }

}  // namespace

std::string FormatMean(const GroupStats& stats) {
  // A zero count prints 0.0 rather than dividing by zero.
  if (stats.count == 0) return "0.0";
  // Integer arithmetic keeps the rounding exact; totals stay far below the
  // limit (durations are capped at 999999999 ms).
  uint64_t tenths = (stats.total_ms * 20 + stats.count) / (2 * stats.count);
  // tenths is total*10/count rounded half up: adding count to total*20 and dividing by 2*count
  // adds one half before truncating. Example: 5705 ms over 4 requests gives 114104/8 = 14263,
  // printed 1426.3.
  return std::to_string(tenths / 10) + '.' + std::to_string(tenths % 10);
}

// Replaces the five characters that are special in HTML text and attribute values in a single
// pass, so an ampersand this function inserts is never escaped again.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string RenderCsv(const ReportDefinition& d, const std::vector<ReportRow>& rows) {
  std::string out = "period,";
  out += GroupHeaderCsv(d.grouping);
  out += ",count,errors,mean_ms,max_ms\n";
  for (const ReportRow& r : rows) {
    AppendCsvField(out, r.period);
    out += ',';
    AppendCsvField(out, r.group);
    out += ',' + std::to_string(r.stats.count) + ',' + std::to_string(r.stats.errors) + ',' +
           FormatMean(r.stats) + ',' + std::to_string(r.stats.max_ms) + '\n';
  }
  return out;
}

std::string RenderHtml(const ReportDefinition& d, const std::vector<ReportRow>& rows) {
  // The summary line adds up the rows' counts and errors; since each record lands in exactly one
  // row, this equals the records read.
  uint64_t total = 0, errors = 0;
  for (const ReportRow& r : rows) {
    total += r.stats.count;
    errors += r.stats.errors;
  }
  std::string title = HtmlEscape(d.title);
  std::string out;
  out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
         "</title>\n</head>\n<body>\n<h1>" + title + "</h1>\n";
  out += "<p>" + std::to_string(total) + " requests, " + std::to_string(errors) +
         " errors, per " + PeriodName(d.period) + " and " + GroupingName(d.grouping) +
         ", from " + HtmlEscape(d.data_name) + "</p>\n";
  out += "<table>\n<tr><th>Period</th><th>";
  out += GroupHeaderHtml(d.grouping);
  out += "</th><th>Requests</th><th>Errors</th><th>Mean (ms)</th><th>Max (ms)</th></tr>\n";
  for (const ReportRow& r : rows) {
    out += "<tr><td>" + HtmlEscape(r.period) + "</td><td>" + HtmlEscape(r.group) + "</td><td>" +
           std::to_string(r.stats.count) + "</td><td>" + std::to_string(r.stats.errors) +
           "</td><td>" + FormatMean(r.stats) + "</td><td>" +
           std::to_string(r.stats.max_ms) + "</td></tr>\n";
  }
  out += "</table>\n</body>\n</html>\n";
  return out;
}

void WriteFileAtomically(const std::string& path, std::string_view content) {
  // A new report gets the usual permissions of a new file; an old one
  // keeps its owner, group and permissions.
  SafeSaveResult saved = SaveFileSafely(path, content, DefaultFileMode(), SaveAccess::kAsBefore);
  // The save reports failure as a result rather than an exception, so it is turned into a
  // CQVException here, carrying the save's own text.
  if (!saved.ok) throw CQVException("Cannot write the report file " + path + ": " + saved.Text());
}

}  // namespace vrn_stats
