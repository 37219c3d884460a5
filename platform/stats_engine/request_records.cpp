/*
 * Parses request records from CSV lines, checks every field, and counts the records per period
 * label and group. ReadStatisticsData reads the data file line by line into one reused
 * RequestRecord. It skips the header, comments and blank lines, and passes each parsed record to
 * Aggregator::Add. Add folds the record into a map keyed by period label, a newline and the group.
 * Rows later sorts that map and splits each key apart again, so only the per-key statistics are
 * ever kept.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/osl/strings.h"
#include "platform/stats_engine/report_model.h"
#include "platform/stats_engine/statistics_generator.h"

namespace vrn_stats {
namespace {

std::string_view Trim(std::string_view s) { return TrimIniSpace(s); }

// Reads exactly n decimal digits starting at pos. value is set only when all of them are present
// and are digits.
bool Digits(std::string_view s, size_t pos, size_t n, int& value) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  value = v;
  return true;
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap years: 2024 and 2000 give 29 days, while 2026 and 1900 give 28. month must be 1
  // to 12; ParseTime checks that before calling.
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

// "YYYY-MM-DDTHH:MM:SS" (or a blank for the "T"), an optional fraction of
// a second and an optional "Z". Times are taken as written: no zone shift.
bool ParseTime(std::string_view t, RequestRecord& r) {
  int minute = 0, second = 0;
  // The separators sit at fixed offsets, so only zero-padded times of at least 19 characters pass,
  // such as 2026-12-01T10:15:00.
  if (t.size() < 19 || t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != ' ') ||
      t[13] != ':' || t[16] != ':')
    return false;
  if (!Digits(t, 0, 4, r.year) || !Digits(t, 5, 2, r.month) || !Digits(t, 8, 2, r.day) ||
      !Digits(t, 11, 2, r.hour) || !Digits(t, 14, 2, minute) || !Digits(t, 17, 2, second))
    return false;
  size_t pos = 19;
  // A dot must be followed by at least one digit. The fraction's value is not kept.
  if (pos < t.size() && t[pos] == '.') {
    size_t start = ++pos;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') ++pos;
    if (pos == start) return false;
  }
  if (pos < t.size() && t[pos] == 'Z') ++pos;
  // Anything left over, such as a +01:00 offset, rejects the time.
  if (pos != t.size()) return false;
  // Second 60 is allowed for a leap second. The month range is checked before DaysInMonth indexes
  // its table.
  return r.year >= 1 && r.month >= 1 && r.month <= 12 && r.day >= 1 &&
         r.day <= DaysInMonth(r.year, r.month) && r.hour <= 23 && minute <= 59 &&
         second <= 60;
}

// Splits a CSV line into at most five fields. Fields may be quoted with
// double quotes, a doubled quote standing for one; unquoted fields are
// trimmed of blanks.
bool SplitFields(std::string_view line, std::string* const (&fields)[5], size_t& count,
                 std::string& reason) {
  // fields points at the caller's strings, and count ends as the number of fields filled. A
  // trailing comma adds an empty last field.
  count = 0;
  size_t pos = 0;
  while (true) {
    if (count == 5) {
      reason = "more than 5 fields";
      return false;
    }
    std::string& f = *fields[count++];
    f.clear();
    size_t p = pos;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    // Blanks before an opening quote are skipped, so a quoted field may be preceded by spaces.
    if (p < line.size() && line[p] == '"') {
      ++p;
      while (true) {
        if (p >= line.size()) {
          reason = "unterminated quoted field";
          return false;
        }
        if (line[p] == '"') {
          if (p + 1 < line.size() && line[p + 1] == '"') {
            f += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        f += line[p++];
      }
      while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r')) ++p;
      // After the closing quote, only blanks or a carriage return may come before the comma, so
      // "se"arch is refused.
      if (p < line.size() && line[p] != ',') {
        reason = "text after a quoted field";
        return false;
      }
    } else {
      size_t comma = line.find(',', pos);
      size_t end = comma == std::string_view::npos ? line.size() : comma;
      std::string_view raw = Trim(line.substr(pos, end - pos));
      // A quote that does not open the field is refused, so se"arch fails instead of keeping the
      // quote.
      if (raw.find('"') != std::string_view::npos) {
        reason = "quote inside an unquoted field";
        return false;
      }
      f.assign(raw);
      p = end;
    }
    if (p >= line.size()) return true;
    pos = p + 1;  // past the comma
  }
}

}  // namespace

bool ParseRecord(std::string_view line, RequestRecord& record, std::string& reason) {
  std::string& duration = record.duration_text;
  std::string& result = record.result_text;
  // The fields are split straight into the record's own strings, so a failed parse can leave some
  // of them overwritten.
  std::string* const fields[5] = {&record.time, &record.type, &record.user, &duration, &result};
  size_t count = 0;
  if (!SplitFields(line, fields, count, reason)) return false;
  if (count != 5) {
    reason = "expected 5 fields (time,type,user,duration_ms,result), found " +
             std::to_string(count);
    return false;
  }
  if (!ParseTime(record.time, record)) {
    reason = "bad time \"" + record.time + "\" (expected YYYY-MM-DDTHH:MM:SS)";
    return false;
  }
  if (record.type.empty()) {
    reason = "empty request type";
    return false;
  }
  if (record.user.empty()) {
    reason = "empty user";
    return false;
  }
  uint64_t ms = 0;
  // At most nine digits keep ms within 999999999, far from overflow. A sign, a dot, an empty field
  // or a tenth digit fails.
  bool digits = !duration.empty() && duration.size() <= 9;
  for (char c : duration) {
    if (c < '0' || c > '9') {
      digits = false;
      break;
    }
    ms = ms * 10 + static_cast<uint64_t>(c - '0');
  }
  if (!digits || ms > kMaxDurationMs) {
    reason = "bad duration \"" + duration +
             "\" (expected whole milliseconds from 0 to 999999999)";
    return false;
  }
  record.duration_ms = ms;
  // OR-ing 0x20 lowers ASCII letters, so ok matches in any letter case.
  if (result.size() == 2 && (result[0] | 0x20) == 'o' && (result[1] | 0x20) == 'k') {
    record.error = false;
  } else if (result.size() == 5 && strncasecmp(result.c_str(), "error", 5) == 0) {
    record.error = true;
  } else if (result.size() == 3 && result[0] >= '1' && result[0] <= '5' &&
             result[1] >= '0' && result[1] <= '9' && result[2] >= '0' && result[2] <= '9') {
    record.error = result[0] >= '4';  // status codes 400-599 are errors
  } else {
    reason = "bad result \"" + result + "\" (expected ok, error or a status code 100-599)";
    return false;
  }
  return true;
}

namespace {
// Writes value as exactly width digits, zero-padded, filled from the right end; for example, month
// 3 with width 2 gives 03. width must not exceed the 8-byte buffer, and value must not be
// negative.
void AppendDigits(std::string& out, int value, int width) {
  char buf[8];
  for (int i = width - 1; i >= 0; --i) {
    buf[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(buf, static_cast<size_t>(width));
}
}  // namespace

void Aggregator::Add(const RequestRecord& r) {
  // Period labels: "YYYY-MM-DD HH:00", "YYYY-MM-DD" or "YYYY-MM".
  key_.clear();
  AppendDigits(key_, r.year, 4);
  key_ += '-';
  AppendDigits(key_, r.month, 2);
  if (period_ != Period::Month) {
    key_ += '-';
    AppendDigits(key_, r.day, 2);
  }
  if (period_ == Period::Hour) {
    key_ += ' ';
    AppendDigits(key_, r.hour, 2);
    key_ += ":00";
  }
  // The newline separates the label from the group. Labels never contain one, so Rows can split at
  // the first newline even when the group holds another. Example key for Hour grouped by type:
  // 2026-12-01 10:00, a newline, then search.
  key_ += '\n';
  key_ += grouping_ == Grouping::RequestType ? r.type : r.user;
  auto it = groups_.find(key_);
  if (it == groups_.end()) it = groups_.emplace(key_, GroupStats{}).first;
  GroupStats& g = it->second;
  ++g.count;
  if (r.error) ++g.errors;
  g.total_ms += r.duration_ms;
  if (r.duration_ms > g.max_ms) g.max_ms = r.duration_ms;
  ++records_;
}

std::vector<ReportRow> Aggregator::Rows() const {
  // Period labels of one report share one length, so byte order of the
  // whole key is the order by period, then by group.
  using Entry = std::pair<const std::string, GroupStats>;
  std::vector<const Entry*> order;
  order.reserve(groups_.size());
  // Sorting pointers to the map's entries avoids copying keys; the map is not changed while the
  // pointers are in use.
  for (const Entry& e : groups_) order.push_back(&e);
  std::sort(order.begin(), order.end(),
            [](const Entry* a, const Entry* b) { return a->first < b->first; });
  std::vector<ReportRow> rows;
  rows.reserve(order.size());
  for (const Entry* e : order) {
    size_t nl = e->first.find('\n');
    rows.push_back(ReportRow{e->first.substr(0, nl), e->first.substr(nl + 1), e->second});
  }
  return rows;
}

void ReadStatisticsData(const std::string& path, Aggregator& aggregator) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    throw CQVException("Cannot open the statistics data file " + path + ": " +
                       std::strerror(errno));
  }
  // The 1 MiB stdio buffer is set before the first read, as setvbuf requires.
  std::setvbuf(file.get(), nullptr, _IOFBF, 1 << 20);
  char* buffer = nullptr;
  size_t capacity = 0;
  std::unique_ptr<char, void (*)(void*)> owner(nullptr, &std::free);
  RequestRecord record;
  std::string reason;
  uint64_t line_no = 0;
  bool first = true;
  while (true) {
    errno = 0;
    ssize_t got = ::getline(&buffer, &capacity, file.get());
    // getline may reallocate buffer and free the old block, and reset with the same pointer would
    // free the live buffer. Releasing first avoids both problems; reset then adopts the current
    // block, which is freed on any throw or return.
    owner.release();
    owner.reset(buffer);
    if (got < 0) {
      // The end of the data only at the end of the file: a line that could
      // not be allocated or read is a failure, not a shorter report.
      int err = errno;
      if (std::feof(file.get()) && !std::ferror(file.get())) break;
      throw CQVException("Cannot read the statistics data file " + path + " at line " +
                         std::to_string(line_no + 1) + ": " +
                         std::strerror(err != 0 ? err : EIO));
    }
    // Line numbers count every line, including header, comment and blank ones, so an error names
    // the line as an editor shows it.
    ++line_no;
    // getline's length is used instead of strlen, so bytes after a NUL stay in the line and are
    // caught below. Any run of trailing CR and LF is then stripped.
    std::string_view line(buffer, static_cast<size_t>(got));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (first) {
      first = false;
      // A UTF-8 byte-order mark, then an optional header line.
      if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
      std::string_view t = Trim(line);
      // Only the first line may be a header. After trimming, it must start with time, in any
      // letter case, followed by the line's end, a comma or a blank.
      if (t.size() >= 4 && strncasecmp(t.data(), "time", 4) == 0 &&
          (t.size() == 4 || t[4] == ',' || t[4] == ' ' || t[4] == '\t'))
        continue;
    }
    std::string_view t = Trim(line);
    // Blank lines, and lines starting with # after trimming, are skipped anywhere in the file.
    if (t.empty() || t[0] == '#') continue;
    if (line.find('\0') != std::string_view::npos) {
      throw CQVException(path + " line " + std::to_string(line_no) +
                         ": bad record: NUL byte in the line");
    }
    if (!ParseRecord(line, record, reason)) {
      throw CQVException(path + " line " + std::to_string(line_no) + ": bad record: " + reason);
    }
    aggregator.Add(record);
  }
  if (std::ferror(file.get())) {
    throw CQVException("Cannot read the statistics data file " + path + ": " +
                       std::strerror(errno ? errno : EIO));
  }
}

}  // namespace vrn_stats
