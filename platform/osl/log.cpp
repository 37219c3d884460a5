#include "platform/osl/log.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string_view>

#include "platform/osl/ini.h"
#include "platform/osl/write_target.h"

namespace {

// The process id, read once: a record is written per object a build
// touches, and asking the kernel each time showed in every profile. A
// child made by fork reads its own again.
pid_t ProcessId() {
  static pid_t pid = [] {
    ::pthread_atfork(nullptr, nullptr, [] { pid = ::getpid(); });
    return ::getpid();
  }();
  return pid;
}

// The process id as text, kept with the id it was made from (a forked
// child has another).
const std::string& ProcessIdText() {
  static pid_t cached = 0;
  static std::string text;
  pid_t pid = ProcessId();
  if (pid != cached) {
    cached = pid;
    text = std::to_string(static_cast<long long>(pid));
  }
  return text;
}

// "YYYY-MM-DD HH:MM:SS" of the local time, made again only when the second
// changes: a build writes thousands of records a second. Callers hold
// CLog's lock.
std::string_view SecondStamp(time_t seconds) {
  static time_t cached = -1;
  static char stamp[32];
  static size_t size = 0;
  if (seconds != cached) {
    struct tm local;
    localtime_r(&seconds, &local);
    int n = std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d",
                          local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec);
    size = n > 0 ? std::min(static_cast<size_t>(n), sizeof stamp - 1) : 0;
    cached = seconds;
  }
  return std::string_view(stamp, size);
}

// The value of VRN_LOG_FILE, or null. The environment is searched again
// only when it may have changed since the last search, which was a good
// part of each record's cost (a build writes a record per object it
// touches). The entry found is remembered by its place in the environment
// array: setenv, putenv and unsetenv each move the array, put another
// entry in that place or move the array's end, and the checks below see
// all three. Callers hold CLog's lock.
const char* LogFileVariable() {
  static constexpr std::string_view kPrefix = "VRN_LOG_FILE=";
  static char** seen_environ = nullptr;
  static size_t seen_count = 0;  // entries before the terminating null
  static size_t seen_index = 0;  // the entry's place, seen_count when absent
  static const char* seen_entry = nullptr;
  static const char* seen_last = nullptr;
  char** env = environ;
  if (env && env == seen_environ && env[seen_count] == nullptr &&
      (seen_count == 0 || env[seen_count - 1] == seen_last) &&
      (seen_index == seen_count || env[seen_index] == seen_entry)) {
    return seen_index == seen_count ? nullptr : seen_entry + kPrefix.size();
  }
  seen_environ = env;
  seen_count = 0;
  seen_index = SIZE_MAX;
  seen_entry = seen_last = nullptr;
  if (!env) {
    seen_index = 0;
    return nullptr;
  }
  for (; env[seen_count]; ++seen_count) {
    if (seen_index == SIZE_MAX && std::strncmp(env[seen_count], kPrefix.data(), kPrefix.size()) == 0) {
      seen_index = seen_count;
      seen_entry = env[seen_count];
    }
  }
  if (seen_count > 0) seen_last = env[seen_count - 1];
  if (seen_index == SIZE_MAX) seen_index = seen_count;
  return seen_entry ? seen_entry + kPrefix.size() : nullptr;
}

// Turns the line breaks of text into blanks in place: a line break inside
// a part would forge records.
void MakeOneLine(char* text, size_t size) {
  // Most parts hold no line break: two fast scans find that out.
  if (size == 0) return;
  if (!std::memchr(text, '\n', size) && !std::memchr(text, '\r', size)) return;
  for (size_t i = 0; i < size; ++i) {
    if (text[i] == '\n' || text[i] == '\r') text[i] = ' ';
  }
}

// Appends the record's line, line break included, to `out`. The line's
// start ("YYYY-MM-DD HH:MM:SS.mmm PID SEVERITY ") is made again only when
// the millisecond or the severity changes: a build writes several records
// a millisecond. Callers hold CLog's lock.
void FormatRecord(int severity, std::string_view source, LogPieces pieces, bool one_line,
                  std::string& out) {
  static time_t cached_seconds = -1;
  static int cached_millis = -1;
  static int cached_severity = 0;
  static pid_t cached_pid = 0;
  static std::string start;
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  const int millis = static_cast<int>(tv.tv_usec / 1000);
  const pid_t pid = ProcessId();
  if (tv.tv_sec != cached_seconds || millis != cached_millis || severity != cached_severity ||
      pid != cached_pid) {
    start.clear();
    start += SecondStamp(tv.tv_sec);
    char fraction[5] = {'.', static_cast<char>('0' + millis / 100),
                        static_cast<char>('0' + millis / 10 % 10),
                        static_cast<char>('0' + millis % 10), ' '};
    start.append(fraction, sizeof fraction);
    start += ProcessIdText();
    start += ' ';
    char number[16];
    auto end = std::to_chars(number, number + sizeof number, severity).ptr;
    start.append(number, static_cast<size_t>(end - number));
    start += ' ';
    cached_seconds = tv.tv_sec;
    cached_millis = millis;
    cached_severity = severity;
    cached_pid = pid;
  }
  // The whole line in one growth, then copied in: this runs for every
  // record.
  const std::string_view shown_source = source.empty() ? std::string_view("-") : source;
  size_t text_size = 0;
  for (std::string_view piece : pieces) text_size += piece.size();
  const size_t at = out.size();
  out.resize(at + start.size() + shown_source.size() + (text_size > 0 ? 1 + text_size : 0) + 1);
  char* to = out.data() + at;
  std::memcpy(to, start.data(), start.size());
  to += start.size();
  std::memcpy(to, shown_source.data(), shown_source.size());
  to += shown_source.size();
  if (text_size > 0) {
    *to++ = ' ';
    for (std::string_view piece : pieces) {
      if (piece.empty()) continue;
      std::memcpy(to, piece.data(), piece.size());
      if (one_line) MakeOneLine(to, piece.size());
      to += piece.size();
    }
  }
  *to = '\n';
}

// The bound on the records a batch holds before they are written.
constexpr size_t kBatchBytes = 64 * 1024;

// True when st is what standard output or standard error is: the one kind
// of device, FIFO or socket a log may go to (/dev/stderr, a pipe to a
// mail command).
bool IsStandardStream(const struct stat& st) {
  for (int fd : {1, 2}) {
    struct stat stream {};
    if (::fstat(fd, &stream) == 0 && stream.st_dev == st.st_dev && stream.st_ino == st.st_ino) return true;
  }
  return false;
}

// Opens the log file for appending the way a save treats its target
// (write_target.h): a link is followed only under the link rule; a
// folder, and a device, FIFO or socket other than the standard streams,
// are refused; a new file is owner-only (records may name what a run
// touched). Null with the reason otherwise.
FILE* OpenForAppend(const std::string& path, std::string& reason) {
  WriteTarget target;
  WriteTargetFailure refused;
  if (!ResolveWriteTarget(path, target, refused)) {
    reason = refused.Text();
    return nullptr;
  }
  auto kind_refused = [&](const struct stat& st) -> const char* {
    if (S_ISREG(st.st_mode)) return nullptr;
    if (!S_ISDIR(st.st_mode) && IsStandardStream(st)) return nullptr;
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (S_ISFIFO(st.st_mode)) return "it is a FIFO, not a file";
    if (S_ISSOCK(st.st_mode)) return "it is a socket, not a file";
    return "it is a device other than standard output or standard error";
  };
  if (target.kind != WriteTarget::Kind::kMissing) {
    if (const char* why = kind_refused(target.st)) {
      reason = why;
      return nullptr;
    }
  }
  // A stream is named by its link in /proc, which only the kernel
  // follows; anything else is the end of the chain the rule allowed.
  const bool stream = target.kind == WriteTarget::Kind::kStream;
  int fd = ::open(target.path.c_str(),
                  O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (stream ? 0 : O_NOFOLLOW),
                  0600);
  if (fd < 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  // What was opened is checked again: the path may have changed since.
  struct stat st {};
  const char* why = ::fstat(fd, &st) == 0 ? kind_refused(st) : std::strerror(errno);
  if (why) {
    ::close(fd);
    reason = why;
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* file = ::fdopen(fd, "a");
  if (!file) {
    reason = std::strerror(errno);
    ::close(fd);
  }
  return file;
}

// The log file stays open between records (a build writes one record per
// object it touches, and opening the file for each one cost more than the
// work). It is opened again when the path changes, or when the file at the
// path is no longer the one held open (removed, renamed or replaced), so a
// record always lands in the file the path names. Callers hold CLog's lock.
class LogFile {
 public:
  // False with the reason when the file cannot be opened or written.
  bool Append(const std::string& path, std::string_view line, std::string& reason) {
    if (!IsCurrent(path)) {
      Close();
      file_ = OpenForAppend(path, reason);
      if (!file_) return false;
      path_ = path;
      struct stat st;
      if (::fstat(::fileno(file_), &st) == 0) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
      }
    }
    // Flushed at once: the file is complete after every append.
    bool ok = std::fwrite(line.data(), 1, line.size(), file_) == line.size();
    if (std::fflush(file_) != 0) ok = false;
    if (!ok) {
      reason = std::strerror(errno);  // the write's reason, before closing can change errno
      Close();
    }
    return ok;
  }

 private:
  bool IsCurrent(const std::string& path) const {
    if (!file_ || path != path_) return false;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
  }
  void Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    path_.clear();
  }

  FILE* file_ = nullptr;
  std::string path_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

LogFile& OpenLogFile() {
  static LogFile* file = new LogFile();  // never destroyed: usable during exit
  return *file;
}

}  // namespace

CLog& CLog::Instance() {
  static CLog* log = new CLog();  // never destroyed: usable during exit
  return *log;
}

bool CLog::Load(const Ini& config, const std::string& log_name) {
  if (!config.isGroupExist(log_name)) return false;
  std::string file = config.GetKeyValue(log_name, "file", "", false);
  std::lock_guard<std::mutex> lock(mutex_);
  configured_file_ = file;
  return true;
}

void CLog::SetFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  FlushPendingLocked();
  configured_file_ = path;
  failed_path_.clear();
}

void CLog::SetObserver(Observer observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  FlushPendingLocked();
  observer_ = std::move(observer);
}

void CLog::Write(const LogRecord& record) { Emit(record.severity, record.source, record.text); }

void CLog::WriteToFileOnly(const LogRecord& record) {
  Emit(record.severity, record.source, record.text, /*shown_on_console=*/true);
}

void CLog::Emit(int severity, std::string_view source, std::string_view text, bool shown_on_console,
                std::string_view details) {
  if (details.empty()) {
    EmitPieces(severity, source, {&text, 1}, false, shown_on_console);
    return;
  }
  const std::string_view pieces[] = {text, text.empty() ? "" : " ", details};
  EmitPieces(severity, source, pieces, false, shown_on_console, 1);
}

void CLog::WritePieces(int severity, std::string_view source,
                       std::initializer_list<std::string_view> pieces) {
  EmitPieces(severity, source, {pieces.begin(), pieces.size()}, true, false);
}

void CLog::EmitPieces(int severity, std::string_view source, LogPieces pieces, bool one_line,
                      bool shown_on_console, size_t console_pieces) {
  std::lock_guard<std::mutex> lock(mutex_);
  const LogPieces console = pieces.first(std::min(console_pieces, pieces.size()));
  if (severity >= 3) {
    cause_.swap(last_error_);
    last_error_.clear();
    for (std::string_view piece : console) last_error_ += piece;
    if (one_line) MakeOneLine(last_error_.data(), last_error_.size());
  }
  if (observer_) {
    LogRecord record;
    record.severity = severity;
    record.source = std::string(source);
    for (std::string_view piece : pieces) {
      const size_t at = record.text.size();
      record.text += piece;
      if (one_line) MakeOneLine(record.text.data() + at, piece.size());
    }
    observer_(record);
    return;
  }
  const char* env = LogFileVariable();
  std::string_view path = (env && *env) ? std::string_view(env) : configured_file_;
  if (path.empty()) {
    // No log file: standard error gets what needs a reader (notices and
    // errors), not the traces of a run that goes well, and of the notices
    // only as many as a screen holds: a large run that goes well would
    // write one per object it touches.
    if (severity < kConsoleSeverity || shown_on_console) return;
    if (severity < 3 && ++console_notices_ > kConsoleNotices) {
      if (hidden_notices_++ == 0) std::atexit(SayHiddenNotices);
      return;
    }
    FlushPendingLocked();
    line_.clear();
    FormatRecord(severity, source, console, one_line, line_);
    WriteToStandardError(line_);
    return;
  }
  if (batch_depth_ > 0 && !shown_on_console) {
    if (path != pending_path_) {
      FlushPendingLocked();
      pending_path_ = std::string(path);
    }
    // Straight into what the batch holds.
    FormatRecord(severity, source, pieces, one_line, pending_);
    if (severity >= 3 || pending_.size() >= kBatchBytes) FlushPendingLocked();
    return;
  }
  line_.clear();
  FormatRecord(severity, source, pieces, one_line, line_);
  FlushPendingLocked();
  Append(std::string(path), line_, shown_on_console);
}

void CLog::SayHiddenNotices() {
  CLog& log = Instance();
  std::lock_guard<std::mutex> lock(log.mutex_);
  if (log.hidden_notices_ == 0) return;
  WriteToStandardError(std::string(program_invocation_short_name) + ": " + std::to_string(log.hidden_notices_) +
                       " more notices not shown here (set VRN_LOG_FILE to keep every record in a log file)\n");
  log.hidden_notices_ = 0;
}

void CLog::SayFailureOnConsole() {
  std::lock_guard<std::mutex> lock(mutex_);
  FlushPendingLocked();
  const char* env = LogFileVariable();
  const std::string path = (env && *env) ? std::string(env) : configured_file_;
  // Without a log file, or with one that could not be written, the records
  // are on standard error already.
  if (path.empty() || path == failed_path_ || last_error_.empty() || observer_) return;
  std::string line = std::string(program_invocation_short_name) + ": " + last_error_;
  if (!cause_.empty()) line += " (" + cause_ + ")";
  WriteToStandardError(line + "\n");
}

void CLog::Append(const std::string& path, std::string_view lines, bool shown_on_console) {
  if (path != failed_path_) {
    std::string reason;
    if (OpenLogFile().Append(path, lines, reason)) return;
    // Said once; the records, which the administrator asked to keep, go
    // to standard error from then on.
    failed_path_ = path;
    std::string notice = std::string(program_invocation_short_name) + ": cannot write the log file " + path +
                         " (" + reason + "); log records go to standard error\n";
    WriteToStandardError(notice);
  }
  if (!shown_on_console) WriteToStandardError(lines);
}

void CLog::WriteToStandardError(std::string_view lines) {
  std::fwrite(lines.data(), 1, lines.size(), stderr);
  std::fflush(stderr);
}

void CLog::FlushPending() {
  std::lock_guard<std::mutex> lock(mutex_);
  FlushPendingLocked();
}

void CLog::FlushPendingLocked() {
  if (pending_.empty()) return;
  Append(pending_path_, pending_, false);
  pending_.clear();
}

CLogBatch::CLogBatch() {
  // Held records are written at exit too, and before a fork (a child must
  // not write its parent's records again); registered once.
  static const bool registered = [] {
    std::atexit([] { CLog::Instance().FlushPending(); });
    ::pthread_atfork([] { CLog::Instance().FlushPending(); }, nullptr, nullptr);
    return true;
  }();
  (void)registered;
  CLog& log = CLog::Instance();
  std::lock_guard<std::mutex> lock(log.mutex_);
  ++log.batch_depth_;
}

CLogBatch::~CLogBatch() {
  CLog& log = CLog::Instance();
  std::lock_guard<std::mutex> lock(log.mutex_);
  if (--log.batch_depth_ == 0) log.FlushPendingLocked();
}

CLogMsg::CLogMsg(std::string_view source, std::string_view, LogSeverity severity)
    : source_(source), default_severity_(severity.value), severity_(severity.value) {}

CLogMsg::~CLogMsg() {
  if (started_) Flush();
}

void CLogMsg::Text::Append(std::string_view part, bool one_line) {
  if (part.empty()) return;  // an empty view may hold no address to copy from
  if (!spilled_ && size_ + part.size() <= kInline) {
    std::memcpy(inline_ + size_, part.data(), part.size());
    if (one_line) MakeOneLine(inline_ + size_, part.size());
    size_ += part.size();
    return;
  }
  if (!spilled_) {
    heap_.reserve(size_ + part.size() + kInline);
    heap_.assign(inline_, size_);
    spilled_ = true;
  }
  const size_t from = heap_.size();
  heap_ += part;
  if (one_line) MakeOneLine(heap_.data() + from, part.size());
}

CLogMsg& CLogMsg::operator<<(LogSeverity severity) {
  severity_ = severity.value;
  started_ = true;
  return *this;
}

CLogMsg& CLogMsg::operator<<(std::string_view text) { return AppendPart(text, true); }

CLogMsg& CLogMsg::operator<<(double value) {
  char buffer[64];
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
  }
  return AppendPart(buffer);
}

CLogMsg& CLogMsg::operator<<(LogDetail detail) {
  if (detail.text.empty()) return *this;
  if (!details_.empty()) details_ += ' ';
  details_.append(detail.text);
  MakeOneLine(details_.data(), details_.size());
  started_ = true;
  return *this;
}

CLogMsg& CLogMsg::operator<<(std::ostream& (*)(std::ostream&)) {
  Flush();
  return *this;
}

CLogMsg& CLogMsg::AppendPart(std::string_view part, bool one_line) {
  if (has_part_) text_.Append(" ", false);
  text_.Append(part, one_line);
  has_part_ = true;
  started_ = true;
  return *this;
}

void CLogMsg::Flush() {
  CLog::Instance().Emit(severity_, source_, text_.View(), false, details_);
  text_.Clear();
  details_.clear();
  has_part_ = false;
  severity_ = default_severity_;
  started_ = false;
}
