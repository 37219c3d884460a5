#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/stats_engine/report_model.h"
#include "platform/stats_engine/statistics_generator.h"

namespace vrn_stats {
namespace {

// RFC 4180: quote a field holding a comma, a quote or a line break.
void AppendCsvField(std::string& out, std::string_view field) {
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
  if (stats.count == 0) return "0.0";
  // Integer arithmetic keeps the rounding exact; totals stay far below the
  // limit (durations are capped at 999999999 ms).
  uint64_t tenths = (stats.total_ms * 20 + stats.count) / (2 * stats.count);
  return std::to_string(tenths / 10) + '.' + std::to_string(tenths % 10);
}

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
  auto fail = [&](const std::string& what, int err) {
    throw CQVException("Cannot write the report file " + path + ": " + what +
                       (err ? std::string(": ") + std::strerror(err) : std::string()));
  };
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) fail("it is a folder", 0);
  std::string tmp = path + ".tmpXXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) fail("cannot create a file in its folder", errno);
  auto abandon = [&](const char* what) {
    int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    fail(what, err);
  };
  // mkstemp makes the file private; a report gets the usual permissions.
  mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) abandon("cannot set its permissions");
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      abandon("write failed");
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) abandon("flush failed");
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    fail("close failed", err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    fail("cannot move it into place", err);
  }
}

}  // namespace vrn_stats
