#include "platform/osl/log.h"

#include <pthread.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "platform/osl/ini.h"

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

std::string FormatRecord(const LogRecord& record) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm local;
  time_t seconds = tv.tv_sec;
  localtime_r(&seconds, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(tv.tv_usec / 1000));
  std::string line = stamp;
  line += " ";
  line += std::to_string(static_cast<long long>(ProcessId()));
  line += " ";
  line += std::to_string(record.severity);
  line += " ";
  line += record.source.empty() ? "-" : record.source;
  if (!record.text.empty()) {
    line += " ";
    line += record.text;
  }
  line += "\n";
  return line;
}

// A record is one line: line breaks inside a part would forge records.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

// The log file stays open between records (a build writes one record per
// object it touches, and opening the file for each one cost more than the
// work). It is opened again when the path changes, or when the file at the
// path is no longer the one held open (removed, renamed or replaced), so a
// record always lands in the file the path names. Callers hold CLog's lock.
class LogFile {
 public:
  bool Append(const std::string& path, const std::string& line) {
    if (!IsCurrent(path)) {
      Close();
      file_ = std::fopen(path.c_str(), "a");
      if (!file_) return false;
      path_ = path;
      struct stat st;
      if (::fstat(::fileno(file_), &st) == 0) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
      }
    }
    bool ok = std::fwrite(line.data(), 1, line.size(), file_) == line.size();
    // Flushed at once: the file is complete after every record.
    if (std::fflush(file_) != 0) ok = false;
    if (!ok) Close();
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
  configured_file_ = path;
}

void CLog::SetObserver(Observer observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  observer_ = std::move(observer);
}

void CLog::Write(const LogRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (observer_) {
    observer_(record);
    return;
  }
  std::string line = FormatRecord(record);
  const char* env = std::getenv("VRN_LOG_FILE");
  std::string path = (env && *env) ? env : configured_file_;
  if (!path.empty() && OpenLogFile().Append(path, line)) return;
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

CLogMsg::CLogMsg(std::string source, std::string, LogSeverity severity)
    : source_(std::move(source)),
      default_severity_(severity.value),
      severity_(severity.value) {}

CLogMsg::~CLogMsg() {
  if (started_) Flush();
}

CLogMsg& CLogMsg::operator<<(LogSeverity severity) {
  severity_ = severity.value;
  started_ = true;
  return *this;
}

CLogMsg& CLogMsg::operator<<(std::string_view text) {
  return AppendPart(OneLine(text));
}

CLogMsg& CLogMsg::operator<<(double value) {
  char buffer[64];
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
  }
  return AppendPart(buffer);
}

CLogMsg& CLogMsg::operator<<(std::ostream& (*)(std::ostream&)) {
  Flush();
  return *this;
}

CLogMsg& CLogMsg::AppendPart(std::string part) {
  parts_.push_back(std::move(part));
  started_ = true;
  return *this;
}

void CLogMsg::Flush() {
  LogRecord record;
  record.severity = severity_;
  record.source = source_;
  for (size_t i = 0; i < parts_.size(); ++i) {
    if (i) record.text += " ";
    record.text += parts_[i];
  }
  CLog::Instance().Write(record);
  parts_.clear();
  severity_ = default_severity_;
  started_ = false;
}
