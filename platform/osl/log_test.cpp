#include "platform/osl/log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/osl/ini.h"
#include "platform/osl/log_capture.h"
#include "test_support/test_support.h"

namespace {
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}
}  // namespace

TEST(Log, OneLinePerFlushToTheLogFile) {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("vrn_log_" + std::to_string(getpid()) + ".log")).string();
  std::filesystem::remove(path);
  ::setenv("VRN_LOG_FILE", path.c_str(), 1);
  {
    CLogMsg msg("CTest::Run", "", LogSeverity(1));
    msg << LogSeverity(3) << "first" << 42 << std::flush;
    msg << "second\nline" << std::string("x") << std::flush;
  }
  ::unsetenv("VRN_LOG_FILE");
  auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 2u);
  std::string pid = " " + std::to_string(getpid()) + " ";
  // "YYYY-MM-DD HH:MM:SS.mmm PID SEV SOURCE TEXT"
  EXPECT_EQ(lines[0].substr(4, 1), "-");
  EXPECT_EQ(lines[0].substr(19, 1), ".");
  EXPECT_NE(lines[0].find(pid + "3 CTest::Run first 42"), std::string::npos) << lines[0];
  // severity goes back to the object's own after each record
  EXPECT_NE(lines[1].find(pid + "1 CTest::Run second line x"), std::string::npos) << lines[1];
  std::filesystem::remove(path);
}

TEST(Log, RecordsFollowTheFileThePathNames) {
  // The log file is kept open between records; a removed or replaced file,
  // or another path, is opened anew, and every record is complete on disk
  // when it returns.
  std::string base = (std::filesystem::temp_directory_path() /
                      ("vrn_log_follow_" + std::to_string(getpid()))).string();
  std::string first = base + "_1.log", second = base + "_2.log";
  std::filesystem::remove(first);
  std::filesystem::remove(second);
  ::setenv("VRN_LOG_FILE", first.c_str(), 1);
  CLogMsg() << "one" << std::flush;
  EXPECT_EQ(ReadLines(first).size(), 1u);
  std::filesystem::remove(first);
  CLogMsg() << "two" << std::flush;
  ASSERT_EQ(ReadLines(first).size(), 1u);
  EXPECT_NE(ReadLines(first)[0].find(" two"), std::string::npos);
  std::filesystem::rename(first, second);
  CLogMsg() << "three" << std::flush;
  EXPECT_EQ(ReadLines(first).size(), 1u);
  EXPECT_EQ(ReadLines(second).size(), 1u);
  ::setenv("VRN_LOG_FILE", second.c_str(), 1);
  CLogMsg() << "four" << std::flush;
  ::unsetenv("VRN_LOG_FILE");
  EXPECT_EQ(ReadLines(second).size(), 2u);
  std::filesystem::remove(first);
  std::filesystem::remove(second);
}

TEST(Log, CaptureSeesRecordsAndUnflushedRecordIsNotLost) {
  LogCapture capture;
  { CLogMsg("A::B") << LogSeverity(2) << "pending"; }
  CLogMsg() << "no source" << std::flush;
  auto records = capture.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].severity, 2);
  EXPECT_EQ(records[0].source, "A::B");
  EXPECT_EQ(records[0].text, "pending");
  EXPECT_EQ(records[1].source, "");
}

TEST(Log, ALongRecordIsWholeWhereverItsPartsFall) {
  // Parts of every size around the room a record has in place, with line
  // breaks before and after the text outgrows it; the object then carries
  // a short record again.
  LogCapture capture;
  CLogMsg msg("A::B");
  for (size_t first : {1u, 200u, 254u, 255u, 256u, 257u, 600u}) {
    const std::string a(first, 'a');
    const std::string b = "b\nb" + std::string(300, 'b');
    msg << a << "x\ry" << b << 7 << std::flush;
    msg << "short" << std::flush;
    std::string expected = a + " x y b b" + std::string(300, 'b') + " 7";
    auto records = capture.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, expected) << first;
    EXPECT_EQ(records[1].text, "short") << first;
    capture.Clear();
  }
}

TEST(Log, PiecesMakeTheRecordCLogMsgMakesOfTheirText) {
  // To an observer, and to the file: the same line as the record object
  // writes, past the time.
  {
    LogCapture capture;
    CLog::Instance().WritePieces(2, "A::B", {"AE pattern ", "x\ny\r", "", "=z"});
    CLog::Instance().WritePieces(1, "", {"", ""});
    auto records = capture.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].severity, 2);
    EXPECT_EQ(records[0].source, "A::B");
    EXPECT_EQ(records[0].text, "AE pattern x y =z");
    EXPECT_EQ(records[1].text, "");
  }
  VrnTempDir temp;
  const std::string path = temp.File("pieces.log");
  ::setenv("VRN_LOG_FILE", path.c_str(), 1);
  for (bool batch : {false, true}) {
    std::optional<CLogBatch> held;
    if (batch) held.emplace();
    CLog::Instance().WritePieces(1, "", {"Set attribute ", "host\nname"});
    CLogMsg("") << "Set attribute host\nname" << std::flush;
    CLog::Instance().WritePieces(3, "S", {});
    CLogMsg("S", "", LogSeverity(3)) << std::flush;
  }
  ::unsetenv("VRN_LOG_FILE");
  auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 8u);
  for (size_t i = 0; i < lines.size(); i += 2) {
    EXPECT_EQ(lines[i].substr(24), lines[i + 1].substr(24)) << i;
  }
  EXPECT_NE(lines[0].find(" 1 - Set attribute host name"), std::string::npos) << lines[0];
}

TEST(Log, LoadTakesTheFileOfTheNamedLog) {
  Ini config;
  config.SetKeyValue("qx", "file", "/tmp/qx.log");
  EXPECT_FALSE(CLog::Instance().Load(config, "other"));
  EXPECT_TRUE(CLog::Instance().Load(config, "qx"));
  EXPECT_EQ(CLog::Instance().File(), "/tmp/qx.log");
  CLog::Instance().SetFile("");
}

TEST(Log, TheKeptFileFollowsARemovedOrReplacedLogFile) {
  namespace fs = std::filesystem;
  const std::string base = (fs::temp_directory_path() /
                            ("vrn_log_keep_" + std::to_string(getpid()))).string();
  const std::string first = base + "_1.log";
  const std::string second = base + "_2.log";
  fs::remove(first);
  fs::remove(second);
  ::setenv("VRN_LOG_FILE", first.c_str(), 1);
  CLogMsg() << "one" << std::flush;
  fs::remove(first);  // a record after the removal makes the file anew
  CLogMsg() << "two" << std::flush;
  ASSERT_EQ(ReadLines(first).size(), 1u);
  EXPECT_NE(ReadLines(first)[0].find(" two"), std::string::npos);
  fs::rename(first, second);  // another file under the same name
  { std::ofstream(first) << "start\n"; }
  CLogMsg() << "three" << std::flush;
  ::setenv("VRN_LOG_FILE", second.c_str(), 1);  // another path
  CLogMsg() << "four" << std::flush;
  ::unsetenv("VRN_LOG_FILE");
  const auto a = ReadLines(first);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0], "start");
  EXPECT_NE(a[1].find(" three"), std::string::npos);
  const auto b = ReadLines(second);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_NE(b[1].find(" four"), std::string::npos);
  fs::remove(first);
  fs::remove(second);
}

TEST(Log, AForkedChildWritesItsOwnProcessId) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vrn_log_fork_" + std::to_string(getpid()) + ".log")).string();
  std::filesystem::remove(path);
  ::setenv("VRN_LOG_FILE", path.c_str(), 1);
  CLogMsg() << "parent" << std::flush;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CLogMsg() << "child" << std::flush;
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ::unsetenv("VRN_LOG_FILE");
  const auto lines = ReadLines(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(" " + std::to_string(getpid()) + " 1 - parent"), std::string::npos);
  EXPECT_NE(lines[1].find(" " + std::to_string(child) + " 1 - child"), std::string::npos)
      << lines[1];
  std::filesystem::remove(path);
}

TEST(Log, ABatchHoldsWholeRecordsInOrderUntilItEnds) {
  namespace fs = std::filesystem;
  const std::string base = (fs::temp_directory_path() /
                            ("vrn_log_batch_" + std::to_string(getpid()))).string();
  const std::string first = base + "_1.log";
  const std::string second = base + "_2.log";
  fs::remove(first);
  fs::remove(second);
  ::setenv("VRN_LOG_FILE", first.c_str(), 1);
  {
    CLogBatch batch;
    CLogMsg() << "one" << std::flush;
    CLogMsg() << "two" << std::flush;
    EXPECT_FALSE(fs::exists(first));  // held
    CLogMsg() << LogSeverity(3) << "error" << std::flush;
    ASSERT_EQ(ReadLines(first).size(), 3u);  // an error writes out all held at once
    {
      CLogBatch inner;
      CLogMsg() << "three" << std::flush;
    }
    EXPECT_EQ(ReadLines(first).size(), 3u);  // the outer batch still holds it
    ::setenv("VRN_LOG_FILE", second.c_str(), 1);
    CLogMsg() << "four" << std::flush;  // another path: what is held goes first
    EXPECT_EQ(ReadLines(first).size(), 4u);
    EXPECT_FALSE(fs::exists(second));
  }
  EXPECT_EQ(ReadLines(second).size(), 1u);
  ::setenv("VRN_LOG_FILE", first.c_str(), 1);
  try {
    CLogBatch batch;
    for (int i = 0; i < 5000; ++i) CLogMsg() << "many" << i << std::flush;
    throw std::runtime_error("stop");
  } catch (const std::runtime_error&) {
  }
  ::unsetenv("VRN_LOG_FILE");
  const auto lines = ReadLines(first);
  ASSERT_EQ(lines.size(), 5004u);  // unwinding wrote the held records
  const char* texts[] = {" 1 - one", " 1 - two", " 3 - error", " 1 - three"};
  for (size_t i = 0; i < 4; ++i) EXPECT_NE(lines[i].find(texts[i]), std::string::npos) << lines[i];
  for (int i = 0; i < 5000; ++i) {
    ASSERT_NE(lines[4 + i].find(" 1 - many " + std::to_string(i)), std::string::npos)
        << lines[4 + i];
    ASSERT_EQ(lines[4 + i].substr(19, 1), ".");
  }
  EXPECT_NE(ReadLines(second)[0].find(" 1 - four"), std::string::npos);
  fs::remove(first);
  fs::remove(second);
}

namespace {

struct ChildOutput {
  std::vector<std::string> err;
  std::vector<std::string> file;
};

// Runs the writes in a child whose standard error goes to a file, with
// VRN_LOG_FILE set to log_file ("" unsets it), and gives what reached
// standard error and the log file.
ChildOutput InChild(const VrnTempDir& dir, const std::string& log_file, void (*writes)()) {
  const std::string err = dir.File("stderr.txt");
  const pid_t child = fork();
  if (child == 0) {
    FILE* redirected = std::freopen(err.c_str(), "w", stderr);
    if (!redirected) _exit(3);
    if (log_file.empty()) {
      ::unsetenv("VRN_LOG_FILE");
    } else {
      ::setenv("VRN_LOG_FILE", log_file.c_str(), 1);
    }
    CLog::Instance().SetFile("");
    writes();
    std::fflush(stderr);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const bool file = !log_file.empty() && std::filesystem::is_regular_file(log_file);
  return {ReadLines(err), file ? ReadLines(log_file) : std::vector<std::string>{}};
}

void OneRecordOfEachSeverity() {
  CLogMsg log("CTest::Run");
  log << "trace" << std::flush;
  log << LogSeverity(2) << "notice" << std::flush;
  log << LogSeverity(3) << "error" << std::flush;
  LogRecord shown;
  shown.severity = 3;
  shown.source = "ztl-vrn-test";
  shown.text = "already on the console";
  CLog::Instance().WriteToFileOnly(shown);
}

bool Holds(const std::vector<std::string>& lines, size_t i, const std::string& text) {
  return i < lines.size() && lines[i].find(text) != std::string::npos;
}

}  // namespace

// Without a log file a run is quiet: only notices and errors reach standard
// error, and a record the program already printed is not printed again.
// With a log file everything goes there and nothing to standard error. A
// log file that cannot be written is said once, then the records go to
// standard error.
TEST(Log, WhereRecordsGoWithAndWithoutALogFile) {
  VrnTempDir dir;
  ChildOutput none = InChild(dir, "", OneRecordOfEachSeverity);
  ASSERT_EQ(none.err.size(), 2u) << ::testing::PrintToString(none.err);
  EXPECT_TRUE(Holds(none.err, 0, " 2 CTest::Run notice"));
  EXPECT_TRUE(Holds(none.err, 1, " 3 CTest::Run error"));

  ChildOutput file = InChild(dir, dir.File("log.txt"), OneRecordOfEachSeverity);
  EXPECT_TRUE(file.err.empty()) << ::testing::PrintToString(file.err);
  ASSERT_EQ(file.file.size(), 4u);
  EXPECT_TRUE(Holds(file.file, 0, " 1 CTest::Run trace"));
  EXPECT_TRUE(Holds(file.file, 3, " 3 ztl-vrn-test already on the console"));

  const std::string missing = dir.File("no/such/folder/log.txt");
  ChildOutput broken = InChild(dir, missing, OneRecordOfEachSeverity);
  ASSERT_EQ(broken.err.size(), 4u) << ::testing::PrintToString(broken.err);
  EXPECT_TRUE(Holds(broken.err, 0, ": cannot write the log file " + missing + " (No such file or directory)"));
  EXPECT_TRUE(Holds(broken.err, 1, " 1 CTest::Run trace"));
  EXPECT_TRUE(Holds(broken.err, 3, " 3 CTest::Run error"));
}

// The log file is opened the way a save treats its target: a link is
// followed only when it belongs to this account, to root or to the owner
// of the file it names; a folder, a FIFO and a device other than the
// standard streams are refused (said once, with the reason, and the
// records go to standard error); a new log file is owner-only.
TEST(Log, TheLogFileIsOpenedOnlyWhereAppendingIsSafe) {
  VrnTempDir dir;
  const bool root = ::geteuid() == 0;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("folder"));
  struct Refused {
    std::string path;
    std::string reason;
  };
  std::vector<Refused> refused = {
      {dir.File("folder"), "it is a folder"},
      {fifo, "it is a FIFO, not a file"},
      {VrnDeviceNode(dir, "null"), "it is a device other than standard output or standard error"},
  };
  // A link another account put into a folder it may write, to a file of
  // root's: the file stays as it was.
  const std::string roots = dir.File("roots.conf");
  VrnWriteFile(roots, "root's own\n");
  if (root) {
    std::filesystem::create_symlink(roots, dir.File("shared.log"));
    ASSERT_TRUE(VrnGiveToOtherAccount(dir.File("shared.log")));
    refused.push_back({dir.File("shared.log"), "refusing to follow the link " + dir.File("shared.log") + ": "});
  }
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.path);
    ChildOutput out = InChild(dir, r.path, OneRecordOfEachSeverity);
    ASSERT_EQ(out.err.size(), 4u) << ::testing::PrintToString(out.err);
    EXPECT_TRUE(Holds(out.err, 0, ": cannot write the log file " + r.path + " (" + r.reason));
    EXPECT_TRUE(Holds(out.err, 1, " 1 CTest::Run trace"));
  }
  EXPECT_EQ(VrnReadFile(roots), "root's own\n");

  // A new log file is owner-only whatever the umask.
  const mode_t mask = ::umask(022);
  ChildOutput fresh = InChild(dir, dir.File("new.log"), OneRecordOfEachSeverity);
  ::umask(mask);
  EXPECT_TRUE(fresh.err.empty()) << ::testing::PrintToString(fresh.err);
  EXPECT_EQ(fresh.file.size(), 4u);
  EXPECT_EQ(std::filesystem::status(dir.File("new.log")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Standard error named as a file is a log like any other.
  ChildOutput stream = InChild(dir, "/dev/stderr", OneRecordOfEachSeverity);
  ASSERT_EQ(stream.err.size(), 4u) << ::testing::PrintToString(stream.err);
  EXPECT_TRUE(Holds(stream.err, 0, " 1 CTest::Run trace"));

  // Another account's link to its own file is followed.
  if (root) {
    const std::string theirs = dir.File("theirs.log");
    VrnWriteFile(theirs, "");
    ASSERT_TRUE(VrnGiveToOtherAccount(theirs));
    std::filesystem::create_symlink(theirs, dir.File("their-link.log"));
    ASSERT_TRUE(VrnGiveToOtherAccount(dir.File("their-link.log")));
    ChildOutput followed = InChild(dir, dir.File("their-link.log"), OneRecordOfEachSeverity);
    EXPECT_TRUE(followed.err.empty()) << ::testing::PrintToString(followed.err);
    EXPECT_EQ(ReadLines(theirs).size(), 4u);
  }
}

// A batch's held records follow the same rule when the batch ends.
TEST(Log, ABatchWithoutALogFileKeepsTheConsoleQuiet) {
  VrnTempDir dir;
  ChildOutput none = InChild(dir, "", [] {
    CLogBatch batch;
    for (int i = 0; i < 100; ++i) CLogMsg("VRNBuild::New") << "Add child" << i << std::flush;
    CLogMsg("VRNBuild::New") << LogSeverity(2) << "done" << std::flush;
  });
  ASSERT_EQ(none.err.size(), 1u) << ::testing::PrintToString(none.err);
  EXPECT_TRUE(Holds(none.err, 0, " 2 VRNBuild::New done"));
}

// The log file follows VRN_LOG_FILE through every way the environment
// changes: a new value, other variables added and removed around it, its
// removal, and putenv.
TEST(Log, TheLogFileFollowsEveryChangeOfTheEnvironment) {
  namespace fs = std::filesystem;
  const std::string base = (fs::temp_directory_path() /
                            ("vrn_log_env_" + std::to_string(getpid()))).string();
  const std::string a = base + "_a.log", b = base + "_b.log", c = base + "_c.log";
  for (const std::string& path : {a, b, c}) fs::remove(path);
  ::unsetenv("VRN_LOG_TEST_BEFORE");
  ::setenv("VRN_LOG_FILE", a.c_str(), 1);
  CLogMsg() << "1" << std::flush;
  ::setenv("VRN_LOG_TEST_AFTER", "x", 1);  // appended after it
  CLogMsg() << "2" << std::flush;
  ::unsetenv("VRN_LOG_TEST_AFTER");
  CLogMsg() << "3" << std::flush;
  ::setenv("VRN_LOG_FILE", b.c_str(), 1);
  CLogMsg() << "4" << std::flush;
  ::unsetenv("VRN_LOG_FILE");
  CLogMsg() << "5" << std::flush;  // no log file: a trace goes nowhere
  static char entry[4096];
  std::snprintf(entry, sizeof entry, "VRN_LOG_FILE=%s", c.c_str());
  ::putenv(entry);
  CLogMsg() << "6" << std::flush;
  std::snprintf(entry, sizeof entry, "VRN_LOG_FILE=%s", a.c_str());  // the same entry, rewritten
  CLogMsg() << "7" << std::flush;
  ::unsetenv("VRN_LOG_FILE");
  auto texts = [&](const std::string& path) {
    std::string out;
    for (const std::string& line : ReadLines(path)) out += line.substr(line.size() - 1);
    return out;
  };
  EXPECT_EQ(texts(a), "1237");
  EXPECT_EQ(texts(b), "4");
  EXPECT_EQ(texts(c), "6");
  for (const std::string& path : {a, b, c}) fs::remove(path);
}
