// The process log. A record is one line: local time with milliseconds,
// process id, severity, source, then the record's parts joined by blanks.
// Records go to the file named by VRN_LOG_FILE, else to the file the loaded
// log configuration names; never to standard output. Without a log file,
// only records of severity 2 and above (notices, errors) go to standard
// error, so that a run that goes well is quiet: every error, and the first
// kConsoleNotices notices of a run, then one line at exit that counts the
// notices left out. A record's details (an error's code, severity and
// place: LogDetail) go to the log file only. A log file that cannot be
// written is said once on standard error, and every record goes there
// instead.
#pragma once

#include <charconv>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class Ini;

// Severity of a record: 3 on error lines, 2 on notices, 1 on traces.
struct LogSeverity {
  constexpr explicit LogSeverity(int v) : value(v) {}
  int value;
};

// The pieces of one record's text.
using LogPieces = std::span<const std::string_view>;

struct LogRecord {
  int severity = 1;
  std::string source;
  std::string text;  // the parts joined by blanks, details included
};

// A part of a record for the log file only, after its text: what helps
// whoever reads the log (an error's code, severity and place) but not
// the console, which shows the text alone.
struct LogDetail {
  explicit LogDetail(std::string_view t) : text(t) {}
  std::string_view text;
};

class CLog {
 public:
  static CLog& Instance();

  // Takes the log file from the group `log_name` of `config` (key "file").
  // Returns true when the group was found.
  bool Load(const Ini& config, const std::string& log_name);
  // Overrides the configured file (empty: back to standard error).
  void SetFile(const std::string& path);
  const std::string& File() const { return configured_file_; }

  void Write(const LogRecord& record);
  // For a record whose text the caller has just shown on standard error
  // (a program's final error line): written to the log file, and nowhere
  // when there is none, so that the console shows it once.
  void WriteToFileOnly(const LogRecord& record);

  // The lowest severity that reaches standard error when no log file is set.
  static constexpr int kConsoleSeverity = 2;
  // How many records below severity 3 a run shows there at most.
  static constexpr int kConsoleNotices = 10;

  // For a program that fails: when this run's records went to a log file,
  // so that standard error has not shown them, writes the text of its last
  // error record there as one line "<program>: <text> (<cause>)", the cause
  // being the error record before it (most often what made the operation
  // fail). Without a log file the error records are on standard error
  // already.
  void SayFailureOnConsole();

  // Test support: while an observer is set, records go only to it.
  using Observer = std::function<void(const LogRecord&)>;
  void SetObserver(Observer observer);

  // Writes out the records a batch holds (see CLogBatch).
  void FlushPending();

  // One record of severity and source whose text is the pieces one after
  // another (no blank between them), with the line breaks in them turned
  // into blanks: the record CLogMsg would make of the same text, written
  // without building the text first. For the records a program writes
  // per object it touches.
  void WritePieces(int severity, std::string_view source,
                   std::initializer_list<std::string_view> pieces);

 private:
  friend class CLogBatch;
  friend class CLogMsg;
  CLog() = default;
  void Emit(int severity, std::string_view source, std::string_view text,
            bool shown_on_console = false, std::string_view details = {});
  // The console shows the first `console_pieces` pieces of the record.
  void EmitPieces(int severity, std::string_view source, LogPieces pieces, bool one_line,
                  bool shown_on_console, size_t console_pieces = SIZE_MAX);
  // Writes the count of the notices left out of the console, once, at exit.
  static void SayHiddenNotices();
  void FlushPendingLocked();
  // Appends the lines to the log file at path; when it cannot be written,
  // says so once and writes them to standard error (unless the caller
  // already showed them there).
  void Append(const std::string& path, std::string_view lines, bool shown_on_console);
  static void WriteToStandardError(std::string_view lines);

  std::mutex mutex_;
  std::string configured_file_;
  Observer observer_;
  // Open CLogBatch objects, and the whole records they hold for the file
  // pending_path_.
  int batch_depth_ = 0;
  std::string pending_;
  std::string pending_path_;
  std::string line_;  // reused for every record
  // The log file that could not be written, said once on standard error.
  std::string failed_path_;
  // Records below severity 3 shown on, and left out of, the console.
  int console_notices_ = 0;
  int hidden_notices_ = 0;
  // The texts of the run's last record of severity 3 or more and of the
  // one before it, without their details.
  std::string last_error_;
  std::string cause_;
};

// While one lives, the records bound for a log file are kept in memory,
// whole and in order, and reach the file in large appends of whole
// records: when the held records pass a bound, at once for a record of
// severity 3 or more, before the file path changes or records go to
// standard error, when the last batch ends (also while an exception
// unwinds it), before a fork and at exit. One operation that writes a
// record per object (a configuration build or extraction) holds one; a
// process killed inside it loses the held records, never a part of one.
// Batches nest; records to standard error are never held.
class CLogBatch {
 public:
  CLogBatch();
  ~CLogBatch();
  CLogBatch(const CLogBatch&) = delete;
  CLogBatch& operator=(const CLogBatch&) = delete;
};

// One log record under construction; `<< std::flush` (or std::endl) ends
// the record and emits it. One object may carry several records in turn.
// A record that was started but never flushed is emitted on destruction.
class CLogMsg {
 public:
  explicit CLogMsg(std::string_view source = {}, std::string_view unused = {},
                   LogSeverity severity = LogSeverity(1));
  ~CLogMsg();
  CLogMsg(const CLogMsg&) = delete;
  CLogMsg& operator=(const CLogMsg&) = delete;

  CLogMsg& operator<<(LogSeverity severity);
  CLogMsg& operator<<(std::string_view text);
  CLogMsg& operator<<(const std::string& text) { return *this << std::string_view(text); }
  CLogMsg& operator<<(const char* text) { return *this << std::string_view(text ? text : ""); }
  CLogMsg& operator<<(char c) { return *this << std::string_view(&c, 1); }
  CLogMsg& operator<<(double value);
  template <typename T, typename = std::enable_if_t<std::is_integral_v<T> &&
                                                    !std::is_same_v<T, char> &&
                                                    !std::is_same_v<T, bool>>>
  CLogMsg& operator<<(T value) {
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return AppendPart(std::string_view(buffer, static_cast<size_t>(end - buffer)));
  }
  CLogMsg& operator<<(bool value) { return AppendPart(value ? "true" : "false"); }
  // A part for the log file only (joined to the other details by blanks).
  CLogMsg& operator<<(LogDetail detail);
  // std::flush, std::endl: end of record.
  CLogMsg& operator<<(std::ostream& (*)(std::ostream&));

  void Flush();

 private:
  // The parts so far, joined by blanks. A record's text is nearly always
  // short: it is built in the object itself, and moves to the heap only
  // when it outgrows that (a program writes a record per object it
  // touches, and an allocation per record showed in every profile).
  class Text {
   public:
    // Appends the part; line breaks in it become blanks when `one_line`.
    void Append(std::string_view part, bool one_line);
    std::string_view View() const {
      return spilled_ ? std::string_view(heap_) : std::string_view(inline_, size_);
    }
    void Clear() {
      size_ = 0;
      heap_.clear();
      spilled_ = false;
    }

   private:
    static constexpr size_t kInline = 256;
    char inline_[kInline];
    size_t size_ = 0;
    bool spilled_ = false;
    std::string heap_;
  };

  CLogMsg& AppendPart(std::string_view part, bool one_line = false);
  std::string source_;
  std::string details_;
  int default_severity_;
  int severity_;
  Text text_;
  bool has_part_ = false;
  bool started_ = false;
};
